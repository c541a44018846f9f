/*
 * Tests ItemMap: dropping items onto floor tiles, their fall before they can be seen, taking them,
 * saving and loading, and actors picking them up through targets. FloorItems gives a 10x10 level
 * with a hero at (2, 2) and sets every drop animation to 4 frames, so getItemAt finds a dropped
 * item only after 9 ticks. FloorItemLoading writes save text by hand to test how loading checks
 * it. Pickup drives pickup both through targets and ticks and through direct pickupItem calls.
 */
#include <apps/ombrevel/kzworld/itemmap.h>

#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/statemachine.h>
#include <components/diabloexe/baseitem.h>
#include <components/random/dummyrng.h>
#include <tests/apps/ombrevel/kzworld/actorworld.h>
#include <tests/fixtures/savetext.h>

namespace
{
    using namespace ActorTest;
    using KzWorld::Item;
    using KzWorld::ItemId;
    using KzWorld::ItemMap;
    using KzWorld::Target;
    using KzWorld::Tile;

    // Two base ids, used as a second item kind and as the default item.
    constexpr ItemId gold = ItemId(0);
    constexpr ItemId sword = ItemId(1);

    class FloorItems : public ActorWorldTest
    {
    protected:
        // Members are built in declaration order, and level comes before hero and items, which
        // both use it.
        FloorItems() : level(addOpenLevel(10, 10)), hero(spawn(level, {2, 2})), items(level.getItemMap())
        {
            // Every drop animation here has 4 frames: 9 ticks of falling.
            for (const auto& base : tables().getBaseItems())
                renderer.services.setAnimLength(base.dropItemGraphicsPath, 4);
        }

        // Base items come from DummyRng, so repeated makes are alike.
        Item make(ItemId id = sword) const { return factory.generateBaseItem(id); }

        KzWorld::ItemFactory factory{tables(), Random::DummyRng::instance};
        GameLevel& level;
        Fighter& hero;
        ItemMap& items;
    };

    TEST_F(FloorItems, aDropPlaysItsSoundOnceAndLiesOnceItHasFallen)
    {
        Item item = make();
        std::string sound = item.getFlipSoundPath();
        // The sound plays when the drop is accepted, not when the item lands.
        ASSERT_TRUE(items.dropItem(std::move(item), hero, Tile({3, 3})));
        EXPECT_EQ(threads.sounds, (std::vector<std::string>{sound}));

        // The item is checked before each tick, so ticks 0 to 8 must all find nothing.
        for (int32_t t = 0; t < 9; t++)
        {
            EXPECT_EQ(items.getItemAt(Tile({3, 3})), nullptr) << "tick " << t;
            tick(level);
        }
        ASSERT_NE(items.getItemAt(Tile({3, 3})), nullptr);
        // getItemAt also accepts a plain Vec2, and the placed item reports its own tile.
        EXPECT_EQ(items.getItemAt(Vec2<int32_t>(3, 3))->getTile(), Tile({3, 3}));
        EXPECT_EQ(threads.sounds.size(), 1u);
    }

    TEST_F(FloorItems, aTileHoldsOneItemAndNoOtherActor)
    {
        Fighter& other = spawn(level, {5, 5});
        ASSERT_TRUE(items.dropItem(make(), hero, Tile({3, 3})));
        Item second = make();
        // A falling item still holds its tile.
        EXPECT_FALSE(items.dropItem(std::move(second), hero, Tile({3, 3}))) << "the first is still falling";
        EXPECT_FALSE(second.isEmpty()) << "a refused drop leaves the item with the caller";
        // Another actor's tile refuses a drop from the hero but accepts one from that actor.
        EXPECT_FALSE(items.dropItem(make(), hero, Tile({5, 5})));
        EXPECT_TRUE(items.dropItem(make(), hero, Tile({2, 2}))) << "the dropper's own tile";
        EXPECT_TRUE(items.dropItem(make(), other, Tile({5, 5})));
        // x = 10 lies outside the level, which runs from 0 to 9.
        EXPECT_FALSE(items.dropItem(make(), hero, Tile({10, 0})));
    }

