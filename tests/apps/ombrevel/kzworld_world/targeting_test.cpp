/*
 * Tests how the world picks the actor or item under the mouse and what it copies into the render
 * state. The fixture starts a game with seed 41, joins one player, makes that hero current and
 * looks up the smith on tile (62, 63). aimedAt fakes the renderer's answer for which tile, and
 * which half of its diamond, lies under the cursor. This drives targetedActor without any drawing.
 * The cases cover the search order around the hit tile, skipping the current player and the dead,
 * coordinates far outside the map, a world with no current player, an item before and after it
 * reaches the ground, and the outline given to the hovered actor.
 */
#include <tests/apps/ombrevel/kzworld_world/worldtest.h>

#include <climits>

#include <apps/ombrevel/kzrender/renderstate.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>

namespace
{
    using namespace WorldTest;
    using KzWorld::Actor;

    const Vec2<int32_t> smithTile(62, 63);

    class TargetingTest : public WorldFixture
    {
    protected:
        TargetingTest()
        {
            newGame(game, 41);
            step(game, {joined(1)});
            hero = game.world->getPlayers()[0];
            game.world->addCurrentPlayer(hero);
            smith = game.world->getLevel(0)->getActorAt(smithTile);
        }

        /// The actor a click aims at when the renderer puts the pixel on `tile`
        /// in the given half of its diamond.
        Actor* aimedAt(Vec2<int32_t> tile, bool rightHalf)
        {
            // The screen point passed next does not matter, because the faked tileUnderPoint
            // answers for any point. Only the tile and the half decide the result.
            renderer.services.tileUnderPoint = KzRender::TileUnderPoint{tile, rightHalf};
            return game.world->targetedActor({300, 200});
        }

        KzWorld::Player* hero = nullptr;
        Actor* smith = nullptr;
    };

    TEST_F(TargetingTest, aClickAimsAtTheTileThenTheOneBelowThenTheNeighbourOnTheHalfThatWasHit)
    {
        ASSERT_NE(smith, nullptr);
        // Read against the test name, the table treats the tile below (x, y) as (x+1, y+1). The
        // neighbour on the hit half is (x+1, y) on the right and (x, y+1) on the left. So (61, 62)
        // reaches the smith through the tile below on either half. (61, 63) reaches him only on
        // the right, and (62, 62) only on the left.
        const struct
        {
            Vec2<int32_t> tile;
            bool rightHalf;
            bool hitsSmith;
        } cases[] = {
            {{62, 63}, false, true},  {{61, 62}, true, true},  {{61, 62}, false, true}, {{61, 63}, true, true},
            {{61, 63}, false, false}, {{62, 62}, false, true}, {{62, 62}, true, false}, {{60, 60}, true, false},
        };
        for (const auto& c : cases)
            EXPECT_EQ(aimedAt(c.tile, c.rightHalf), c.hitsSmith ? smith : nullptr)
                << c.tile.x << "," << c.tile.y << (c.rightHalf ? " right" : " left");
    }

    TEST_F(TargetingTest, theCurrentPlayerAndTheDeadAreNotAimedAt)
    {
        // The hero's own tile yields nothing when clicked, because the current player is never a
        // candidate.
        Vec2<int32_t> own = hero->mMoveHandler.getCurrentPosition().current();
        EXPECT_EQ(aimedAt(own, false), nullptr);

        // Dead but still on its tile until its next update: the next candidate wins.
        smith->die();
        // The dead smith still occupies his tile. So the null below comes from skipping the dead,
        // not from an empty tile.
        ASSERT_EQ(game.world->getActorAt(smithTile), smith);
        EXPECT_EQ(aimedAt(smithTile, false), nullptr);
    }

    TEST_F(TargetingTest, tilesBeyondTheLevelHoldNoActorAndNeverReachOutside)
    {
        // The cases go just past the 96 by 96 town, then negative, next to INT_MAX and INT_MIN,
        // and the invalid marker. This exercises the neighbour steps at the limits of int32 on
        // both halves.
        for (Vec2<int32_t> tile :
             {Vec2<int32_t>(95, 95), Vec2<int32_t>(-1, -1), Vec2<int32_t>(INT_MAX - 1, 0), Vec2<int32_t>(0, INT_MAX),
              Vec2<int32_t>(INT_MIN, INT_MIN), Vec2<int32_t>::invalid()})
        {
            EXPECT_EQ(aimedAt(tile, true), nullptr);
            EXPECT_EQ(aimedAt(tile, false), nullptr);
        }
    }

