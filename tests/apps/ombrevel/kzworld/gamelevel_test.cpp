/*
 * Tests GameLevel: passability with walls, occupants and noclip; the free-tile search, checked
 * against a literal spiral walk; adding and removing actors; when dead actors leave the tile map;
 * teleporting corpses; doors; dropping items near a tile; filling the render state; and hover
 * text. Levels are built from rows of '.' for floor and '#' for wall through ActorWorldTest
 * helpers, and actors placed with spawn occupy their tile. Several tests tick the level, so map
 * changes tied to updates show only after a tick.
 */
#include <apps/ombrevel/kzworld/gamelevel.h>

#include <apps/ombrevel/kzrender/renderstate.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <components/random/dummyrng.h>
#include <tests/apps/ombrevel/kzworld/actorworld.h>

#include <chrono>
#include <climits>

namespace
{
    using namespace ActorTest;
    using KzWorld::Position;
    using Misc::Direction;
    using Misc::Direction8;

    // Facing south has no meaning here; it only supplies a full position for teleport.
    Position standingSouthOn(Vec2<int32_t> tile)
    {
        return Position(tile, Direction(Direction8::south));
    }

    /// The search as its rule reads: a square spiral from (0, 0) with the step
    /// (0, -1), turning where x = y, or x < 0 and x = -y, or x > 0 and x = 1 - y,
    /// ending past the radius.
    Vec2<int32_t> literalSpiral(const GameLevel& level, Vec2<int32_t> start, int32_t radius)
    {
        // A negative radius finds nothing, not even a free start tile.
        if (radius < 0)
            return Vec2<int32_t>::invalid();
        // (x, y) is the offset from the start and (dx, dy) the current step.
        int32_t x = 0, y = 0, dx = 0, dy = -1;
        while (true)
        {
            Vec2<int32_t> candidate(start.x + x, start.y + y);
            // A null actor makes any occupied tile count as blocked, as well as walls and tiles
            // outside the level.
            if (candidate.x >= 0 && candidate.x < level.width() && candidate.y >= 0 && candidate.y < level.height() &&
                level.isPassable(candidate, nullptr))
                return candidate;
            // Stepping from (0, 0), the first turn gives (1, 0), then (1, 1), (0, 1), (-1, 1),
            // (-1, 0), (-1, -1): each ring is walked before the next.
            if (x == y || (x < 0 && x == -y) || (x > 0 && x == 1 - y))
            {
                // Rotating (dx, dy) to (-dy, dx) turns (0, -1) into (1, 0), which is why the tile
                // right of the start is checked second.
                int32_t turned = -dy;
                dy = dx;
                dx = turned;
            }
            x += dx;
            y += dy;
            // Only x or y going past the radius ends the walk. With radius 0, the first step to
            // (1, 0) already stops it, so only the start is tested.
            if (x > radius || y > radius)
                return Vec2<int32_t>::invalid();
        }
    }

    class GameLevelTest : public ActorWorldTest
    {
    };

    TEST_F(GameLevelTest, passabilityNamesWallsOccupantsAndNoclip)
    {
        // The wall at (2, 0) and the width of 4 put (2, 0) and (4, 0) off limits.
        GameLevel& level = addLevel({"..#.", "....", "....", "...."});
        Fighter& monster = spawn(level, {1, 1});
        Fighter& npc = spawn(level, {3, 3});
        npc.mNoclip = true;

        // An occupied tile blocks a null caller but not the occupant itself, so an actor can check
        // its own tile.
        EXPECT_FALSE(level.isPassable({1, 1}, nullptr));
        EXPECT_TRUE(level.isPassable({1, 1}, &monster));
        EXPECT_TRUE(level.isPassable({1, 1}, &npc)) << "noclip passes everything";
        // Noclip passes even tiles far outside the level.
        EXPECT_TRUE(level.isPassable({-5, 40}, &npc));
        EXPECT_FALSE(level.isPassable({2, 0}, &monster));
        EXPECT_FALSE(level.isPassable({4, 0}, nullptr));
        EXPECT_FALSE(level.isPassable({0, -1}, nullptr));
        EXPECT_TRUE(level.isPassable({0, 0}, nullptr));
    }

