/*
 * Runs the engine across two threads. run, on the main thread, reads the display and executable
 * settings, opens the renderer, makes the input manager, starts the game thread and lends the main
 * thread to the thread manager until the game thread is joined. The game thread builds the tables,
 * factories, world, input handler, endpoint and interface, then repeats runIteration: deliver
 * input, simulate every tick whose inputs the endpoint holds, update the interface, hand a render
 * state to the renderer and sleep out the 16 ms. The game-start entry points reset the old
 * endpoint before making a new one, and mLevelGeneration, bumped on each new world or town, tells
 * handOverRenderState when a state's cached tileset must be copied again.
 */
#include <apps/ombrevel/engine/enginemainimpl.h>

#include <apps/ombrevel/engine/engineinputmanager.h>
#include <apps/ombrevel/engine/localinputhandler.h>
#include <apps/ombrevel/engine/threadmanagerimpl.h>
#include <apps/ombrevel/kzlevelgen/generate.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzrender/rendererimpl.h>
#include <apps/ombrevel/kzrender/renderstate.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/guiservices.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerfactory.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <components/input/inputmanager.h>
#include <components/random/dummyrng.h>
#include <components/render/leveldrawing.h>
#include <components/render/render.h>
#include <components/serial/loader.h>
#include <components/serial/textstream.h>

