/*
 * Checks Item's derived texts, queries, comparison and serialization against the item tables
 * supplied by the ItemTablesTest fixture. Names, graphic frames, full and merchant descriptions
 * follow from base records and per-item fields such as count, charges and durability. Static
 * weapon-kind checks run without tables and abort on types outside -1..13. The save tests fix the
 * exact text written. The load tests require a LoadError for invalid records, leaving the target
 * item unchanged, and a LoadError whenever no tables exist.
 */
#include <apps/ombrevel/kzworld/item.h>

#include <apps/ombrevel/kzworld/guiservices.h>
#include <tests/apps/ombrevel/doubles/fakerenderer.h>
#include <tests/apps/ombrevel/kzworld_items/itemtables.h>

namespace
{
    using namespace ItemTest;
    using KzGui::MenuEntry;
    using KzGui::TextColor;
    using KzWorld::Item;
    using KzWorld::ItemType;

    class ItemTexts : public ItemTablesTest
    {
    };

    TEST_F(ItemTexts, goldIsNamedByItsCount)
    {
        Item pile = make(gold);
        // A count of 1 or 0 uses the singular "piece"; any other count tested, such as 2 or 5000,
        // uses "pieces".
        for (auto [count, name] :
             {std::pair{1, "1 gold piece"}, {2, "2 gold pieces"}, {0, "0 gold piece"}, {5000, "5000 gold pieces"}})
        {
            pile.mCount = count;
            EXPECT_EQ(pile.getName(), name);
        }
    }

    TEST_F(ItemTexts, goldShowsThreePileSizes)
    {
        Item pile = make(gold);
        // The frame depends on the pile size: up to 1000 gives 15, 1001 to 2500 gives 16, and
        // above 2500 gives 17.
        for (auto [count, frame] : {std::pair{1, 15}, {1000, 15}, {1001, 16}, {2500, 16}, {2501, 17}})
        {
            pile.mCount = count;
            EXPECT_EQ(pile.getGraphicValue(), frame) << count;
        }
        // Other items derive their frame from their base record's inventory graphics id, here the
        // record at index 1.
        EXPECT_EQ(make(sword).getGraphicValue(), int32_t(tables().getBaseItems()[1].invGraphicsId + 11));
    }

    TEST_F(ItemTexts, fullDescriptionsOfEachKind)
    {
        Item staffWithCharges = make(staff);
        staffWithCharges.mCharges = 12;
        staffWithCharges.mMaxCharges = 40;

        EXPECT_EQ(make(sword).getFullDescription(), "Short Sword\ndamage: 2 - 6 Dur: 20/20\nRequired: 18 Str");
        EXPECT_EQ(make(bow).getFullDescription(), "Long Bow\ndamage: 1 - 6 Dur: 35/35\nRequired: 25 Str 30 Dex");
        // Plate shows "Indestructible" in place of a "Dur:" value.
        EXPECT_EQ(make(plate).getFullDescription(), "Plate\narmor: 45 Indestructible\nRequired: 60 Str");
        EXPECT_EQ(staffWithCharges.getFullDescription(),
                  "Short Staff of Charged Bolt\ndamage: 2 - 4 Dur: 25/25\nCharges: 12/40\nRequired: 20 Mag");
        EXPECT_EQ(make(potion).getFullDescription(), "Potion of Healing");
    }

    TEST_F(ItemTexts, indestructibleWhateverItsCurrentDurability)
    {
        Item armour = make(plate);
        // Lowering the current durability does not change the text; only the base record decides
        // it.
        armour.mCurrentDurability = 3;
        EXPECT_EQ(armour.durabilityStr(), "Indestructible");
    }

    TEST_F(ItemTexts, chargesShowOnlyForChargedMagicWithCharges)
    {
        Item staffWithoutCharges = make(staff);
        Item swordWithCharges = make(sword);
        swordWithCharges.mMaxCharges = 5;
        // The staff has no charges set, and the sword has maximum charges but not the charged
        // magic, so neither gets a charges text.
        EXPECT_EQ(staffWithoutCharges.chargesStr(), "");
        EXPECT_EQ(swordWithCharges.chargesStr(), "");
    }

    TEST_F(ItemTexts, anItemOfAnotherClassHasNoDamageArmourOrDurability)
    {
        Item item = make(potion);
        EXPECT_EQ(item.damageOrArmorStr(), "");
        EXPECT_EQ(item.durabilityStr(), "");
        EXPECT_EQ(item.requirementsStr(), "");
    }