    TEST_F(FloorItems, takingHandsOverAFallingItemAndEmptiesTheTile)
    {
        ASSERT_TRUE(items.dropItem(make(), hero, Tile({3, 3})));
        // Taking works while the item is still falling.
        std::optional<Item> taken = items.takeItemAt(Tile({3, 3}));
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->mBaseId, sword);
        EXPECT_TRUE(items.getItems().empty());
        // A second take on the emptied tile returns an empty optional.
        EXPECT_FALSE(items.takeItemAt(Tile({3, 3})));
    }

    TEST_F(FloorItems, theMapSavesInTileOrderAndFallingItemsGoOnFalling)
    {
        for (Vec2<int32_t> tile : {Vec2<int32_t>(3, 5), Vec2<int32_t>(2, 9), Vec2<int32_t>(3, 1)})
            ASSERT_TRUE(items.dropItem(make(), hero, Tile(tile)));
        // Five ticks leave every item still falling when the map is saved.
        tick(level, 5);

        std::string saved = saveText([&](KzSaveGame::GameSaver& saver) { items.save(saver); });
        Serial::TextReadStream stream(saved);
        KzSaveGame::GameLoader loader(stream);
        ItemMap loaded(loader, &level);

        std::vector<Vec2<int32_t>> order;
        for (const auto& [tile, placed] : loaded.getItems())
            order.push_back(tile.pos);
        // Entries come back sorted by x and then y, not in drop order.
        EXPECT_EQ(order, (std::vector<Vec2<int32_t>>{{2, 9}, {3, 1}, {3, 5}}));
        // Saving the loaded map reproduces the same text, animation progress included.
        EXPECT_EQ(saveText([&](KzSaveGame::GameSaver& saver) { loaded.save(saver); }), saved);

        EXPECT_EQ(loaded.getItemAt(Tile({3, 5})), nullptr);
        // update is called on the loaded map directly; 5 saved ticks plus 4 more make the 9 a fall
        // needs.
        for (int32_t t = 0; t < 4; t++)
            loaded.update();
        EXPECT_NE(loaded.getItemAt(Tile({3, 5})), nullptr) << "5 + 4 ticks: fallen";
    }

    /// The saved text of a map with one item on (3, 5), with the key and the
    /// item's own tile replaced.
    class FloorItemLoading : public FloorItems
    {
    protected:
        std::string savedWith(Vec2<int32_t> key, Vec2<int32_t> own, int32_t copies = 1)
        {
            // A scratch map on the same level, so the test map stays empty.
            ItemMap scratch(&level);
            EXPECT_TRUE(scratch.dropItem(make(), hero, Tile({3, 5})));
            std::string one = saveText([&](KzSaveGame::GameSaver& saver) { scratch.save(saver); });
            // The text after the version and the count: key, item, animation, own tile.
            Serial::TextReadStream stream(one);
            KzSaveGame::GameLoader loader(stream);
            loader.load<uint32_t>();
            Serial::TextWriteStream out;
            KzSaveGame::GameSaver saver(out);
            // The count is written first, then each entry's key tile, item, default animation and
            // own tile, in that order.
            saver.save(uint32_t(copies));
            for (int32_t i = 0; i < copies; i++)
            {
                key.save(saver);
                // The first copy is the sword and any later copies are gold, so the item that
                // survives a load shows which entry won.
                Item item = make(i == 0 ? sword : gold);
                item.save(saver);
                KzRender::AnimationPlayer().save(saver);
                own.save(saver);
            }
            return Fixtures::writtenText(out);
        }

        // Loads the text into a fresh map and records the item count and the first entry's base
        // id. A throw leaves both at their defaults.
        void load(const std::string& saved)
        {
            Serial::TextReadStream stream(saved);
            KzSaveGame::GameLoader loader(stream);
            ItemMap loaded(loader, &level);
            result = loaded.getItems().size();
            if (!loaded.getItems().empty())
                firstBase = loaded.getItems().begin()->second.getItem().mBaseId;
        }

        size_t result = 0;
        ItemId firstBase = ItemId(-1);
    };

    // Two entries with the same key load as one, and the sword, written first, is the one kept.
    TEST_F(FloorItemLoading, aRepeatedTileKeepsTheFirstItem)
    {
        load(savedWith({3, 5}, {3, 5}, 2));
        EXPECT_EQ(result, 1u);
        EXPECT_EQ(firstBase, sword);
    }

    // A key that differs from the item's own tile fails the load, and so does a key at -1 or 10 on
    // either axis, outside the 10x10 level.
    TEST_F(FloorItemLoading, aKeyOffItsItemOrOutsideTheLevelFailsTheLoad)
    {
        for (auto [key, own] : {std::pair{Vec2<int32_t>(3, 5), Vec2<int32_t>(3, 6)},
                                {Vec2<int32_t>(-1, 5), Vec2<int32_t>(-1, 5)},
                                {Vec2<int32_t>(10, 5), Vec2<int32_t>(10, 5)},
                                {Vec2<int32_t>(3, 10), Vec2<int32_t>(3, 10)}})
            EXPECT_THROW(load(savedWith(key, own)), Serial::LoadError) << key.x << ", " << key.y;
    }

    class Pickup : public FloorItems
    {
    protected:
        // Nine ticks is the full fall with 4-frame drop animations.
        void dropAndLand(Item item, Vec2<int32_t> tile)
        {
            ASSERT_TRUE(items.dropItem(std::move(item), hero, Tile(tile)));
            tick(level, 9);
            ASSERT_NE(items.getItemAt(Tile(tile)), nullptr);
        }

        // Reads one inventory slot of the hero; grid places use x and y.
        const Item& at(KzWorld::EquipTargetType place, int32_t x = 0, int32_t y = 0) const
        {
            return hero.mInventory.getInv(place).getItem(x, y);
        }
    };

    TEST_F(Pickup, aReachedItemGoesIntoTheInventory)
    {
        // (3, 3) is diagonal to the hero at (2, 2), so one tick is enough to pick it up.
        dropAndLand(make(), {3, 3});
        hero.mTarget = Target(Target::ItemTarget{Target::ItemAction::inventory, Tile({3, 3})});
        tick(level);
        EXPECT_FALSE(hero.hasTarget());
        EXPECT_TRUE(items.getItems().empty());
        // The sword goes to the left hand, not the inventory grid.
        EXPECT_EQ(at(KzWorld::EquipTargetType::leftHand).mBaseId, sword);
    }

    TEST_F(Pickup, aFarItemIsWalkedTo)
    {
        dropAndLand(make(), {7, 2});
        hero.mMoveHandler.setSpeed(FixedPoint(6));
        // The cursor action puts the item in the cursor and not in the inventory.
        hero.mTarget = Target(Target::ItemTarget{Target::ItemAction::cursor, Tile({7, 2})});
        tick(level, 60);
        EXPECT_FALSE(hero.hasTarget());
        EXPECT_EQ(hero.mInventory.getCursorHeld().mBaseId, sword);
        EXPECT_EQ(hero.mMoveHandler.getCurrentPosition().current(), Vec2<int32_t>(6, 2)) << "it stops next to the item";
    }

    TEST_F(Pickup, anItemThatDoesNotFitGoesBackEvenUnderAnotherActor)
    {
        // A full cursor refuses; a bystander stands on the item meanwhile.
        hero.mInventory.setCursorHeld(make(gold));
        dropAndLand(make(), {3, 3});
        Fighter& bystander = spawn(level, {3, 3});
        hero.pickupItem({Target::ItemAction::cursor, Tile({3, 3})});

        ASSERT_EQ(items.getItems().size(), 1u);
        EXPECT_EQ(items.getItems().begin()->second.getItem().mBaseId, sword);
        // Refusing leaves the sword in the map and the bystander on the tile.
        EXPECT_EQ(level.getActorAt({3, 3}), &bystander);
        EXPECT_EQ(hero.mInventory.getCursorHeld().mBaseId, gold);

        // No room in the inventory either.
        for (int32_t x = 0; x < 10; x++)
            for (int32_t y = 0; y < 4; y++)
                hero.mInventory.forcePlaceItem(make(gold), {KzWorld::EquipTargetType::inventory, x, y});
        for (auto place : {KzWorld::EquipTargetType::leftHand, KzWorld::EquipTargetType::rightHand})
            hero.mInventory.forcePlaceItem(make(), {place, 0, 0});
        // Nine ticks, one full fall, pass before the second attempt.
        tick(level, 9);
        hero.pickupItem({Target::ItemAction::inventory, Tile({3, 3})});
        EXPECT_EQ(items.getItems().size(), 1u);
    }

    TEST_F(Pickup, anItemTakenByAnotherActorFirstLeavesNothingToPickUp)
    {
        dropAndLand(make(), {6, 2});
        // The rival at (7, 2) is next to the item and takes it at once, before the hero's first
        // tick.
        Fighter& rival = spawn(level, {7, 2});
        hero.mMoveHandler.setSpeed(FixedPoint(6));
        hero.mTarget = Target(Target::ItemTarget{Target::ItemAction::inventory, Tile({6, 2})});
        rival.pickupItem({Target::ItemAction::inventory, Tile({6, 2})});
        tick(level, 60);
        // Reaching the empty tile still clears the hero's target.
        EXPECT_FALSE(hero.hasTarget());
        EXPECT_TRUE(at(KzWorld::EquipTargetType::leftHand).isEmpty());
        EXPECT_EQ(rival.mInventory.getInv(KzWorld::EquipTargetType::leftHand).getItem(0, 0).mBaseId, sword);
    }
}