#include <imgui.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace Engine
{
    namespace
    {
        /// The monotonic clock: setting the system's clock does not stall or
        /// hurry the game. Stateless; any thread.
        class SteadyLoopClock final : public LoopClock
        {
        public:
            TimePoint now() override { return std::chrono::steady_clock::now(); }
            void sleepUntil(TimePoint deadline) override
            {
                // sleep_for may wake before the duration has passed, so the loop measures again
                // and sleeps for what remains; a deadline already passed returns at once without
                // sleeping.
                for (TimePoint current = now(); current < deadline; current = now())
                    std::this_thread::sleep_for(deadline - current);
            }
        };

        /// The whole file, or the reason it could not be read.
        bool readWholeFile(const std::string& path, std::string& contents, std::string& failure)
        {
            // Binary mode keeps the bytes exactly as stored, with no newline translation.
            std::ifstream file(path, std::ios::binary);
            if (!file)
            {
                failure = std::generic_category().message(errno);
                return false;
            }
            std::ostringstream text;
            // An empty file copies nothing, which sets failbit on text rather than on file, so it
            // still counts as read, with empty contents.
            text << file.rdbuf();
            if (file.bad())
            {
                failure = "read error";
                return false;
            }
            // Moving out of the ostringstream hands over its buffer instead of copying the whole
            // save.
            contents = std::move(text).str();
            return true;
        }
    }

    LoopClock& steadyLoopClock()
    {
        // One instance for the whole program, made on the first call; it holds no state.
        static SteadyLoopClock clock;
        return clock;
    }

    // Default hooks: the real interface and endpoint factories and the steady clock.
    EngineMainImpl::EngineMainImpl() : EngineMainImpl(Hooks{}) {}

    EngineMainImpl::EngineMainImpl(Hooks hooks) : mHooks(std::move(hooks)) {}

    EngineMainImpl::~EngineMainImpl() = default;

    int EngineMainImpl::run(const GameOptions& options)
    {
        // Settings that cannot be loaded end the program before any window opens, with status 0.
        if (!mSettings.loadUserSettings())
            return 0;
        // A size that is no number, negative or beyond any screen falls back to
        // the shipped one, and without that to the usual 1280 x 960.
        const auto width = mSettings.getChecked<uint16_t>("Display", "resolutionWidth", 1280);
        const auto height = mSettings.getChecked<uint16_t>("Display", "resolutionHeight", 960);
        const bool fullscreen = mSettings.get<bool>("Display", "fullscreen", false);
        // An unset or empty PathEXE means Diablo.exe.
        std::string exePath = mSettings.get<std::string>("Game", "PathEXE", "");
        if (exePath.empty())
            exePath = "Diablo.exe";

        // Made before the renderer and reset after it, so the renderer is always destroyed first.
        auto threads = std::make_unique<ThreadManagerImpl>();
        std::unique_ptr<KzRender::RendererImpl> renderer;
        try
        {
            // A window that cannot be opened surfaces here as runtime_error and ends the program
            // with status 1.
            renderer = std::make_unique<KzRender::RendererImpl>(int32_t(width), int32_t(height), fullscreen);
        }
        catch (const std::runtime_error& error)
        {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }

        // Made on the main thread before the game thread exists, because the main thread polls the
        // devices.
        useInputManager(std::make_shared<EngineInputManager>(renderer->getGuiContext()));
        Input::InputManager::get()->setWindowResizedCallback([](int32_t newWidth, int32_t newHeight)
                                                             { Render::resize(size_t(newWidth), size_t(newHeight)); });

        // options and exePath are captured by reference; both outlive the thread because it is
        // joined before run returns.
        std::thread gameThread([&] { runGameLoop(options, exePath); });
        // The main thread's frame loop; the game thread stops the renderer when its loop ends,
        // including when set-up fails.
        threads->run(*renderer);
        gameThread.join();
        renderer.reset();
        threads.reset();
        // Read only after the join, so every write by the game thread is visible.
        return mExitStatus;
    }

    void EngineMainImpl::useInputManager(std::shared_ptr<EngineInputManager> inputManager)
    {
        mInputManager = std::move(inputManager);
        // Registered before the input handler and the interface, which setUpGameLoop registers
        // later.
        mInputManager->registerKeyboardObserver(this);
    }

    void EngineMainImpl::runGameLoop(const GameOptions& options, const std::string& exePath)
    {
        // When set-up fails the loop never runs, but the renderer is still stopped below so that
        // run can return.
        if (setUpGameLoop(options, exePath))
        {
            while (!mDone)
                runIteration();
        }
        KzRender::Renderer* renderer = KzRender::Renderer::get();
        renderer->stop();
        renderer->waitUntilDone();
    }

    bool EngineMainImpl::setUpGameLoop(const GameOptions& options, const std::string& exePath)
    {
        mExe = std::make_unique<DiabloExe::DiabloExe>(exePath);
        // Tables that do not load end the game thread with the exit status still 0.
        if (!mExe->isLoaded())
            return false;
        // New heroes always get the same starting equipment.
        mItemFactory = std::make_unique<KzWorld::ItemFactory>(*mExe, Random::DummyRng::instance);
        mPlayerFactory = std::make_unique<KzWorld::PlayerFactory>(*mExe, *mItemFactory);
        KzRender::Renderer::get()->loadFonts(*mExe);

        // Seed 42 stays 42; seed 0 takes the current time, so two runs in different seconds build
        // different worlds.
        const uint32_t seed = options.seed != 0 ? options.seed : uint32_t(std::time(nullptr));
        mWorld = std::make_unique<KzWorld::World>(*mExe, seed, KzLevelGen::generate);

        mLocalInputHandler = std::make_unique<LocalInputHandler>(*this);
        // Without an input manager the handler still exists, but no device event reaches it.
        if (mInputManager)
        {
            mInputManager->registerMouseObserver(mLocalInputHandler.get());
            mInputManager->registerKeyboardObserver(mLocalInputHandler.get());
        }

        // -1 means the start menus. A connect address wins over a level: with both given, no level
        // is built and no hero is made.
        int32_t level = -1;
        std::unique_ptr<KzWorld::Player> hero;
        if (!options.connect.empty())
            mMultiplayer = mHooks.makeEndpoint(*this, EndpointRequest{EndpointRequest::Kind::client, options.connect});
        else
        {
            level = options.level;
            if (level != -1)
            {
                // fail() has already set status 1; the loop does not run.
                if (!generateLevels())
                    return false;
                mInGame = true;
                // A default request, the same one startGame and startGameFromSave make.
                mMultiplayer = mHooks.makeEndpoint(*this, EndpointRequest{});
                hero = mPlayerFactory->create(*mWorld, options.playerClass);
                hero->mInvuln = options.invuln;
            }
        }

        // Made after the endpoint so that connectingScreen can be shown, and before the hero so
        // that setupNewPlayer can hand the player to it.
        GuiManagerParts gui = mHooks.makeGuiManager(*this);
        mGuiManager = std::move(gui.manager);
        if (mInputManager)
        {
            if (gui.keyboardObserver)
                mInputManager->registerKeyboardObserver(gui.keyboardObserver);
            mInputManager->setGuiManager(mGuiManager.get());
        }

        // mMultiplayer is null when only the menus start; a client endpoint gets the connecting
        // screen.
        if (mMultiplayer && !mMultiplayer->isServer())
            mGuiManager->connectingScreen();
        if (hero)
            placeHero(std::move(hero), level);
        return true;
    }

    void EngineMainImpl::runIteration()
    {
        // Taken before any work, so pace counts the whole iteration toward the 16 ms.
        const LoopClock::TimePoint start = mHooks.clock->now();

        if (mInputManager)
            mInputManager->update(mPaused);
        mLocalInputHandler->update();
        // The endpoint updates before simulate, so inputs that arrive this tick can be simulated
        // in it.
        if (mMultiplayer)
            mMultiplayer->update();

        simulate();

        mGuiManager->update(mInGame, mPaused, mLocalInputHandler->getHoverStatus());
        if (mMultiplayer && mMultiplayer->isMultiplayer())
            mMultiplayer->doMultiplayerGui();
        // The frame the input began is ended every tick, drawn or not.
        const bool withGui = KzRender::Renderer::get()->getGuiContext() != nullptr;
        if (withGui)
            ImGui::Render();

        // After ImGui::Render, so that the draw data copied into the state is complete.
        handOverRenderState(withGui);
        pace(start);
    }

    void EngineMainImpl::simulate()
    {
        // Nothing runs outside a game or without an endpoint. A single-player pause stops the
        // world, but a multiplayer game keeps simulating while paused.
        if (!mInGame || !mMultiplayer || (mPaused && !mMultiplayer->isMultiplayer()))
            return;
        // A client that is behind runs every tick whose list has arrived.
        while (mWorld)
        {
            const int64_t tick = mWorld->getCurrentTick();
            std::optional<std::vector<KzWorld::PlayerInput>> inputs = mMultiplayer->getAndClearInputs(tick);
            // The loop ends at the first tick whose input list has not arrived yet.
            if (!inputs)
                break;
            // Checked before the world advances that tick.
            mMultiplayer->verify(tick);
            mWorld->update(mNoclip, *inputs);

            const int32_t levelIndex = mWorld->getCurrentLevelIndex();
            // Music changes only when the level index changes; a negative index is remembered but
            // plays nothing.
            if (levelIndex != mLastLevelIndex)
            {
                if (levelIndex >= 0)
                    KzWorld::World::playLevelMusic(size_t(levelIndex));
                mLastLevelIndex = levelIndex;
            }
        }
    }

    void EngineMainImpl::handOverRenderState(bool withGui)
    {
        KzRender::Renderer& renderer = *KzRender::Renderer::get();
        KzRender::RenderState* state = renderer.getFreeState();
        // With no free state nothing is drawn from this tick, but sprite preloading below still
        // runs.
        if (state)
        {
            // Cleared so that a reused state never keeps a level from an earlier tick when no hero
            // is shown.
            state->level = nullptr;
            KzWorld::Player* hero = mWorld ? mWorld->getCurrentPlayer() : nullptr;
            if (hero)
            {
                state->playerPosition = hero->mMoveHandler.getCurrentPosition();
                const KzWorld::GameLevel* level = mWorld->getCurrentLevel();
                if (level)
                {
                    // Keyed by state pointer, starting at {nullptr, 0}. Suppose state A drew level
                    // L in generation 2: drawing L again in generation 2 keeps the tileset, while
                    // after a new town (generation 3) it is copied again, even at the same
                    // address.
                    TilesetOwner& owner = mStateTilesets[state];
                    if (!(owner == TilesetOwner{level, mLevelGeneration}))
                    {
                        state->tileset = renderer.getTileset(*level);
                        owner = TilesetOwner{level, mLevelGeneration};
                    }
                    // The level's pillars are copied anew every time, unlike the tileset.
                    Render::snapshotLevel(level->getLevelMap(), state->levelPillars);
                }
                state->level = level;
                mWorld->fillRenderState(state, mLocalInputHandler->getHoverStatus());
            }
            state->cursorPath = KzGui::cursorPath;
            state->cursorFrame = 0;
            state->cursorCentered = false;
            // While paused the cursor shows frame 0 and is not centred, whatever the hero holds.
            if (hero && !mPaused)
            {
                const KzWorld::Item& held = hero->mInventory.getCursorHeld();
                state->cursorFrame = uint32_t(held.getGraphicValue());
                // Centred only while an item is held.
                state->cursorCentered = !held.isEmpty();
            }
            if (withGui)
                state->guiData.fill(ImGui::GetDrawData());
        }

        // Queued before the state, so that the main thread loads these sprites
        // before it first draws the state.
        if (renderer.getAndClearSpritesNeedingPreloading(mSpritesToPreload))
            ThreadManager::get()->sendSpritesForPreload(mSpritesToPreload);
        // Published only after its sprites have been queued above.
        if (state)
            renderer.setCurrentState(state);
    }

    void EngineMainImpl::pace(LoopClock::TimePoint start)
    {
        // Measured from the start of the iteration, so a tick whose work took 10 ms sleeps about 6
        // ms.
        const LoopClock::TimePoint deadline = start + tickDuration;
        // Truncated toward zero: an overrun of less than a whole millisecond is
        // not reported, and the sleep then returns at once.
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - mHooks.clock->now());
        // 17.4 ms after start gives -1.4 ms, truncated to -1, which is reported as 1 ms; 16.6 ms
        // gives 0 and the sleep returns at once.
        if (remaining.count() < 0)
            std::fprintf(stderr, "tick time exceeded by %lldms\n", static_cast<long long>(-remaining.count()));
        else
            mHooks.clock->sleepUntil(deadline);
    }

    void EngineMainImpl::notify(KeyboardInputAction action)
    {
        // While pause is blocked every action is ignored, Quit included.
        if (mGuiManager && mGuiManager->isPauseBlocked())
            return;
        if (action == KeyboardInputAction::Pause)
        {
            // Pause closes open panels first, then the top modal dialog, and only toggles the
            // pause when neither is shown.
            if (mGuiManager && mGuiManager->anyPanelIsOpen())
                mGuiManager->closeAllPanels();
            else if (mGuiManager && mGuiManager->isModalDlgShown())
                mGuiManager->popModalDlg();
            else
                mPaused = !mPaused;
            return;
        }
        // While paused, Quit and Noclip are ignored; only Pause gets through.
        if (mPaused)
            return;
        if (action == KeyboardInputAction::Quit)
            mDone = true;
        else if (action == KeyboardInputAction::Noclip)
            mNoclip = !mNoclip;
    }

    void EngineMainImpl::startGame(KzWorld::PlayerClass playerClass)
    {
        // On failure the old endpoint stays, and fail() has already ended the program.
        if (!generateLevels())
            return;
        mInGame = true;
        // The old endpoint goes first: a new server listens where it did.
        mMultiplayer.reset();
        mMultiplayer = mHooks.makeEndpoint(*this, EndpointRequest{});
        // 0 is the town.
        placeHero(mPlayerFactory->create(*mWorld, playerClass), 0);
    }

    bool EngineMainImpl::startGameFromSave(const std::string& path)
    {
        std::string contents;
        std::string failure;
        if (!readWholeFile(path, contents, failure))
        {
            std::fprintf(stderr, "Cannot load the saved game %s: %s\n", path.c_str(), failure.c_str());
            // An unreadable file leaves the current world, game state and endpoint as they were.
            return false;
        }
        try
        {
            // Loaded beside the current world, which stays as it is unless the
            // whole save loads.
            Serial::TextReadStream stream(std::move(contents));
            KzSaveGame::GameLoader loader(stream);
            // replaceWorld runs only if the whole load returned without throwing.
            replaceWorld(mWorld->loadReplacement(loader));
        }
        catch (const Serial::LoadError& error)
        {
            std::fprintf(stderr, "Cannot load the saved game %s: %s\n", path.c_str(), error.what());
            return false;
        }
        // A loaded world has no current player yet; the first loaded player becomes it.
        mWorld->setFirstPlayerAsCurrent();
        mInGame = true;
        mMultiplayer.reset();
        mMultiplayer = mHooks.makeEndpoint(*this, EndpointRequest{});
        return true;
    }

    void EngineMainImpl::startMultiplayerGame(const std::string& address)
    {
        mMultiplayer.reset();
        // mInGame is not changed here.
        mMultiplayer = mHooks.makeEndpoint(*this, EndpointRequest{EndpointRequest::Kind::client, address});
    }

    void EngineMainImpl::setupNewPlayer(KzWorld::Player* player)
    {
        mWorld->addCurrentPlayer(player);
        // Before the interface exists, only the world learns of the player.
        if (mGuiManager)
            mGuiManager->setPlayer(player);
    }

    std::vector<KzWorld::PlayerInput> EngineMainImpl::takeLocalInputs()
    {
        return mLocalInputHandler->getAndClearInputs();
    }

    void EngineMainImpl::addLocalInput(const KzWorld::PlayerInput& input)
    {
        mLocalInputHandler->addInput(input);
    }

    void EngineMainImpl::replaceWorld(std::unique_ptr<KzWorld::World> world)
    {
        // The unplaced hero goes before the world it was made for.
        mUnplacedHero.reset();
        mWorld = std::move(world);
        // A new world means new levels, so every cached tileset is copied again.
        mLevelGeneration++;
    }

    bool EngineMainImpl::generateLevels()
    {
        // The old levels go, and the new town may take the old one's place.
        mLevelGeneration++;
        try
        {
            // Town files that are damaged throw TownDataError, which is reported and ends the
            // program.
            mWorld->generateLevels();
            return true;
        }
        catch (const KzWorld::TownDataError& error)
        {
            std::fprintf(stderr, "%s\n", error.what());
            fail();
            return false;
        }
    }

    void EngineMainImpl::placeHero(std::unique_ptr<KzWorld::Player> hero, int32_t level)
    {
        setupNewPlayer(hero.get());
        // setLevel decides whether the hero reaches a level; a hero with a level is handed over,
        // one without stays owned by the engine.
        mWorld->setLevel(level);
        if (hero->getLevel())
        {
            // The level owns its actors from their teleport on.
            [[maybe_unused]] KzWorld::Player* ownedByLevel = hero.release();
        }
        else
            mUnplacedHero = std::move(hero);
    }

    void EngineMainImpl::fail()
    {
        // Atomic, because the main thread reads it after the join.
        mExitStatus = 1;
        mDone = true;
    }
}