    TEST_F(ItemTexts, shopListsHaveFourLines)
    {
        Item staffWithCharges = make(staff);
        staffWithCharges.mCharges = 40;
        staffWithCharges.mMaxCharges = 40;
        Item swordWithCharges = make(sword);
        swordWithCharges.mMaxCharges = 5;

        // Each list has four entries, and only the name entry carries true. The charged staff
        // places its charges line second, with a leading newline, and has no trailing empty entry.
        // The other items pad the fourth entry with an empty string.
        const std::vector<std::pair<Item, std::vector<MenuEntry>>> cases = {
            {make(sword),
             {{"Short Sword", TextColor::white, true},
              {"damage: 2 - 6  Dur: 20/20,  Required: 18 Str", TextColor::white, false},
              {"Price: 120", TextColor::white, false},
              {"", TextColor::white, false}}},
            {staffWithCharges,
             {{"Short Staff of Charged Bolt", TextColor::white, true},
              {"\nCharges: 40/40", TextColor::white, false},
              {"damage: 2 - 4  Dur: 25/25,  Required: 20 Mag", TextColor::white, false},
              {"Price: 520", TextColor::white, false}}},
            // Charges without the charged magic give no line of their own.
            {swordWithCharges,
             {{"Short Sword", TextColor::white, true},
              {"damage: 2 - 6  Dur: 20/20,  Required: 18 Str", TextColor::white, false},
              {"Price: 120", TextColor::white, false},
              {"", TextColor::white, false}}},
            // Neither weapon nor armour: the requirements alone, no separator.
            {make(scroll),
             {{"Scroll of Identify", TextColor::white, true},
              {"No Required Attributes", TextColor::white, false},
              {"Price: 100", TextColor::white, false},
              {"", TextColor::white, false}}},
            {make(plate),
             {{"Plate", TextColor::white, true},
              {"armor: 45  Indestructible,  Required: 60 Str", TextColor::white, false},
              {"Price: 0", TextColor::white, false},
              {"", TextColor::white, false}}},
        };
        for (const auto& [item, lines] : cases)
            EXPECT_EQ(item.descriptionForMerchants(), lines) << item.getName();
    }

    TEST_F(ItemTexts, anEmptyItemReportsNothing)
    {
        // A default Item reports type none, zero sizes and graphic, and a max count of 1.
        Item empty;
        EXPECT_EQ(empty.getType(), ItemType::none);
        EXPECT_EQ(empty.getClass(), 0);
        EXPECT_EQ(empty.getEquipLoc(), 0);
        EXPECT_EQ(empty.getInvSize(), std::make_pair(0, 0));
        EXPECT_EQ(empty.getInvVolume(), 0);
        EXPECT_EQ(empty.getMaxCount(), 1);
        EXPECT_EQ(empty.getGraphicValue(), 0);
        EXPECT_EQ(empty.damageOrArmorStr(), "");
        EXPECT_EQ(empty.durabilityStr(), "");
        EXPECT_FALSE(empty.isBeltEquippable());
    }

    TEST_F(ItemTexts, queriesReadTheBaseRecord)
    {
        Item item = make(bow);
        EXPECT_EQ(item.getType(), ItemType::bow);
        EXPECT_EQ(item.getClass(), 1);
        EXPECT_EQ(item.getEquipLoc(), 2);
        EXPECT_EQ(item.getInvSize(), std::make_pair(2, 3));
        // Volume is the product of the inventory size: 2 * 3 = 6.
        EXPECT_EQ(item.getInvVolume(), 6);
        EXPECT_EQ(item.getRequiredStrength(), 25);
        EXPECT_EQ(item.getRequiredDexterity(), 30);
        // Gold is the one record here that stacks, up to 5000 in one cell.
        EXPECT_EQ(make(gold).getMaxCount(), 5000);
        EXPECT_EQ(make(gold).getInvSize(), std::make_pair(1, 1));
    }

    TEST_F(ItemTexts, beltItemsAreUsableSingleCellsOtherThanGold)
    {
        EXPECT_TRUE(make(potion).isBeltEquippable());
        EXPECT_TRUE(make(scroll).isBeltEquippable());
        EXPECT_FALSE(make(rock).isBeltEquippable());
        EXPECT_FALSE(make(gold).isBeltEquippable());
        EXPECT_FALSE(make(sword).isBeltEquippable());
    }

    TEST_F(ItemTexts, equalityComparesUniqueIdsOnly)
    {
        Item a = make(sword);
        Item b = make(plate);
        // Sword and plate compare equal because make() gives both the same unique id; the base id
        // is ignored.
        EXPECT_TRUE(a == b);
        b.setUniqueId(4);
        EXPECT_FALSE(a == b);
        a.setUniqueId(4);
        EXPECT_TRUE(a == b);
    }

    TEST_F(ItemTexts, soundsAndDropSpriteComeFromTheRecord)
    {
        // Relies on the buckler being the base record at index 2.
        const DiabloExe::BaseItem& record = tables().getBaseItems()[2];
        Item item = make(buckler);
        EXPECT_EQ(item.getFlipSoundPath(), record.dropItemSoundPath);
        EXPECT_EQ(item.getInvPlaceSoundPath(), record.invPlaceItemSoundPath);
        EXPECT_FALSE(record.dropItemSoundPath.empty());

        // Without a renderer no sprite group is made. Under ScopedFakeRenderer the group's cache
        // index maps back to the record's drop graphics path.
        EXPECT_EQ(item.getFlipSpriteGroup(), nullptr);
        TestDoubles::ScopedFakeRenderer renderer;
        KzRender::KzSpriteGroup* group = item.getFlipSpriteGroup();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(renderer.services.getPathForIndex(group->spriteCacheIndex), record.dropItemGraphicsPath);
    }

