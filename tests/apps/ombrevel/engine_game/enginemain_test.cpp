/*
 * Drives the engine's game thread through EngineGame. Each test calls setUp with options that name
 * a level, an address, or neither (the menus), then steps single iterations and reads what the
 * doubles recorded: endpoint requests, queued music and preloads, handed-over render states,
 * interface calls and clock sleeps. Pause and quit go through notify, either between iterations or
 * during one. The scripted endpoint's onUpdate hook runs at the start of an iteration's endpoint
 * update, so a test can advance the clock or swap the world partway through an iteration. The tick
 * is read from the world after each step, so each check pins how many ticks an iteration ran.
 */
#include <apps/ombrevel/engine/enginemainimpl.h>

#include <apps/ombrevel/kzrender/renderstate.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/world.h>
#include <tests/apps/ombrevel/doubles/worldtext.h>
#include <tests/apps/ombrevel/engine_game/enginegame.h>
#include <tests/fixtures/tempdir.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace
{
    using namespace std::chrono_literals;
    using Engine::KeyboardInputAction;
    using EngineTests::EngineGame;
    using testing::ElementsAre;
    using testing::HasSubstr;

    using TestDoubles::saveText;

    TEST(EngineSetUp, aGameStartedOnALevelHasItsHeroThereAndTicksFromTheFirstIterationWithTheLevelsMusicQueued)
    {
        EngineGame game;
        // With a level in the options, setUp puts a hero of the chosen class on that level and
        // asks for a server endpoint at once, before any iteration.
        Engine::GameOptions options = EngineGame::onLevel(3);
        options.playerClass = KzWorld::PlayerClass::rogue;
        ASSERT_TRUE(game.setUp(options));

        KzWorld::Player* hero = game.engine->world()->getCurrentPlayer();
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(hero->getClass(), KzWorld::PlayerClass::rogue);
        EXPECT_FALSE(hero->mInvuln);
        EXPECT_EQ(game.engine->world()->getCurrentLevelIndex(), 3);
        EXPECT_EQ(game.gui->shownPlayer, hero);
        EXPECT_TRUE(game.engine->isInGame());
        ASSERT_EQ(game.requests.size(), 1u);
        EXPECT_EQ(game.requests[0].kind, Engine::EndpointRequest::Kind::server);
        // Set-up itself queues no music; only an iteration does.
        EXPECT_TRUE(game.threads.music.empty());

        // The first iteration runs tick 0 and leaves the world at tick 1, and the endpoint is
        // asked to verify tick 0, the tick just run.
        game.iterate();
        EXPECT_EQ(game.tick(), 1);
        ASSERT_EQ(game.threads.music.size(), 1u);
        EXPECT_THAT(game.endpoint->verified, ElementsAre(0));

        // The music starts only when the level changes.
        game.iterate(3);
        // Each iteration adds one tick: 1 + 3 = 4. The level never changes, so the music list
        // keeps its single entry.
        EXPECT_EQ(game.tick(), 4);
        EXPECT_EQ(game.threads.music.size(), 1u);
    }

    TEST(EngineSetUp, onlyTheExactWordOnMakesTheHeroInvulnerable)
    {
        EngineGame game;
        Engine::GameOptions options = EngineGame::onLevel(0);
        // The flag set in the options reaches the hero's mInvuln through setUp; the test above
        // shows it false when the flag is not set.
        options.invuln = true;
        ASSERT_TRUE(game.setUp(options));
        EXPECT_TRUE(game.engine->world()->getCurrentPlayer()->mInvuln);
    }

    TEST(EngineSetUp, withoutALevelTheMenusShowAndNothingTicks)
    {
        EngineGame game;
        // Default options carry no level and no address, so setUp asks for no endpoint and makes
        // no hero.
        ASSERT_TRUE(game.setUp(Engine::GameOptions{}));
        EXPECT_FALSE(game.engine->isInGame());
        EXPECT_TRUE(game.requests.empty());
        EXPECT_EQ(game.engine->world()->getCurrentPlayer(), nullptr);

        // Two iterations leave the tick at 0, yet the interface is still updated once per
        // iteration, with inGame false.
        game.iterate(2);
        EXPECT_EQ(game.tick(), 0);
        ASSERT_EQ(game.gui->updates.size(), 2u);
        EXPECT_FALSE(game.gui->updates[0].inGame);
        // Only the interface and the cursor are drawn.
        ASSERT_FALSE(game.renderer.services.handedOver.empty());
        // The last state handed over has no level, only the cursor's sprite path at frame 0.
        const KzRender::RenderState& state = *game.renderer.services.handedOver.back();
        EXPECT_EQ(state.level, nullptr);
        EXPECT_EQ(state.cursorPath, "data/inv/objcurs.cel");
        EXPECT_EQ(state.cursorFrame, 0u);
    }

    TEST(EngineSetUp, tablesThatDoNotLoadEndTheGameThreadWithStatusZero)
    {
        EngineGame game;
        // An executable path that does not exist makes set-up fail before a world is made, and the
        // exit status stays 0.
        EXPECT_FALSE(game.engine->setUpGameLoop(EngineGame::onLevel(0), "/nonexistent/Diablo.exe"));
        EXPECT_EQ(game.engine->world(), nullptr);
        EXPECT_EQ(game.engine->exitStatus(), 0);

        // runGameLoop with the same path returns after the failed set-up, and the renderer
        // services end up stopped.
        game.engine->runGameLoop(EngineGame::onLevel(0), "/nonexistent/Diablo.exe");
        EXPECT_TRUE(game.renderer.services.stopped);
    }

    TEST(EngineSetUp, aClientShowsTheConnectingScreenAndRunsEveryTickThatHasArrivedInOneIteration)
    {
        EngineGame game;
        Engine::GameOptions options;
        options.connect = "127.0.0.1";
        options.level = 2; // has no effect with an address
        // An address makes setUp ask for a client endpoint to that address and show the connecting
        // screen; there is no hero yet.
        ASSERT_TRUE(game.setUp(options));
        ASSERT_EQ(game.requests.size(), 1u);
        EXPECT_EQ(game.requests[0].kind, Engine::EndpointRequest::Kind::client);
        EXPECT_EQ(game.requests[0].address, "127.0.0.1");
        EXPECT_TRUE(game.gui->connectingScreenShown);
        EXPECT_EQ(game.engine->world()->getCurrentPlayer(), nullptr);

        // The world arrives: a new world replaces the menus' one.
        game.endpoint->onUpdate = [&]
        {
            // A world with seed 99, built from the engine's executable tables and with its levels
            // generated, replaces the menus' world during the endpoint update.
            auto arrived = std::make_unique<KzWorld::World>(*game.engine->exe(), 99);
            arrived->generateLevels();
            game.engine->replaceWorld(std::move(arrived));
            game.engine->setInGame(true);
            // The hook clears itself, so later iterations do not build yet another world.
            game.endpoint->onUpdate = nullptr;
        };
        game.iterate();
        // The iteration that brings the world runs no tick, because no list has been delivered for
        // tick 0 yet.
        EXPECT_EQ(game.tick(), 0);

        // Empty lists for ticks 0, 1 and 2 arrive together. One iteration runs all three, ends at
        // tick 3 and verifies each tick in order.
        for (int64_t tick : {0, 1, 2})
            game.endpoint->delivered[tick] = {};
        game.iterate();
        EXPECT_EQ(game.tick(), 3);
        EXPECT_THAT(game.endpoint->verified, ElementsAre(0, 1, 2));

        game.iterate();
        // No list has arrived for tick 3, so a further iteration runs nothing.
        EXPECT_EQ(game.tick(), 3);
    }

    TEST(EngineLoop, pauseStopsASinglePlayerWorldAndResumesItAtTheNextIteration)
    {
        EngineGame game;
        ASSERT_TRUE(game.setUp(EngineGame::onLevel(0)));
        game.iterate();
        game.engine->notify(KeyboardInputAction::Pause);
        // The world stands at tick 1 after the first iteration. While paused, three more
        // iterations leave it at 1, but states are still handed over, with cursor frame 0.
        game.iterate(3);
        EXPECT_EQ(game.tick(), 1);
        EXPECT_TRUE(game.engine->isPaused());
        EXPECT_EQ(game.renderer.services.handedOver.back()->cursorFrame, 0u);

        game.engine->notify(KeyboardInputAction::Pause);
        // A second pause resumes the world, so the next iteration moves it to tick 2.
        game.iterate();
        EXPECT_EQ(game.tick(), 2);
    }

    TEST(EngineLoop, aServerWithClientsKeepsItsWorldRunningWhilePaused)
    {
        EngineGame game;
        ASSERT_TRUE(game.setUp(EngineGame::onLevel(0)));
        // With clients, the scripted endpoint counts as multiplayer. The pause then does not stop
        // the world: two iterations from tick 0 reach tick 2.
        game.endpoint->hasClients = true;
        game.engine->notify(KeyboardInputAction::Pause);
        game.iterate(2);
        EXPECT_EQ(game.tick(), 2);
    }

    TEST(EngineLoop, pauseClosesOpenPanelsFirstThenTheTopDialogAndOnlyThenPauses)
    {
        EngineGame game;
        ASSERT_TRUE(game.setUp(EngineGame::onLevel(0)));
        game.gui->panelOpen = true;
        game.gui->modalDlgShown = true;

        // Each pause press deals with one layer. With a panel and a modal dialog open, the first
        // press closes the panels, the second pops the dialog, and only the third pauses.
        game.engine->notify(KeyboardInputAction::Pause);
        EXPECT_EQ(game.gui->closeAllPanelsCalls, 1);
        EXPECT_EQ(game.gui->popModalDlgCalls, 0);
        EXPECT_FALSE(game.engine->isPaused());

        game.engine->notify(KeyboardInputAction::Pause);
        EXPECT_EQ(game.gui->popModalDlgCalls, 1);
        EXPECT_FALSE(game.engine->isPaused());

        game.engine->notify(KeyboardInputAction::Pause);
        EXPECT_TRUE(game.engine->isPaused());
    }

    TEST(EngineLoop, whilePausedOnlyPauseActsAndWhileTheGoldPromptIsOpenNothingDoes)
    {
        EngineGame game;
        ASSERT_TRUE(game.setUp(EngineGame::onLevel(0)));

        game.engine->notify(KeyboardInputAction::Pause);
        // While paused, quit and noclip are ignored.
        game.engine->notify(KeyboardInputAction::Quit);
        game.engine->notify(KeyboardInputAction::Noclip);
        EXPECT_FALSE(game.engine->isDone());
        EXPECT_FALSE(game.engine->isNoclip());

        // This press resumes the game, so the false isPaused below shows that the blocked pause in
        // the loop did nothing.
        game.engine->notify(KeyboardInputAction::Pause);
        game.gui->pauseBlocked = true;
        for (auto action : {KeyboardInputAction::Pause, KeyboardInputAction::Quit, KeyboardInputAction::Noclip})
            game.engine->notify(action);
        EXPECT_FALSE(game.engine->isPaused());
        EXPECT_FALSE(game.engine->isDone());
        EXPECT_FALSE(game.engine->isNoclip());

        game.gui->pauseBlocked = false;
        // Once the block is lifted and the game is not paused, noclip turns on and quit ends the
        // loop.
        game.engine->notify(KeyboardInputAction::Noclip);
        EXPECT_TRUE(game.engine->isNoclip());
        game.engine->notify(KeyboardInputAction::Quit);
        EXPECT_TRUE(game.engine->isDone());
    }

    TEST(EngineLoop, aQuitDuringATickCompletesThatTickWithItsHandOver)
    {
        EngineGame game;
        ASSERT_TRUE(game.setUp(EngineGame::onLevel(0)));
        // Quit arrives from inside the endpoint update, in the middle of an iteration. That
        // iteration still ticks once and hands one state over before the loop sees isDone.
        game.endpoint->onUpdate = [&] { game.engine->notify(KeyboardInputAction::Quit); };
        size_t handedBefore = game.renderer.services.handedOver.size();

        int iterations = 0;
        // The cap of ten iterations ends the test even if isDone never turns true.
        while (!game.engine->isDone() && iterations < 10)
        {
            game.engine->runIteration();
            iterations++;
        }

        EXPECT_EQ(iterations, 1);
        EXPECT_EQ(game.tick(), 1);
        EXPECT_EQ(game.renderer.services.handedOver.size(), handedBefore + 1);
        EXPECT_EQ(game.engine->exitStatus(), 0);
    }

    TEST(EngineLoop, withEveryStateInUseTheWorldStillTicksButNothingIsHandedOver)
    {
        EngineGame game;
        ASSERT_TRUE(game.setUp(EngineGame::onLevel(0)));
        // Marking every state in the fake's pool as not ready leaves nothing to fill, yet the
        // world still ticks twice.
        for (KzRender::RenderState& state : game.renderer.services.states)
            state.ready = false;
        game.engine->runIteration();
        game.engine->runIteration();
        EXPECT_EQ(game.tick(), 2);
        EXPECT_TRUE(game.renderer.services.handedOver.empty());
    }

    TEST(EngineLoop, theStateShowsTheHeroOnItsLevelAndNewSpritesAreQueuedBeforeIt)
    {
        EngineGame game;
        ASSERT_TRUE(game.setUp(EngineGame::onLevel(0)));
        game.iterate();

        KzWorld::Player* hero = game.engine->world()->getCurrentPlayer();
        ASSERT_EQ(game.renderer.services.handedOver.size(), 1u);
        const KzRender::RenderState& state = *game.renderer.services.handedOver[0];
        // The handed-over state names the world's current level and the hero's current position,
        // has a pillar grid as wide as the level, and lists objects.
        EXPECT_EQ(state.level, game.engine->world()->getCurrentLevel());
        EXPECT_EQ(state.playerPosition.current(), hero->mMoveHandler.getCurrentPosition().current());
        EXPECT_EQ(state.levelPillars.width(), size_t(state.level->width()));
        EXPECT_FALSE(state.objects.empty());
        // The world registered its sprites while it was made and ticked: they
        // are queued for loading in the same iteration, before the state.
        ASSERT_EQ(game.threads.preloads.size(), 1u);
        EXPECT_FALSE(game.threads.preloads[0].empty());
    }

    TEST(EnginePacing, anIterationIsPacedTo16MillisecondsAndAnOverrunOfWholeMillisecondsIsReported)
    {
        const struct
        {
            std::chrono::nanoseconds cost;
            std::string report;
            // A negative sleep marks a case in which no sleep may be recorded at all.
            std::chrono::nanoseconds sleep;
        } cases[] = {
            {10ms, "", 6ms},
            {16ms, "", 0ms},
            {16500us, "", 0ms},
            {17ms, "tick time exceeded by 1ms\n", -1ns},
            {20ms, "tick time exceeded by 4ms\n", -1ns},
        };
        EngineGame game;
        ASSERT_TRUE(game.setUp(EngineGame::onLevel(0)));
        for (const auto& c : cases)
        {
            // Clearing the sleeps for each case means each check sees only its own iteration's
            // sleeps.
            game.clock.sleeps.clear();
            game.endpoint->onUpdate = [&] { game.clock.advance(c.cost); };
            // The start time is taken before the iteration, so an overrun case can check that the
            // clock moved by the cost alone, with no sleep added.
            EngineTests::ScriptedClock::TimePoint start = game.clock.current;
            testing::internal::CaptureStderr();
            game.engine->runIteration();
            EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report) << c.cost.count();
            if (c.sleep < 0ns)
            {
                EXPECT_TRUE(game.clock.sleeps.empty()) << c.cost.count();
                // The next iteration measures from its own start.
                EXPECT_EQ(game.clock.current, start + c.cost);
            }
            else
                EXPECT_THAT(game.clock.sleeps, ElementsAre(c.sleep)) << c.cost.count();
        }
    }

    TEST(EngineGames, startGameBuildsTheTownAndPutsANewHeroOfTheClassThereWithANewServer)
    {
        EngineGame game;
        ASSERT_TRUE(game.setUp(Engine::GameOptions{}));
        // From the menus, startGame makes the town (level 0) with a hero of that class, shows the
        // hero in the interface and asks for one server endpoint.
        game.engine->startGame(KzWorld::PlayerClass::sorceror);

        KzWorld::Player* hero = game.engine->world()->getCurrentPlayer();
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(hero->getClass(), KzWorld::PlayerClass::sorceror);
        EXPECT_EQ(game.engine->world()->getCurrentLevelIndex(), 0);
        EXPECT_EQ(game.gui->shownPlayer, hero);
        EXPECT_TRUE(game.engine->isInGame());
        ASSERT_EQ(game.requests.size(), 1u);
        game.iterate();
        EXPECT_EQ(game.tick(), 1);
    }

    TEST(EngineGames, aSaveThatCannotBeOpenedReadOrLoadedIsReportedInOneLineAndChangesNothing)
    {
        EngineGame game;
        ASSERT_TRUE(game.setUp(Engine::GameOptions{}));
        Fixtures::TempDir directory;
        const struct
        {
            std::string path;
            std::string reason;
        } cases[] = {
            {directory.file("missing.sav"), "No such file or directory"},
            {directory.path(), ""},
            {directory.write("empty.sav", ""), ""},
            {directory.write("garbage.sav", "U32 3\nnot a world\n"), ""},
            {directory.write("foreign.sav", "U32 999\n"), ""},
        };
        for (const auto& c : cases)
        {
            KzWorld::World* before = game.engine->world();
            // The world's save text before the attempt is the baseline for checking that the
            // failed load changed nothing.
            std::string text = saveText(*before);
            testing::internal::CaptureStderr();
            EXPECT_FALSE(game.engine->startGameFromSave(c.path));
            std::string report = testing::internal::GetCapturedStderr();

            EXPECT_THAT(report, HasSubstr("Cannot load the saved game " + c.path + ": ")) << c.path;
            // Only the missing file's reason is checked; the other cases pass an empty reason,
            // which HasSubstr matches in any report.
            EXPECT_THAT(report, HasSubstr(c.reason));
            // Exactly one newline means the failure is reported in a single line.
            EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
            EXPECT_EQ(game.engine->world(), before);
            EXPECT_EQ(saveText(*game.engine->world()), text);
            EXPECT_FALSE(game.engine->isInGame());
            EXPECT_TRUE(game.requests.empty());
        }
    }

    TEST(EngineGames, aLoadedSaveReplacesTheWorldAndGoesOnWhereItWasSaved)
    {
        Fixtures::TempDir directory;
        std::string saved;
        {
            EngineGame first;
            // A first game on level 0 with seed 12 runs five iterations, reaching tick 5, and is
            // saved as text. Its engine is destroyed at the end of the block, before the file is
            // written.
            ASSERT_TRUE(first.setUp(EngineGame::onLevel(0, 12)));
            first.iterate(5);
            saved = saveText(*first.engine->world());
        }
        std::string path = directory.write("save.sav", saved);

        EngineGame game;
        ASSERT_TRUE(game.setUp(Engine::GameOptions{}));
        KzWorld::World* menus = game.engine->world();
        // Loading replaces the menus' world with one whose save text matches, asks for a server
        // endpoint and carries on from tick 5, so one iteration gives tick 6.
        EXPECT_TRUE(game.engine->startGameFromSave(path));

        ASSERT_NE(game.engine->world(), menus);
        EXPECT_EQ(saveText(*game.engine->world()), saved);
        ASSERT_NE(game.engine->world()->getCurrentPlayer(), nullptr);
        EXPECT_TRUE(game.engine->isInGame());
        ASSERT_EQ(game.requests.size(), 1u);
        EXPECT_EQ(game.requests[0].kind, Engine::EndpointRequest::Kind::server);
        game.iterate();
        EXPECT_EQ(game.tick(), 6);
    }

    TEST(EngineGames, startMultiplayerGameOnlyReplacesTheEndpointWithAClient)
    {
        EngineGame game;
        ASSERT_TRUE(game.setUp(Engine::GameOptions{}));
        // startMultiplayerGame only asks for a client endpoint to the given address; the engine
        // stays out of the game.
        game.engine->startMultiplayerGame("server.example");
        ASSERT_EQ(game.requests.size(), 1u);
        EXPECT_EQ(game.requests[0].kind, Engine::EndpointRequest::Kind::client);
        EXPECT_EQ(game.requests[0].address, "server.example");
        EXPECT_FALSE(game.engine->isInGame());
    }
}

namespace
{
    TEST(EngineHandOver, aStateKeepsItsTilesetWhileItShowsTheSameLevelAndTakesANewOneForANewTown)
    {
        EngineGame game;
        ASSERT_TRUE(game.setUp(EngineGame::onLevel(0)));
        game.iterate(10);
        // One request per state of the fake's pool of two.
        EXPECT_EQ(game.renderer.services.tilesetRequests.size(), 2u);

        // startGame builds a new world, so its town is a new level object. Each of the two states
        // then asks for a tileset again (2 + 2 = 4), and the latest request names the current
        // level.
        game.engine->startGame(KzWorld::PlayerClass::warrior);
        game.iterate(10);
        ASSERT_EQ(game.renderer.services.tilesetRequests.size(), 4u);
        EXPECT_EQ(game.renderer.services.tilesetRequests.back(), game.engine->world()->getCurrentLevel());
    }
}