    // Starts range three tiles past every edge, and the radii cover negative, zero, small and
    // larger than the level. The walled ring and the spawned crowd put blocked tiles along many
    // spiral paths.
    TEST_F(GameLevelTest, theFreeTileSearchFollowsTheSpiral)
    {
        GameLevel& level = addLevel({
            "..........",
            "..#####...",
            "..#...#...",
            "..#.#.#...",
            "..#...#...",
            "..#####...",
            "..........",
            "..........",
        });
        std::vector<Fighter*> crowd;
        for (Vec2<int32_t> tile : {Vec2<int32_t>(4, 3), Vec2<int32_t>(3, 2), Vec2<int32_t>(5, 4), Vec2<int32_t>(1, 7)})
            crowd.push_back(&spawn(level, tile));

        for (int32_t sx = -3; sx < 13; sx++)
        {
            for (int32_t sy = -3; sy < 11; sy++)
            {
                for (int32_t radius : {-1, 0, 1, 2, 3, 5, 12})
                {
                    EXPECT_EQ(level.getFreeSpotNear({sx, sy}, radius), literalSpiral(level, {sx, sy}, radius))
                        << "from " << sx << ", " << sy << " radius " << radius;
                }
            }
        }
    }

    // With (5, 5) taken, the right neighbour (6, 5) comes first. Radius 0 checks only the start,
    // so it finds nothing from the occupied (5, 5) and returns the free (4, 4).
    TEST_F(GameLevelTest, theSpiralsSecondTileIsTheRightNeighbour)
    {
        GameLevel& level = addOpenLevel(10, 10);
        spawn(level, {5, 5});
        EXPECT_EQ(level.getFreeSpotNear({5, 5}, 5), Vec2<int32_t>(6, 5));
        EXPECT_EQ(level.getFreeSpotNear({5, 5}, 0), Vec2<int32_t>::invalid());
        EXPECT_EQ(level.getFreeSpotNear({4, 4}, 0), Vec2<int32_t>(4, 4));
        EXPECT_EQ(level.getFreeSpotNear({4, 4}, -1), Vec2<int32_t>::invalid());
    }

