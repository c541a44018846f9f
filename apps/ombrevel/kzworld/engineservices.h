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
}

// The engine's services as the world sees them: small interfaces that the
// program's engine implements and tests replace, so that the world compiles
// and runs without a window, a sound device or a network.

namespace Engine
{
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
    };

    /// The engine as the world reaches it: the executable tables, the multiplayer
    /// endpoint, the player factory and the interface. The one instance
    /// registers itself for its lifetime (get() is null otherwise); the program's
    /// engine derives from this, as do test stand-ins. Game thread only.
    class EngineMain
    {
    public:
        static EngineMain* get() { return singletonInstance; }

        /// The tables the game thread loaded when its loop started; null before.
        virtual const DiabloExe::DiabloExe* exe() const = 0;
        virtual MultiplayerInterface* multiplayer() = 0;
        /// Makes the player of a joining peer.
        virtual KzWorld::PlayerFactory* playerFactory() = 0;
        virtual KzGui::GuiManager* guiManager() = 0;

        EngineMain(const EngineMain&) = delete;
        EngineMain& operator=(const EngineMain&) = delete;

    protected:
        EngineMain();
        virtual ~EngineMain();

    private:
        static EngineMain* singletonInstance;
    };

    /// The sound and music requests of the world and the renderer's render
    /// states, which the program queues for the main thread. The one instance
    /// registers itself for its lifetime and lives for the whole run; the
    /// program's thread manager derives from this. Called on the game thread;
    /// the world never learns whether a sound played.
    class ThreadManager
    {
    public:
        static ThreadManager* get() { return singletonInstance; }

        /// Plays the archive's music file, looping until other music replaces it.
        virtual void playMusic(const std::string& path) = 0;
        /// Plays the sound file once; an empty path is reported and plays nothing.
        virtual void playSound(const std::string& path) = 0;
        /// Queues a filled render state of the renderer's pool; the main thread
        /// draws it from the frame it arrives in and frees the state it replaces.
        virtual void sendRenderState(KzRender::RenderState* state) = 0;

        ThreadManager(const ThreadManager&) = delete;
        ThreadManager& operator=(const ThreadManager&) = delete;

    protected:
        ThreadManager();
        virtual ~ThreadManager();

    private:
        static ThreadManager* singletonInstance;
    };
}
