#pragma once

#include <components/input/keys.h>

#include <cstdint>
#include <memory>
#include <string>

struct ImGuiContext;

namespace Engine
{
    /// The GUI's side of the game's input: every event reaches the GUI through
    /// here before the engine's observers see it, bracketed by beginInput and
    /// endInput once per tick, and the engine asks here whether a GUI item
    /// holds the mouse. This base does nothing and never holds an item, which
    /// is the game's behaviour while no GUI is wired in. Owned by the engine
    /// input manager; game thread only.
    class GuiInput
    {
    public:
        virtual ~GuiInput() = default;

        virtual void beginInput() {}
        virtual void endInput() {}

        virtual void handleGuiMouseEvent(int32_t /*x*/, int32_t /*y*/, Input::Key /*button*/, bool /*isDown*/,
                                         bool /*isDoubleClick*/)
        {
        }
        virtual void handleGuiMouseMoveEvent(int32_t /*x*/, int32_t /*y*/, int32_t /*xrel*/, int32_t /*yrel*/) {}
        /// The game binds no wheel: only the tools scroll.
        virtual void handleGuiMouseWheelEvent(int32_t /*x*/, int32_t /*y*/) {}
        virtual void handleGuiKeyboardEvent(bool /*isDown*/, Input::Key /*key*/, Input::KeyboardModifiers /*modifiers*/)
        {
        }
        virtual void handleGuiTextInputEvent(const std::string& /*text*/) {}

        /// Whether a GUI item holds the mouse, so that the world must not see it.
        virtual bool isAnyItemActive() const { return false; }
    };

    /// The GUI input of the game's GUI context (the renderer's), through the
    /// input bridge; the base that does nothing when there is no context.
    std::unique_ptr<GuiInput> makeGuiInput(ImGuiContext* context);
}