    TEST_F(TargetingTest, withoutACurrentPlayerNothingIsAimedAtOrDrawn)
    {
        // Clearing the current player also clears the current level, shown by index -1. Tile, item
        // and actor lookups then all give null.
        game.world->addCurrentPlayer(nullptr);
        EXPECT_EQ(aimedAt(smithTile, false), nullptr);
        EXPECT_EQ(game.world->targetedItem({1, 1}), nullptr);
        EXPECT_EQ(game.world->getActorAt(smithTile), nullptr);
        EXPECT_EQ(game.world->getCurrentLevelIndex(), -1);

        KzRender::RenderState state;
        // The vector is pre-sized to three so that an untouched state can be told apart from one
        // that was refilled. fillRenderState leaves it at three here.
        state.objects.resize(3);
        game.world->fillRenderState(&state, KzWorld::HoverStatus());
        EXPECT_EQ(state.objects.size(), 3u);
    }

    TEST_F(TargetingTest, anItemIsAimedAtOnlyOnceItLiesOnTheGround)
    {
        KzWorld::GameLevel& town = *game.world->getLevel(0);
        // dropItem reports success, but the item does not appear on the item map at once, so
        // nothing can be targeted yet.
        ASSERT_TRUE(town.dropItem(kitItems.generateBaseItem(KzWorld::ItemId(2)), *hero, KzWorld::Tile({70, 70})));
        renderer.services.tileUnderPoint = KzRender::TileUnderPoint{{70, 70}, false};
        EXPECT_EQ(game.world->targetedItem({10, 10}), nullptr);
        // Runs up to 200 ticks and stops as soon as the item map holds the item. If it never
        // lands, the assert below fails.
        for (int32_t tick = 0; tick < 200 && !town.getItemMap().getItemAt({70, 70}); tick++)
            step(game);
        KzWorld::PlacedItemData* placed = game.world->targetedItem({10, 10});
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->getTile().pos, Vec2<int32_t>(70, 70));

        KzWorld::HoverStatus hover;
        hover.mHoveredItemTile = {70, 70};
        EXPECT_EQ(hover.getDescription(town), placed->getItem().getFullDescription());
        // Once an actor id is set as well, the description becomes the actor's name, so the
        // hovered actor takes precedence over the hovered item.
        hover.mHoveredActorId = smith->getId();
        EXPECT_EQ(hover.getDescription(town), "Smith");
    }

    TEST_F(TargetingTest, theRenderStateShowsTheCurrentLevelAndOutlinesWhatTheMouseIsOver)
    {
        KzRender::RenderState state;
        // Both vectors are pre-filled with stale entries. This shows that fillRenderState resizes
        // objects to the level's actor count and empties the items.
        state.objects.resize(50);
        state.items.resize(5);
        KzWorld::HoverStatus hover;
        hover.mHoveredActorId = smith->getId();
        game.world->fillRenderState(&state, hover);

        std::vector<Actor*> actors;
        game.world->getLevel(0)->getActors(actors);
        ASSERT_EQ(state.objects.size(), actors.size());
        EXPECT_TRUE(state.items.empty());
        size_t outlined = 0;
        for (size_t i = 0; i < actors.size(); i++)
        {
            // Objects follow the order of getActors, index for index.
            EXPECT_EQ(state.objects[i].position.current(), actors[i]->mMoveHandler.getCurrentPosition().current());
            // Only the hovered smith gets a hover colour, so exactly one object may be outlined.
            outlined += state.objects[i].hoverColour.has_value();
        }
        EXPECT_EQ(outlined, 1u);

        // After a level change the state shows the new level only.
        step(game, {changeLevel(hero->getId(), 1)});
        game.world->fillRenderState(&state, hover);
        actors.clear();
        game.world->getLevel(1)->getActors(actors);
        EXPECT_EQ(state.objects.size(), actors.size());
        EXPECT_EQ(game.world->getCurrentLevelIndex(), 1);
    }
}
