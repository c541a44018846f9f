/*
 * Tests the functions that choose player sprite files: the weapon code from what each hand holds,
 * the armour code from the body armour, the path built from class and codes, and the class name
 * and letter conversions, including the fatal failures on bad input. The weapon and armour tests
 * share one item table, built on first use. The Kind enum follows the row order of that table, so
 * a Kind converts straight to an ItemId. Items come from an item factory over that table; the
 * class tests need no table.
 */
#include <apps/ombrevel/kzworld/playersprites.h>

#include <apps/ombrevel/kzworld/item.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <components/diabloexe/diabloexe.h>
#include <components/random/dummyrng.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/fixtures/itemtables.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{
    using KzWorld::Item;
    using KzWorld::ItemId;
    using KzWorld::PlayerClass;

    // Each value equals the row index of its entry in spriteItemTables: sword is 1 because Gold is
    // added first, at row 0; none (-1) stands for an empty hand and has no row.
    enum Kind : int32_t
    {
        none = -1,
        sword = 1,
        shield,
        oneHandedAxe,
        twoHandedAxe,
        bow,
        mace,
        staff,
        twoHandedSword,
        mail,
        plate,
        tunic,
        oneHandedBow,
        twoHandedMace,
        potion,
        oneHandedStaff,
    };

    const DiabloExe::DiabloExe& spriteItemTables()
    {
        // A function-local static, so the table is built once on the first call and every fixture
        // and factory in this file shares the same object for the whole run.
        static std::unique_ptr<DiabloExe::DiabloExe> exe = []
        {
            using Fixtures::baseItem;
            Fixtures::ItemTableBuilder builder;
            builder.add(baseItem("Gold", 11, 3, 0));
            builder.add(baseItem("Sword", 1, 1, 1));
            builder.add(baseItem("Shield", 5, 2, 1));
            builder.add(baseItem("Hatchet", 2, 1, 1));
            builder.add(baseItem("Great Axe", 2, 1, 2));
            builder.add(baseItem("Bow", 3, 1, 2));
            builder.add(baseItem("Club", 4, 1, 1));
            builder.add(baseItem("Staff", 10, 1, 2));
            builder.add(baseItem("Claymore", 1, 1, 2));
            builder.add(baseItem("Mail", 8, 2, 3));
            builder.add(baseItem("Plate", 9, 2, 3));
            builder.add(baseItem("Tunic", 6, 2, 3));
            builder.add(baseItem("Sling", 3, 1, 1));
            builder.add(baseItem("Maul", 4, 1, 2));
            builder.add(baseItem("Potion", 0, 3, 0));
            builder.add(baseItem("Wand", 10, 1, 1));
            return builder.load();
        }();
        return *exe;
    }

    class SpriteNames : public testing::Test
    {
    protected:
        // engine is declared before factory, so both exist when the body points the engine at the
        // same shared table the factory holds.
        SpriteNames() { engine.tables = &spriteItemTables(); }

        // none gives a default-constructed, empty Item; any other kind is generated from the row
        // whose index equals the enum value.
        Item make(Kind kind) const { return kind == none ? Item() : factory.generateBaseItem(ItemId(kind)); }

        TestDoubles::FakeEngine engine;
        KzWorld::ItemFactory factory{spriteItemTables(), Random::DummyRng::instance};
    };

    TEST_F(SpriteNames, weaponCodesFollowWhatTheHandsHold)
    {
        // Two-handed items lie in both hands.
        const std::vector<std::tuple<Kind, Kind, std::string>> cases = {
            {none, none, "n"},
            {sword, none, "s"},
            {oneHandedAxe, none, "s"},
            {twoHandedAxe, twoHandedAxe, "a"},
            {bow, bow, "b"},
            {mace, none, "m"},
            {none, shield, "u"},
            {staff, staff, "t"},
            {sword, shield, "d"},
            {shield, sword, "d"},
            {mace, shield, "h"},
            {shield, mace, "h"},
            {twoHandedMace, twoHandedMace, "h"},
            {potion, none, "n"},
            {oneHandedStaff, none, "n"},
            // Combinations the table leaves open.
            {oneHandedAxe, shield, "d"},
            {twoHandedSword, twoHandedSword, "s"},
            {oneHandedBow, shield, "b"},
            {oneHandedStaff, shield, "t"},
            {potion, shield, "u"},
            {shield, shield, "u"},
            {sword, oneHandedAxe, "s"},
            {potion, mace, "h"},
            {potion, bow, "b"},
        };
        // The failure message prints the kinds as numbers, since the unscoped enum streams as an
        // integer.
        for (const auto& [left, right, code] : cases)
            EXPECT_EQ(KzWorld::weaponCode(make(left), make(right)), code) << "left " << left << ", right " << right;
    }

    TEST_F(SpriteNames, everyPairOfItemsInTheHandsNamesAKnownWeaponCode)
    {
        const std::set<std::string> known = {"n", "s", "a", "b", "m", "u", "d", "h", "t"};
        // Runs every kind from none to oneHandedStaff in both hands, 16 x 16 pairs after the skip,
        // including pairs that no equipping rule would allow.
        for (int32_t left = none; left <= oneHandedStaff; left++)
        {
            for (int32_t right = none; right <= oneHandedStaff; right++)
            {
                // Row 0 is gold, which is not a hand item, and 0 is no Kind value.
                if (left == 0 || right == 0)
                    continue;
                std::string code = KzWorld::weaponCode(make(Kind(left)), make(Kind(right)));
                // Only checks that the code is one of the nine known codes, so every pair, however
                // odd, must map to an existing sprite set.
                EXPECT_TRUE(known.count(code)) << left << " and " << right << " give " << code;
            }
        }
    }

    TEST_F(SpriteNames, armourCodesFollowTheBodyArmour)
    {
        // An empty body slot gives the same code as the tunic, and mail and plate each have their
        // own.
        EXPECT_EQ(KzWorld::armourCode(make(none)), "l");
        EXPECT_EQ(KzWorld::armourCode(make(tunic)), "l");
        EXPECT_EQ(KzWorld::armourCode(make(mail)), "m");
        EXPECT_EQ(KzWorld::armourCode(make(plate)), "h");
    }

    TEST(SpritePaths, nameTheClassFolderAndTheCodes)
    {
        // The path is the class folder, then a folder named by class letter, armour code and
        // weapon code, then a file adding the animation code: w + l + n gives wln, and wln + aw
        // gives wlnaw.cl2.
        EXPECT_EQ(KzWorld::playerSpritePath(PlayerClass::warrior, "l", "n", "aw"), "plrgfx/Warrior/wln/wlnaw.cl2");
        EXPECT_EQ(KzWorld::playerSpritePath(PlayerClass::rogue, "m", "b", "st"), "plrgfx/Rogue/rmb/rmbst.cl2");
        EXPECT_EQ(KzWorld::playerSpritePath(PlayerClass::sorceror, "h", "t", "qm"), "plrgfx/Sorceror/sht/shtqm.cl2");
    }

    TEST(PlayerClasses, haveTheirTextsAndCodes)
    {
        EXPECT_STREQ(KzWorld::playerClassToString(PlayerClass::warrior), "Warrior");
        EXPECT_STREQ(KzWorld::playerClassToString(PlayerClass::rogue), "Rogue");
        EXPECT_STREQ(KzWorld::playerClassToString(PlayerClass::sorceror), "Sorceror");
        EXPECT_EQ(KzWorld::getClassCode(PlayerClass::warrior), 'w');
        EXPECT_EQ(KzWorld::getClassCode(PlayerClass::rogue), 'r');
        EXPECT_EQ(KzWorld::getClassCode(PlayerClass::sorceror), 's');
        // Only the exact capitalised names convert back; the death test below shows that a
        // lower-case name ends the process.
        EXPECT_EQ(KzWorld::playerClassFromString("Rogue"), PlayerClass::rogue);
        EXPECT_EQ(KzWorld::playerClassFromString("Sorceror"), PlayerClass::sorceror);
    }

    TEST(PlayerClassesDeathTest, aClassTextIsMatchedWithItsLetterCase)
    {
        // The failure is a process exit with EXIT_FAILURE and the quoted input in the message, not
        // an exception.
        EXPECT_EXIT(KzWorld::playerClassFromString("warrior"), testing::ExitedWithCode(EXIT_FAILURE),
                    "Invalid character class string: \"warrior\"");
    }

    TEST(PlayerClassesDeathTest, aValueOutsideTheClassesIsAProgrammingError)
    {
        // PlayerClass(3) is one past the three classes; the .* in the expected message stands for
        // the reported location, and the value is printed as 3.
        EXPECT_DEATH(KzWorld::getClassCode(PlayerClass(3)), "Invalid PlayerClass enum used at .*, value 3");
    }
}