    // A level of nothing but walls has no answer, so each search must end once it has covered the
    // level, even with the largest radius and far starts.
    TEST_F(GameLevelTest, aFullLevelEndsTheSearchOnceItIsCovered)
    {
        GameLevel& level = addLevel(std::vector<std::string>(40, std::string(40, '#')));
        auto started = std::chrono::steady_clock::now();
        for (Vec2<int32_t> start : {Vec2<int32_t>(20, 20), Vec2<int32_t>(0, 0), Vec2<int32_t>(-1000000, 7),
                                    Vec2<int32_t>(INT32_MAX, INT32_MIN)})
            EXPECT_EQ(level.getFreeSpotNear(start, INT32_MAX), Vec2<int32_t>::invalid());
        // Only a search that ends can get here; far starts skip the empty rings.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    }

    TEST_F(GameLevelTest, aFarStartFindsTheNearestRingThatReachesTheLevel)
    {
        GameLevel& level = addOpenLevel(10, 10);
        // Radius 40 is enough for the reference walk here, and the unbounded search must agree
        // with it.
        EXPECT_EQ(level.getFreeSpotNear({40, 3}, INT32_MAX), literalSpiral(level, {40, 3}, 40));
        // Ring 31 is the first to reach the level; its left side runs down from y = 9.
        EXPECT_EQ(level.getFreeSpotNear({40, 3}, INT32_MAX), Vec2<int32_t>(9, 9));
    }

    // Inserting an actor that is already present adds no second entry.
    TEST_F(GameLevelTest, insertingTwiceKeepsOneEntryAndRemovingKeepsTheOrder)
    {
        GameLevel& level = addOpenLevel(10, 10);
        Fighter& first = spawn(level, {1, 1});
        Fighter& second = spawn(level, {2, 2});
        Fighter& third = spawn(level, {3, 3});
        level.insertActor(&second);

        std::vector<Actor*> actors;
        level.getActors(actors);
        EXPECT_EQ(actors, (std::vector<Actor*>{&first, &second, &third}));

        // The test takes ownership of the removed actor to free it, which also keeps it alive for
        // the later calls.
        level.removeActor(&second);
        // Removal hands the actor back to the caller.
        std::unique_ptr<Actor> taken(&second);
        actors.clear();
        level.getActors(actors);
        EXPECT_EQ(actors, (std::vector<Actor*>{&first, &third}));
        EXPECT_EQ(level.getActorAt({2, 2}), nullptr);
        // Removing an actor no longer in the level finds nothing and changes nothing.
        level.removeActor(&second);
        EXPECT_EQ(level.getActorById(second.getId()), nullptr);
    }

    // Death alone leaves the tile occupied; the next update clears it and marks the death handled.
    TEST_F(GameLevelTest, aDeadActorLeavesTheTileMapOnceOnItsNextUpdate)
    {
        GameLevel& level = addOpenLevel(10, 10);
        Fighter& victim = spawn(level, {4, 4});
        victim.die();
        EXPECT_EQ(level.getActorAt({4, 4}), &victim);
        tick(level);
        EXPECT_EQ(level.getActorAt({4, 4}), nullptr);
        EXPECT_TRUE(victim.isDeadHandled());

        // A new actor on the same tile survives a further update, so the tile is cleared only once
        // for the corpse.
        Fighter& successor = spawn(level, {4, 4});
        tick(level);
        EXPECT_EQ(level.getActorAt({4, 4}), &successor) << "the corpse never erases its tile again";
        EXPECT_EQ(level.getActorById(victim.getId()), &victim) << "the corpse stays in the list";
    }

    // The corpse leaves the source level's list and tile and joins the target level's list without
    // taking (6, 6).
    TEST_F(GameLevelTest, aTeleportedCorpseMovesWithItsOwnershipButOccupiesNothing)
    {
        GameLevel& from = addOpenLevel(10, 10, 1);
        GameLevel& to = addOpenLevel(10, 10, 2);
        Fighter& corpse = spawn(from, {4, 4});
        corpse.die();
        corpse.teleport(&to, standingSouthOn({6, 6}));
        EXPECT_EQ(from.getActorById(corpse.getId()), nullptr);
        EXPECT_EQ(to.getActorById(corpse.getId()), &corpse);
        EXPECT_EQ(to.getActorAt({6, 6}), nullptr);
        EXPECT_EQ(from.getActorAt({4, 4}), nullptr);
        // After a tick the living actor still holds (6, 6), so the corpse does not clear it.
        Fighter& living = spawn(to, {6, 6});
        tick(to);
        EXPECT_EQ(to.getActorAt({6, 6}), &living);
    }

    // An actor standing on the tile makes activateDoor report false.
    TEST_F(GameLevelTest, aDoorWithSomeoneInItStaysAsItIs)
    {
        GameLevel& level = addOpenLevel(4, 4);
        spawn(level, {1, 1});
        EXPECT_FALSE(level.activateDoor({1, 1}));
    }

    TEST_F(GameLevelTest, aDoorOpenedOrShutChangesThePassabilityOfItsFourTilesOnly)
    {
        // The middle cell of the top row is a door that swaps two layouts
        // (grid map tiles 6 and 9: blocking quarters 1 and 2, or 0 and 3);
        // every other cell is open floor.
        Level::Dun dun(3, 2);
        // Every cell of the 3x2 grid starts as open floor and becomes a 2x2 block of tiles, so the
        // level is 6 x 4.
        for (int32_t y = 0; y < 2; y++)
            for (int32_t x = 0; x < 3; x++)
                dun.get(x, y) = 1;
        // The cell is stored with the same + 1 offset used by the door pairs passed to the
        // constructor.
        dun.get(1, 0) = 6 + 1;
        // The pairs {7, 10} and {10, 7} let a door cell swap either layout for the other.
        Level::Level map(std::move(dun), Fixtures::GridLevels::tilPath, Fixtures::GridLevels::minPath,
                         Fixtures::GridLevels::solPath, "levels/grid/grid.cel", "", {}, {0, 0}, {0, 0},
                         {{6 + 1, 9 + 1}, {9 + 1, 6 + 1}}, -1, 1);
        world->insertLevel(1, std::make_unique<GameLevel>(*world, std::move(map), 1));
        GameLevel& level = *world->getLevel(1);

        // For every tile, checks that isPassable with no actor agrees with the tile's own flag,
        // and draws the layout as '.' and '#'.
        auto drawn = [](const GameLevel& shown)
        {
            std::vector<std::string> rows;
            for (int32_t y = 0; y < shown.height(); y++)
            {
                rows.emplace_back();
                for (int32_t x = 0; x < shown.width(); x++)
                {
                    bool passable = shown.isPassable({x, y}, nullptr);
                    EXPECT_EQ(passable, shown.getTile({x, y}).passable()) << x << ", " << y;
                    rows.back() += passable ? '.' : '#';
                }
            }
            return rows;
        };
        // The door cell covers x 2..3 and y 0..1. Shut, it blocks (3, 0) and (2, 1); open, it
        // blocks (2, 0) and (3, 1); the rest of the map does not change.
        const std::vector<std::string> shut = {"...#..", "..#...", "......", "......"};
        const std::vector<std::string> open = {"..#...", "...#..", "......", "......"};

        EXPECT_EQ(drawn(level), shut);
        EXPECT_TRUE(level.activateDoor({3, 1})) << "any tile of the door";
        EXPECT_EQ(drawn(level), open);
        EXPECT_FALSE(level.activateDoor({0, 0})) << "not a door";
        EXPECT_EQ(drawn(level), open);

        TestDoubles::ScriptedRng* otherRng = nullptr;
        // A separate world loads the saved level, so the state read back cannot come from the
        // first world.
        std::unique_ptr<KzWorld::World> otherWorld = makeWorld(otherRng);
        EXPECT_EQ(drawn(loadLevel(*otherWorld, saveLevel(level))), open) << "the door is loaded as it was left";

        // Activating again from another of the door's tiles switches it back.
        EXPECT_TRUE(level.activateDoor({2, 0}));
        EXPECT_EQ(drawn(level), shut);
    }

    class Drops : public ActorWorldTest
    {
    protected:
        // A base item with no random properties; id 1 is the default.
        KzWorld::Item item(KzWorld::ItemId id = KzWorld::ItemId(1)) const { return factory.generateBaseItem(id); }

        KzWorld::ItemFactory factory{tables(), Random::DummyRng::instance};
    };

    // The 6x6 level has one wall at (5, 2), next to the dropper at (4, 1).
    TEST_F(Drops, noDirectionTriesTheTileFirstThenAheadLeftRightAndTheTile)
    {
        GameLevel& level = addLevel({
            "......",
            "......",
            ".....#",
            "......",
            "......",
            "......",
        });
        Fighter& dropper = spawn(level, {4, 1});
        ASSERT_TRUE(level.dropItemClosestEmptyTile(item(), dropper, {4, 1}, Direction(Direction8::none)));
        EXPECT_TRUE(level.getItemMap().getItems().count(KzWorld::Tile({4, 1})));

        // Facing south: (5, 2) is a wall, so (5, 1) and then (4, 2) follow.
        KzWorld::Item sword = item();
        // The same item is dropped again and again, which works only because each drop leaves the
        // caller's item in place.
        ASSERT_TRUE(level.dropItemClosestEmptyTile(sword, dropper, {4, 1}, Direction(Direction8::south)));
        EXPECT_TRUE(level.getItemMap().getItems().count(KzWorld::Tile({5, 1})));
        ASSERT_TRUE(level.dropItemClosestEmptyTile(sword, dropper, {4, 1}, Direction(Direction8::south)));
        EXPECT_TRUE(level.getItemMap().getItems().count(KzWorld::Tile({4, 2})));
        EXPECT_FALSE(sword.isEmpty()) << "the caller's item is left as it was";
        // With the tile, (5, 1) and (4, 2) all holding items and (5, 2) a wall, no candidate is
        // left, so the fourth drop fails.
        EXPECT_FALSE(level.dropItemClosestEmptyTile(sword, dropper, {4, 1}, Direction(Direction8::south)));
        EXPECT_EQ(level.getItemMap().getItems().size(), 3u);
    }

    TEST_F(GameLevelTest, theRenderStateListsActorsMissilesAndItemsWithHoverOutlines)
    {
        GameLevel& level = addOpenLevel(10, 10);
        Fighter& hero = spawn(level, {2, 2});
        Fighter& monster = spawn(level, {4, 2});
        monster.mFaction = KzWorld::Faction::monsters();
        Fighter& friendly = spawn(level, {6, 2});
        // The hero turns west on the same tile so that its sprite block is predictable.
        hero.mMoveHandler.teleport(&level, Position({2, 2}, Direction(Direction8::west)));
        // An arrow toward (2, 8) adds one missile object after a tick.
        ASSERT_TRUE(hero.activateMissile(MissileId::arrow, {2, 8}));
        tick(level);
        KzWorld::ItemFactory factory(tables(), Random::DummyRng::instance);
        ASSERT_TRUE(
            level.getItemMap().dropItem(factory.generateBaseItem(KzWorld::ItemId(1)), hero, KzWorld::Tile({3, 3})));

        KzRender::RenderState state;
        // Starting with five stale objects checks that filling cuts the list down to the three
        // actors and one missile.
        state.objects.resize(5);
        KzWorld::HoverStatus hover;
        hover.mHoveredActorId = monster.getId();
        hover.mHoveredItemTile = {3, 3};
        level.fillRenderState(&state, &hero, hover);

        ASSERT_EQ(state.objects.size(), 4u);
        // Idle sprites of 4 frames: the hero faces west (block 2).
        EXPECT_EQ(state.objects[0].frame, 0 + 4 * 2);
        EXPECT_EQ(state.objects[0].position.current(), Vec2<int32_t>(2, 2));
        EXPECT_FALSE(state.objects[0].hoverColour);
        // A hovered monster gets an outline colour, while the unhovered hero has none.
        EXPECT_EQ(state.objects[1].hoverColour, Cel::Colour(164, 46, 46, true));
        EXPECT_EQ(state.objects[3].spriteGroup, renderer.services.loadImage("missiles/arrows.cl2"));
        ASSERT_EQ(state.items.size(), 1u);
        EXPECT_EQ(state.items[0].position.current(), Vec2<int32_t>(3, 3));
        EXPECT_EQ(state.items[0].hoverColour, Cel::Colour(185, 170, 119, true));

        hover.mHoveredActorId = friendly.getId();
        level.fillRenderState(&state, &hero, hover);
        // A hovered friendly actor gets a colour different from the monster's.
        EXPECT_EQ(state.objects[2].hoverColour, Cel::Colour(180, 110, 110, true));
    }

    TEST_F(GameLevelTest, hoverTextsNameTheActorOrTheLyingItem)
    {
        GameLevel& level = addOpenLevel(10, 10);
        Fighter& hero = spawn(level, {2, 2});
        hero.mName = "Aldric";
        KzWorld::ItemFactory factory(tables(), Random::DummyRng::instance);
        KzWorld::Item sword = factory.generateBaseItem(KzWorld::ItemId(1));
        // Six drop frames mean the item falls for 3 x 5 = 15 ticks.
        renderer.services.setAnimLength(sword.base().dropItemGraphicsPath, 6);
        // The description is taken before the item is moved into the map.
        std::string description = sword.getFullDescription();
        ASSERT_TRUE(level.getItemMap().dropItem(std::move(sword), hero, KzWorld::Tile({3, 3})));

        KzWorld::HoverStatus hover;
        hover.mHoveredActorId = hero.getId();
        EXPECT_EQ(hover.getDescription(level), "Aldric");
        // An id no actor has gives empty text.
        hover.mHoveredActorId = 999;
        EXPECT_EQ(hover.getDescription(level), "");
        // With no hovered actor, the hovered item tile decides the text.
        hover.mHoveredActorId = -1;
        hover.mHoveredItemTile = {3, 3};
        EXPECT_EQ(hover.getDescription(level), "") << "still falling";
        tick(level, 15);
        EXPECT_EQ(hover.getDescription(level), description) << "on the ground after 3 x (6 - 1) ticks";
    }
}
