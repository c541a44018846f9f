#pragma once

#include <apps/ombrevel/engine/inputobserverinterface.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <apps/ombrevel/kzworld/playerinput.h>

#include <cstdint>
#include <vector>

namespace Engine
{
    class EngineMain;

    /// Makes the local player's commands: keyboard and mouse actions of the
    /// engine input manager become inputs for the current player's actor, to
    /// which the interface and the server add theirs; the endpoint takes them
    /// all once per tick it runs. Also keeps the hover status (what the mouse
    /// points at) and lets the interface block mouse commands while a dialog
    /// or menu screen is open and for two ticks after.
    ///
    /// Owned by the engine; reaches the world through it on every call, never
    /// keeping it (a load replaces the world). Game thread only.
    class LocalInputHandler final : public MouseInputObserverInterface, public KeyboardInputObserverInterface
    {
    public:
        explicit LocalInputHandler(EngineMain& engine);
        LocalInputHandler(const LocalInputHandler&) = delete;
        LocalInputHandler& operator=(const LocalInputHandler&) = delete;

        /// Appends a copy to the pending inputs (the interface's commands, the
        /// server's join and leave inputs).
        void addInput(const KzWorld::PlayerInput& input);
        /// The pending inputs in the order made; none are left.
        std::vector<KzWorld::PlayerInput> getAndClearInputs();

        /// Mouse actions are ignored from now until two ticks after unblockInput.
        void blockInput();
        /// Lets the block count down.
        void unblockInput();
        /// Once per tick, after the engine input manager's update: counts the block down.
        void update();

        void notify(KeyboardInputAction action) override;
        void notify(MouseInputAction action, Vec2<int> position, bool mouseDown,
                    const Input::KeyboardModifiers& modifiers) override;

        const KzWorld::HoverStatus& getHoverStatus() const { return mHoverStatus; }

    private:
        EngineMain& mEngine;
        std::vector<KzWorld::PlayerInput> mInputs;
        /// Mouse actions are ignored while above 0.
        int32_t mBlockedFrames = 0;
        bool mCountingDown = true;
        KzWorld::HoverStatus mHoverStatus;
    };
}