    TEST(ItemWeaponKinds, meleeAndRangedByType)
    {
        for (int32_t type = -1; type <= 13; type++)
        {
            // Within -1..13, types 1, 2, 4 and 10 are melee and only type 3 is ranged.
            bool melee = type == 1 || type == 2 || type == 4 || type == 10;
            EXPECT_EQ(Item::isItemAMeleeWeapon(ItemType(type)), melee) << type;
            EXPECT_EQ(Item::isItemARangedWeapon(ItemType(type)), type == 3) << type;
        }
    }

    TEST(ItemWeaponKindsDeathTest, aTypeOutsideTheTableIsFatal)
    {
        EXPECT_DEATH(Item::isItemAMeleeWeapon(ItemType(14)), "Invalid ItemType enum used");
        EXPECT_DEATH(Item::isItemARangedWeapon(ItemType(-2)), "Invalid ItemType enum used");
    }

    // Saving.

    class ItemSave : public ItemTablesTest
    {
    };

    TEST_F(ItemSave, writesFourteenRecordsInOrder)
    {
        Item item = make(staff);
        item.mUniqueId = 0xFFFFFFFE;
        item.mCharges = 7;
        item.mMaxCharges = 40;
        item.mInvX = 3;
        item.mInvY = 1;
        item.mCornerX = 3;
        item.mCornerY = 0;
        item.mArmorClass = 2;

        // The whole text is compared, so any change to the order or types of the records in save
        // must update it. I32 -2 is the unique id 0xFFFFFFFE read as a signed 32-bit value, and 7
        // and 40 are the charges.
        EXPECT_EQ(saveText([&](auto& saver) { item.save(saver); }), "U32 3\n"
                                                                    "BOOL true\n"
                                                                    "I32 -2\n"
                                                                    "I32 1\n"
                                                                    "I32 2\n"
                                                                    "I32 25\n"
                                                                    "I32 25\n"
                                                                    "I32 7\n"
                                                                    "I32 40\n"
                                                                    "I32 10\n"
                                                                    "BOOL false\n"
                                                                    "U8 1\n"
                                                                    "U8 3\n"
                                                                    "I32 3\n"
                                                                    "I32 0\n");
    }

    TEST_F(ItemSave, loadingGivesEveryFieldBack)
    {
        Item item = make(gold);
        item.mCount = 4321;
        item.mUniqueId = 0x80000001;
        item.mInvX = 9;
        item.mCornerY = 2;
        std::string saved = saveText([&](auto& saver) { item.save(saver); });

        Item loaded;
        loadText(saved, [&](auto& loader) { loaded.load(loader); });
        // Saving again must reproduce the text exactly, covering fields not checked one by one
        // below.
        EXPECT_EQ(saveText([&](auto& saver) { loaded.save(saver); }), saved);
        EXPECT_EQ(loaded.mUniqueId, 0x80000001u);
        EXPECT_EQ(loaded.mCount, 4321);
        EXPECT_EQ(loaded.mBaseId, gold);
    }

    // Builds one record that varies only in count, base id and the empty flag; every other field
    // is zero, with -1 at the end.
    std::string itemRecord(int32_t count, int32_t baseId, bool empty)
    {
        return "U32 3\nBOOL true\nI32 0\nI32 " + std::to_string(count) + "\nI32 0\nI32 0\nI32 0\nI32 0\nI32 0\nI32 " +
               std::to_string(baseId) + "\nBOOL " + (empty ? "true" : "false") + "\nU8 0\nU8 0\nI32 -1\nI32 -1\n";
    }

    TEST_F(ItemSave, refusesBaseIdsOutsideTheListAndImpossibleCounts)
    {
        int32_t listLength = static_cast<int32_t>(itemCount);
        // Base ids -1 and the list length, counts of 0 and -3, and 5001 for base 0 must all be
        // refused. The list length is refused whether or not the empty flag is set.
        for (const std::string& record :
             {itemRecord(1, -1, false), itemRecord(1, listLength, false), itemRecord(1, listLength, true),
              itemRecord(0, 1, false), itemRecord(5001, 0, false), itemRecord(-3, 0, false)})
        {
            Item item = make(sword);
            EXPECT_THROW(loadText(record, [&](auto& loader) { item.load(loader); }), Serial::LoadError) << record;
            EXPECT_EQ(item.mBaseId, sword) << "a failed load leaves the item as it was";
        }

        Item item;
        // 5000 for base 0 and the last valid base id are accepted, bounding the refusals above.
        EXPECT_NO_THROW(loadText(itemRecord(5000, 0, false), [&](auto& loader) { item.load(loader); }));
        EXPECT_NO_THROW(loadText(itemRecord(1, listLength - 1, false), [&](auto& loader) { item.load(loader); }));
    }

    TEST(ItemSaveWithoutTables, isAFailedLoad)
    {
        Item item;
        // Without the fixture no item tables exist, so even a record flagged empty fails to load.
        EXPECT_THROW(loadText(itemRecord(1, 0, true), [&](auto& loader) { item.load(loader); }), Serial::LoadError);
    }
}
