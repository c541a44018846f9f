#include <apps/ombrevel/engine/guiinput.h>

#include <components/guimisc/guiinputbridge.h>
#include <components/render/render.h>

namespace Engine
{
    namespace
    {
        /// The game's GUI context fed through the input bridge: each tick's
        /// events open a frame and close it, which begins the GUI frame the
        /// interface is then built into. Owned by the engine input manager;
        /// game thread only.
        class BridgedGuiInput final : public GuiInput
        {
        public:
            explicit BridgedGuiInput(ImGuiContext* context) : mBridge(context) {}

            void beginInput() override { mBridge.beginFrame(); }
            void endInput() override
            {
                // One tick of the game loop; the window's size as the main
                // thread last set it.
                mBridge.endFrame(0.016f, Render::WIDTH.load(), Render::HEIGHT.load());
            }
            void handleGuiMouseEvent(int32_t x, int32_t y, Input::Key button, bool isDown, bool isDoubleClick) override
            {
                mBridge.handleGuiMouseEvent(x, y, button, isDown, isDoubleClick);
            }
            void handleGuiMouseMoveEvent(int32_t x, int32_t y, int32_t xrel, int32_t yrel) override
            {
                mBridge.handleGuiMouseMoveEvent(x, y, xrel, yrel);
            }
            void handleGuiMouseWheelEvent(int32_t x, int32_t y) override { mBridge.handleGuiMouseWheelEvent(x, y); }
            void handleGuiKeyboardEvent(bool isDown, Input::Key key, Input::KeyboardModifiers modifiers) override
            {
                mBridge.handleGuiKeyboardEvent(isDown, key, modifiers);
            }
            void handleGuiTextInputEvent(const std::string& text) override { mBridge.handleGuiTextInputEvent(text); }
            bool isAnyItemActive() const override { return mBridge.isAnyItemActive(); }

        private:
            GuiMisc::GuiInputBridge mBridge;
        };
    }

    std::unique_ptr<GuiInput> makeGuiInput(ImGuiContext* context)
    {
        if (!context)
            return std::make_unique<GuiInput>();
        return std::make_unique<BridgedGuiInput>(context);
    }
}
