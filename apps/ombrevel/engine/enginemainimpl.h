#pragma once

#include <apps/ombrevel/engine/enginehooks.h>
#include <apps/ombrevel/engine/inputobserverinterface.h>
#include <apps/ombrevel/engine/net/endpointhost.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/playerclass.h>
#include <components/settings/settings.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace KzRender
{
    struct RenderState;
}

namespace KzWorld
{
    class GameLevel;
    class ItemFactory;
}

namespace Engine
{
    /// What the command line asks of a game (see parseOptions); a plain value.
    struct GameOptions
    {
        /// -1: the start menus; 0 (town) to 16: a single-player game on that level.
        int32_t level = -1;
        /// The hero of a game started with a level.
        KzWorld::PlayerClass playerClass = KzWorld::PlayerClass::warrior;
        /// That hero takes no damage.
        bool invuln = false;
        /// Not empty: join the server at this address instead.
        std::string connect;
        /// Seed of the world's generators; 0 takes the current time in seconds.
        uint32_t seed = 0;
    };

    /// The game loop's time: a monotonic clock and a sleep until a point of it.
    /// Tests replace it to script how long each tick takes. Game thread only.
    class LoopClock
    {
    public:
        using TimePoint = std::chrono::steady_clock::time_point;

        virtual ~LoopClock() = default;
        virtual TimePoint now() = 0;
        /// Returns once now() has reached `deadline`.
        virtual void sleepUntil(TimePoint deadline) = 0;
    };

    /// The steady clock, sleeping through interruptions until the deadline.
    LoopClock& steadyLoopClock();

    /// The engine: owns the world, the local input handler, the multiplayer
    /// endpoint, the interface, the executable's tables and the player factory,
    /// shares the input manager, and runs the program's two threads. run, on
    /// the main thread, opens the window, starts the game thread (runGameLoop:
    /// set-up, then one iteration every 16 ms, each one tick of input,
    /// simulation, interface and hand-off of a render state) and serves as the
    /// main thread's frame loop until the game thread has stopped.
    ///
    /// Made and destroyed on the main thread; between the start of the game
    /// thread and its join only the game thread touches the world, endpoint,
    /// interface, input handler, tables, player factory and flags. Everything
    /// the world or the interface calls is game-thread only.
    class EngineMainImpl final : public EngineMain, public EndpointHost, public KeyboardInputObserverInterface
    {
    public:
        /// One iteration lasts this long at least.
        static constexpr std::chrono::milliseconds tickDuration{16};

        /// Where the engine gets what tests replace.
        struct Hooks
        {
            std::function<GuiManagerParts(EngineMain&)> makeGuiManager = Engine::makeGuiManager;
            std::function<std::unique_ptr<MultiplayerInterface>(EngineMainImpl&, const EndpointRequest&)> makeEndpoint =
                Engine::makeEndpoint;
            /// Not owned; must outlive the engine.
            LoopClock* clock = &steadyLoopClock();
        };

        /// Over the user settings of the resources directory; nothing is read yet.
        EngineMainImpl();
        explicit EngineMainImpl(Hooks hooks);
        ~EngineMainImpl() override;

        /// Main thread: the whole game. Returns after both threads have finished:
        /// 0 after a game (and when the user settings cannot be loaded, or the
        /// executable's tables), 1 when the game window cannot be opened or the
        /// town cannot be built.
        int run(const GameOptions& options);

        // Game thread.
        /// Set-up and the loop until done; stops the renderer at the end.
        void runGameLoop(const GameOptions& options, const std::string& exePath);
        /// Set-up before the first iteration, on the renderer and thread
        /// manager that exist. False when the loop must not run (the tables did
        /// not load, the town could not be built).
        bool setUpGameLoop(const GameOptions& options, const std::string& exePath);
        /// One tick of the loop, paced to 16 ms.
        void runIteration();
        bool isDone() const { return mDone; }
        /// 0, or 1 once the game thread met a fault that ends the program.
        int exitStatus() const { return mExitStatus; }
        /// The input manager run makes, for a caller that drives the game thread
        /// without run; registers the engine as its first keyboard observer.
        void useInputManager(std::shared_ptr<EngineInputManager> inputManager);
        /// The noclip flag passed to every world update.
        bool isNoclip() const { return mNoclip; }

