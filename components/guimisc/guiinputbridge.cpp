/*
 * Feeds the window system's key, mouse, wheel and text events to an ImGui context. The handle
 * methods only queue events and record the latest pointer position. endFrame then applies the
 * queue in order to the context's IO, stopping at the first event the frame could not show apart
 * from an earlier one. It keeps the rest for later frames and starts the GUI frame.
 * isAnyItemActive answers from the context and the recorded pointer, telling whether input belongs
 * to the GUI.
 */
#include <components/guimisc/guiinputbridge.h>

#include <components/misc/assert.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <bitset>
#include <cfloat>
#include <utility>

namespace GuiMisc
{
    // The pointer starts at -FLT_MAX, outside every window, so isAnyItemActive finds no hovered
    // window before the first mouse event.
    GuiInputBridge::GuiInputBridge(ImGuiContext* context) : mContext(context), mPointerX(-FLT_MAX), mPointerY(-FLT_MAX)
    {
        release_assert(mContext != nullptr);
        ImGuiIO& io = mContext->IO;
        io.BackendPlatformName = "guimisc input bridge";
        // The library looks up KeysDown at the indices given here, which is why key events are
        // stored and applied by their Input::Key number.
        const std::pair<ImGuiKey_, Input::Key> keyMap[] = {
            {ImGuiKey_Tab, Input::Key::tab},
            {ImGuiKey_LeftArrow, Input::Key::left},
            {ImGuiKey_RightArrow, Input::Key::right},
            {ImGuiKey_UpArrow, Input::Key::up},
            {ImGuiKey_DownArrow, Input::Key::down},
            {ImGuiKey_PageUp, Input::Key::pageUp},
            {ImGuiKey_PageDown, Input::Key::pageDown},
            {ImGuiKey_Home, Input::Key::home},
            {ImGuiKey_End, Input::Key::end},
            {ImGuiKey_Delete, Input::Key::deleteKey},
            {ImGuiKey_Backspace, Input::Key::backspace},
            {ImGuiKey_Enter, Input::Key::returnKey},
            {ImGuiKey_C, Input::Key{'c'}},
            {ImGuiKey_V, Input::Key{'v'}},
            {ImGuiKey_X, Input::Key{'x'}},
            {ImGuiKey_Z, Input::Key{'z'}},
            // Redo is ctrl + r.
            {ImGuiKey_Y, Input::Key{'r'}},
        };
        for (const auto& [guiKey, key] : keyMap)
            io.KeyMap[guiKey] = int(key);
        // Marks which key indices are modifiers, for the ordering rule in endFrame.
        for (Input::Key modifier : {Input::Key::leftShift, Input::Key::rightShift, Input::Key::leftCtrl,
                                    Input::Key::rightCtrl, Input::Key::leftAlt, Input::Key::rightAlt})
            mModifierKeys[size_t(modifier)] = true;
    }

    void GuiInputBridge::beginFrame()
    {
        // Nothing to open: the events wait here until endFrame.
    }

    void GuiInputBridge::endFrame(float deltaTime, int32_t width, int32_t height)
    {
        ImGuiIO& io = mContext->IO;
        io.DeltaTime = deltaTime;
        io.DisplaySize = ImVec2(float(width), float(height));

        // Up to the first event the frame cannot show, in order.
        const bool takeAll = mEvents.size() > maxWaiting;
        std::bitset<keyCount> keysChanged;
        std::array<bool, buttonCount> buttonsChanged{};
        bool anyButtonChanged = false;
        bool repeatedClick = false;
        // A key other than a modifier went down in this frame: the GUI reads
        // the modifiers once per frame, so a later change of them would apply
        // to that key.
        bool keyPressed = false;
        size_t taken = 0;
        // An event that stops the loop breaks before taken is counted, so it stays at the front of
        // the queue for the next frame.
        for (; taken < mEvents.size(); taken++)
        {
            const Event& event = mEvents[taken];
            bool stop = false;
            switch (event.kind)
            {
                case Event::Kind::key:
                    // Only a real change of state counts. A second change of the same key in this
                    // frame, or a modifier change after a non-modifier press, ends this frame's
                    // share of the queue.
                    if (io.KeysDown[event.index] != event.down)
                    {
                        const bool modifier = mModifierKeys[event.index];
                        stop = keysChanged[event.index] || (modifier && keyPressed);
                        keysChanged[event.index] = true;
                        if (!stop && event.down && !modifier)
                            keyPressed = true;
                    }
                    if (!stop || takeAll)
                    {
                        io.KeysDown[event.index] = event.down;
                        // The modifiers the window system reports may be a
                        // later state than the event's: a ctrl key held at
                        // this point of the events counts too.
                        io.KeyCtrl = event.ctrl || io.KeysDown[size_t(Input::Key::leftCtrl)] ||
                                     io.KeysDown[size_t(Input::Key::rightCtrl)];
                    }
                    break;
                case Event::Kind::button:
                    // A quick click queued as press then release: the press sets MouseDown[0] and
                    // marks it changed, and the release would change it again, so it stops and the
                    // GUI sees the button down for one whole frame.
                    if (io.MouseDown[event.index] != event.down)
                    {
                        stop = buttonsChanged[event.index];
                        buttonsChanged[event.index] = true;
                        anyButtonChanged = true;
                    }
                    if (!stop || takeAll)
                    {
                        // Remembers whether the last applied left press was a double click, for
                        // the click-count override after NewFrame.
                        if (event.index == 0 && event.down)
                            repeatedClick = event.repeated;
                        io.MouseDown[event.index] = event.down;
                        io.MousePos = ImVec2(event.x, event.y);
                    }
                    break;
                case Event::Kind::pointer:
                    // A press is seen where it happened, not where the pointer went after.
                    stop = anyButtonChanged;
                    if (!stop || takeAll)
                        io.MousePos = ImVec2(event.x, event.y);
                    break;
                // Wheel and text events never stop the loop: they add to or append to the IO
                // rather than replace a state.
                case Event::Kind::wheel:
                    io.MouseWheelH += event.x;
                    io.MouseWheel += event.y;
                    break;
                case Event::Kind::text: io.AddInputCharactersUTF8(event.text.c_str()); break;
            }
            if (stop && !takeAll)
                break;
        }
        // Drops only the applied events; the stopping event and everything after it stay queued in
        // order.
        mEvents.erase(mEvents.begin(), mEvents.begin() + ptrdiff_t(taken));
        // Shift comes from the key state alone, after all applied events, whereas ctrl also takes
        // the window system's flag.
        io.KeyShift = io.KeysDown[size_t(Input::Key::leftShift)] || io.KeysDown[size_t(Input::Key::rightShift)];

        ImGui::SetCurrentContext(mContext);
        // NewFrame derives MouseClicked and the other per-frame flags from the IO state set above,
        // so it has to follow the event loop.
        ImGui::NewFrame();

        // The library counts clicks by its own clock and makes the third click
        // of a series a triple click; the window system's count says which
        // presses are double clicks.
        if (io.MouseClicked[0])
        {
            // A press reported as a double click counts 2, any other press 1, so the count never
            // reaches 3.
            io.MouseClickedCount[0] = repeatedClick ? 2 : 1;
            io.MouseClickedLastCount[0] = io.MouseClickedCount[0];
            io.MouseDoubleClicked[0] = repeatedClick;
        }
    }

