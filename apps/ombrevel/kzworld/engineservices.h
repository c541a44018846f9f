#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <apps/ombrevel/kzworld/playerinput.h>

namespace DiabloExe
{
    class DiabloExe;
}

namespace KzGui
{
    class GuiManager;
}

namespace KzRender
{
    struct RenderState;
}

namespace KzWorld
{
    class Player;
    class PlayerFactory;
    class World;
    enum class PlayerClass : int32_t;
}

namespace Settings
{
    class Settings;
}

// The engine's services as the world and the interface see them: small
// interfaces that the program's engine implements and tests replace, so that
// the world compiles and runs without a window, a sound device or a network.

namespace Engine
{
    class EngineInputManager;
    class LocalInputHandler;

    /// The one multiplayer endpoint, a server or a client. The world advances
    /// only by the lists it hands out, one per tick, and every peer runs the
    /// same lists, so every world stays the same. The lists hold the join and
    /// leave inputs the server made itself and a peer's input only when it is
    /// for that peer's own player. Owned by the engine; game thread only.
    class MultiplayerInterface
    {
    public:
        virtual ~MultiplayerInterface() = default;

        /// The list of `tick`, moved out; no value while that list is not complete.
        virtual std::optional<std::vector<KzWorld::PlayerInput>> getAndClearInputs(int64_t tick) = 0;
        /// One pass of network work; once per game-loop iteration.
        virtual void update() = 0;
        /// Called before the world simulates `tick`; checks it against the server
        /// where a test enabled verification, else does nothing.
        virtual void verify(int64_t tick) = 0;
        virtual bool isServer() const = 0;
        /// Whether other peers take part: the game then runs on while paused, and
        /// the server shows its statistics.
        virtual bool isMultiplayer() const = 0;
        /// Whether the peer already has a player. A peer the endpoint no longer
        /// knows counts as not registered, on every peer alike. Changes nothing.
        virtual bool isPlayerRegistered(uint32_t peerId) const = 0;
        /// Records that the peer now has `player`; a peer the endpoint no longer
        /// knows changes nothing in any world's state.
        virtual void registerNewPlayer(KzWorld::Player* player, uint32_t peerId) = 0;
        /// Draws the endpoint's own window into the current GUI frame, if it has
        /// one. The program makes the GUI context; this header stays free of it.
        virtual void doMultiplayerGui() {}
        /// A client whose connection ended before its game began.
        virtual bool hasConnectionFailed() const { return false; }
        /// A client whose server went after its game began.
        virtual bool hasConnectionBeenLost() const { return false; }
    };

    /// The engine as the world and the interface reach it: the executable
    /// tables, the current world, the multiplayer endpoint, the player factory,
    /// the interface and input, the game's flags and the operations of the
    /// menus. The one instance registers itself for its lifetime (get() is null
    /// otherwise); the program's engine derives from this, as do test
    /// stand-ins. Game thread only.
    class EngineMain
    {
    public:
        static EngineMain* get() { return singletonInstance; }

        /// The tables the game thread loaded when its loop started; null before.
        virtual const DiabloExe::DiabloExe* exe() const = 0;
        /// The world being played or waited for; null before the game thread made
        /// one. A load replaces the whole world, so nobody keeps this pointer
        /// across ticks: ask again.
        virtual KzWorld::World* world() = 0;
        /// The local player's commands waiting for the endpoint; null before the
        /// game thread made it.
        virtual LocalInputHandler* localInputHandler() = 0;
        virtual MultiplayerInterface* multiplayer() = 0;
        /// Makes the player of a joining peer.
        virtual KzWorld::PlayerFactory* playerFactory() = 0;
        virtual KzGui::GuiManager* guiManager() = 0;
        /// The user settings, read and written by the menus.
        virtual Settings::Settings& settings() = 0;
        /// Hotkeys and observers; null before the window exists.
        virtual EngineInputManager* inputManager() = 0;

        virtual bool isPaused() const = 0;
        /// Whether a game is in progress (a world with a current player is being
        /// simulated) rather than the menus or the connecting screen being shown.
        virtual bool isInGame() const = 0;
        virtual void setInGame(bool inGame) = 0;

        /// A new single-player game with a new hero of the class, in the town.
        virtual void startGame(KzWorld::PlayerClass playerClass) = 0;
        /// A game loaded from the save file; whether it loaded. A file that
        /// cannot be opened, read or loaded is reported in one line on standard
        /// error and changes nothing.
        virtual bool startGameFromSave(const std::string& path) = 0;
        /// Joins the server at the address; the game begins when its world arrives.
        virtual void startMultiplayerGame(const std::string& address) = 0;
        /// Destroys the multiplayer endpoint; the engine then holds none.
        virtual void closeMultiplayer() = 0;
        /// Makes the player the world's current player and the interface's.
        virtual void setupNewPlayer(KzWorld::Player* player) = 0;
        /// Ends the game loop after the current tick.
        virtual void stop() = 0;
        virtual void togglePause() = 0;
        virtual void toggleNoclip() = 0;

        EngineMain(const EngineMain&) = delete;
        EngineMain& operator=(const EngineMain&) = delete;

    protected:
        EngineMain();
        virtual ~EngineMain();

    private:
        static EngineMain* singletonInstance;
    };

    /// The sound and music requests of the world and the interface, the
    /// renderer's render states and the sprites to load before a state is
    /// drawn, which the program queues for the main thread. The one instance
    /// registers itself for its lifetime and lives for the whole run; the
    /// program's thread manager derives from this. Called on the game thread,
    /// which is the queue's only producer; the world never learns whether a
    /// sound played.
    class ThreadManager
    {
    public:
        static ThreadManager* get() { return singletonInstance; }

        /// Plays the archive's music file, looping until other music replaces it.
        virtual void playMusic(const std::string& path) = 0;
        /// Plays the sound file once; an empty path is reported and plays nothing.
        virtual void playSound(const std::string& path) = 0;
        /// Silences every sound effect; music goes on.
        virtual void stopSound() = 0;
        /// Whether a sound was asked for since the last stopSound, audible or not.
        virtual bool isPlayingSound() const = 0;
        /// Queues a filled render state of the renderer's pool; the main thread
        /// draws it from the frame it arrives in and frees the state it replaces.
        virtual void sendRenderState(KzRender::RenderState* state) = 0;
        /// Sprite cache indices the main thread loads before it draws the next
        /// state queued after them.
        virtual void sendSpritesForPreload(std::vector<uint32_t> ids) = 0;

        ThreadManager(const ThreadManager&) = delete;
        ThreadManager& operator=(const ThreadManager&) = delete;

    protected:
        ThreadManager();
        virtual ~ThreadManager();

    private:
        static ThreadManager* singletonInstance;
    };
}