        // EngineMain
        const DiabloExe::DiabloExe* exe() const override { return mExe.get(); }
        KzWorld::World* world() override { return mWorld.get(); }
        LocalInputHandler* localInputHandler() override { return mLocalInputHandler.get(); }
        MultiplayerInterface* multiplayer() override { return mMultiplayer.get(); }
        KzWorld::PlayerFactory* playerFactory() override { return mPlayerFactory.get(); }
        KzGui::GuiManager* guiManager() override { return mGuiManager.get(); }
        Settings::Settings& settings() override { return mSettings; }
        EngineInputManager* inputManager() override { return mInputManager.get(); }
        bool isPaused() const override { return mPaused; }
        bool isInGame() const override { return mInGame; }
        void setInGame(bool inGame) override { mInGame = inGame; }
        void startGame(KzWorld::PlayerClass playerClass) override;
        bool startGameFromSave(const std::string& path) override;
        void startMultiplayerGame(const std::string& address) override;
        void closeMultiplayer() override { mMultiplayer.reset(); }
        void setupNewPlayer(KzWorld::Player* player) override;
        void stop() override { mDone = true; }
        void togglePause() override { mPaused = !mPaused; }
        void toggleNoclip() override { mNoclip = !mNoclip; }

        // EndpointHost (world, isInGame and setInGame above)
        /// Makes `world` the engine's world; the one held before is deleted.
        void replaceWorld(std::unique_ptr<KzWorld::World> world) override;
        std::vector<KzWorld::PlayerInput> takeLocalInputs() override;
        void addLocalInput(const KzWorld::PlayerInput& input) override;

        // KeyboardInputObserverInterface
        void notify(KeyboardInputAction action) override;

    private:
        /// Builds the town; a town whose files are damaged is reported in one
        /// line naming the file and ends the program with status 1 after this
        /// tick. False then.
        bool generateLevels();
        /// Makes the new hero the current player and puts it on the level.
        void placeHero(std::unique_ptr<KzWorld::Player> hero, int32_t level);
        /// Ends the program with status 1 once this tick is over.
        void fail();
        void simulate();
        /// `withGui`: the GUI frame of this tick has been rendered.
        void handOverRenderState(bool withGui);
        void pace(LoopClock::TimePoint start);

        Hooks mHooks;

        // Made on the game thread, destroyed on the main thread after the join;
        // the world before the tables it reads.
        std::unique_ptr<DiabloExe::DiabloExe> mExe;
        std::unique_ptr<KzWorld::ItemFactory> mItemFactory;
        std::unique_ptr<KzWorld::PlayerFactory> mPlayerFactory;
        std::shared_ptr<EngineInputManager> mInputManager;
        std::unique_ptr<KzWorld::World> mWorld;
        /// A new hero that no level took (its level could not be made); it
        /// leaves the world before the world goes.
        std::unique_ptr<KzWorld::Player> mUnplacedHero;
        std::unique_ptr<LocalInputHandler> mLocalInputHandler;
        std::unique_ptr<MultiplayerInterface> mMultiplayer;
        std::unique_ptr<KzGui::GuiManager> mGuiManager;

        bool mDone = false;
        bool mPaused = false;
        bool mNoclip = false;
        bool mInGame = false;
        /// Written by the game thread, read by the main thread after the join.
        std::atomic<int> mExitStatus{0};
        /// The level whose music plays; -1 before the first.
        int32_t mLastLevelIndex = -1;
        /// Reused every tick for the sprites newly registered.
        std::vector<uint32_t> mSpritesToPreload;
        /// Counts the worlds and towns made: a level of one generation is never
        /// freed while that generation lasts, so (level, generation) names it.
        uint64_t mLevelGeneration = 0;
        /// The level whose tileset each render state holds, so that a state
        /// drawing the same level again keeps it rather than copying it anew.
        struct TilesetOwner
        {
            const KzWorld::GameLevel* level = nullptr;
            uint64_t generation = 0;
            bool operator==(const TilesetOwner&) const = default;
        };
        std::map<const KzRender::RenderState*, TilesetOwner> mStateTilesets;

        Settings::Settings mSettings;
    };
}