    void GuiInputBridge::handleGuiMouseEvent(int32_t x, int32_t y, Input::Key button, bool isDown, bool isDoubleClick)
    {
        uint16_t index = 0;
        switch (button)
        {
            case Input::Key::mouseLeft: index = 0; break;
            case Input::Key::mouseRight: index = 1; break;
            case Input::Key::mouseMiddle: index = 2; break;
            // Buttons other than left, right and middle are ignored, and the pointer is then not
            // updated either.
            default: return;
        }
        // Recorded when queued, so isAnyItemActive uses this position before endFrame has given it
        // to the GUI.
        mPointerX = float(x);
        mPointerY = float(y);
        Event event;
        event.kind = Event::Kind::button;
        event.index = index;
        event.down = isDown;
        // Only a left press can be marked as a double click.
        event.repeated = index == 0 && isDown && isDoubleClick;
        event.x = mPointerX;
        event.y = mPointerY;
        mEvents.push_back(std::move(event));
    }

    void GuiInputBridge::handleGuiMouseMoveEvent(int32_t x, int32_t y, int32_t, int32_t)
    {
        mPointerX = float(x);
        mPointerY = float(y);
        Event event;
        event.kind = Event::Kind::pointer;
        event.x = mPointerX;
        event.y = mPointerY;
        mEvents.push_back(std::move(event));
    }

    void GuiInputBridge::handleGuiMouseWheelEvent(int32_t x, int32_t y)
    {
        Event event;
        event.kind = Event::Kind::wheel;
        event.x = float(x);
        event.y = float(y);
        mEvents.push_back(std::move(event));
    }

    void GuiInputBridge::handleGuiKeyboardEvent(bool isDown, Input::Key key, Input::KeyboardModifiers modifiers)
    {
        const auto index = int32_t(key);
        // Out-of-range keys are dropped so that event.index stays below keyCount for the arrays
        // endFrame indexes.
        if (index < 0 || size_t(index) >= keyCount)
            return;
        Event event;
        event.kind = Event::Kind::key;
        event.index = uint16_t(index);
        event.down = isDown;
        // Only ctrl is carried with the event; endFrame rebuilds shift from KeysDown.
        event.ctrl = modifiers.ctrl;
        mEvents.push_back(std::move(event));
    }

    void GuiInputBridge::handleGuiTextInputEvent(const std::string& text)
    {
        Event event;
        event.kind = Event::Kind::text;
        event.text = text;
        mEvents.push_back(std::move(event));
    }

    bool GuiInputBridge::isAnyItemActive() const
    {
        const ImGuiContext& g = *mContext;
        if (g.ActiveId != 0)
            return true;
        const ImVec2 pointer(mPointerX, mPointerY);
        // Besides an active item, the pointer over any shown window that accepts mouse input
        // counts, so a click over a GUI window belongs to the GUI.
        for (const ImGuiWindow* window : g.Windows)
        {
            if (!window->Active || window->Hidden || (window->Flags & ImGuiWindowFlags_NoMouseInputs) != 0)
                continue;
            if (window->Rect().Contains(pointer))
                return true;
        }
        return false;
    }
}
