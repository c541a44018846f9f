/*
 * Turns the device layer's key, mouse and text events into GUI input and notifications for the
 * game's observers. The constructor wires the Input handler's callbacks to the member handlers and
 * builds one hotkey per action from its name. update runs one poll between the GUI input's begin
 * and end calls; each event goes to the GUI first and then, unless a GUI item or a modal dialog
 * holds it, to the observers. Mouse presses are queued per button and announced after the poll,
 * together with any release that followed them. Keys are matched against the hotkey table, and a
 * close request becomes a Quit action.
 */
#include <apps/ombrevel/engine/engineinputmanager.h>

#include <apps/ombrevel/kzworld/guiservices.h>
#include <components/misc/assert.h>

#include <utility>

namespace Engine
{
    namespace
    {
        /// Modifier and lock keys are never hotkeys. Caps Lock is an ordinary key here.
        bool isModifierOrLock(Input::Key key)
        {
            switch (key)
            {
                case Input::Key::numLock:
                case Input::Key::scrollLock:
                case Input::Key::rightShift:
                case Input::Key::leftShift:
                case Input::Key::rightCtrl:
                case Input::Key::leftCtrl:
                case Input::Key::rightAlt:
                case Input::Key::leftAlt:
                case Input::Key::leftSuper:
                case Input::Key::rightSuper: return true;
                default: return false;
            }
        }

        // The loops below cast each index from 0 to keyboardInputActionCount - 1; this gives each
        // action only if the enum's values run without gaps from 0.
        KeyboardInputAction actionAt(int32_t index)
        {
            return static_cast<KeyboardInputAction>(index);
        }
    }

    // Delegates to the main constructor with GUI input built for the given context.
    EngineInputManager::EngineInputManager(ImGuiContext* guiContext) : EngineInputManager(makeGuiInput(guiContext)) {}

    EngineInputManager::EngineInputManager(std::unique_ptr<GuiInput> guiInput)
        : mGuiInput(std::move(guiInput)),
          // The device layer's positions are SDL's signed values carried as
          // unsigned; the conversion back is exact.
          mInput([this](Input::Key key) { keyPress(key); }, [this](Input::Key key) { keyRelease(key); },
                 [this](unsigned x, unsigned y, Input::Key button, bool doubleClick)
                 { mouseClick(static_cast<int32_t>(x), static_cast<int32_t>(y), button, doubleClick); },
                 [this](unsigned x, unsigned y, Input::Key button)
                 { mouseRelease(static_cast<int32_t>(x), static_cast<int32_t>(y), button); },
                 [this](unsigned x, unsigned y, unsigned xrel, unsigned yrel)
                 {
                     mouseMove(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(xrel),
                               static_cast<int32_t>(yrel));
                 },
                 nullptr, [this](const std::string& text) { textInput(text); })
    {
        // Each hotkey is built from its action's name, the same name setHotkey saves under; for
        // example, Pause uses "Pause".
        for (int32_t index = 0; index < keyboardInputActionCount; index++)
            mHotkeys[actionAt(index)] = Input::Hotkey(keyboardActionToString(actionAt(index)));
    }

    void EngineInputManager::update(bool paused)
    {
        // mouseClick reads mPaused during the poll below, so it is set before the poll.
        mPaused = paused;

        // beginInput and endInput bracket the poll, so every GUI call made by the handlers falls
        // into one input frame.
        mGuiInput->beginInput();
        // A close request is announced after every other event of the batch.
        if (mInput.processInput())
            notifyKeyboardObservers(KeyboardInputAction::Quit);
        mGuiInput->endInput();

        // Presses are announced once the tick's events are all in, where and
        // with the modifiers they were made; a release that came in the same
        // tick follows its press, so a quick click at a slow frame rate is
        // still a click.
        announceHeldBack(mLeft);
        announceHeldBack(mRight);
    }

    void EngineInputManager::announceHeldBack(Button& button)
    {
        // Events are announced in queue order, so each press comes before its release. Clearing
        // the queue keeps them from being announced again next tick; for example, a left press and
        // release in one tick are both announced here.
        for (const HeldBack& held : button.heldBack)
            notifyMouseObservers(held.action, held.position, held.mouseDown, held.modifiers);
        button.heldBack.clear();
    }

    void EngineInputManager::registerKeyboardObserver(KeyboardInputObserverInterface* observer)
    {
        // Observers are not owned and are never removed; registering the same observer twice
        // notifies it twice.
        mKeyboardObservers.push_back(observer);
    }

    void EngineInputManager::registerMouseObserver(MouseInputObserverInterface* observer)
    {
        mMouseObservers.push_back(observer);
    }

    void EngineInputManager::setGuiManager(KzGui::GuiManager* guiManager)
    {
        mGuiManager = guiManager;
    }

    Input::Hotkey EngineInputManager::getHotkey(KeyboardInputAction action)
    {
        // operator[] would insert a default hotkey for a missing action, but the constructor has
        // already inserted every action.
        return mHotkeys[action];
    }

    std::vector<Input::Hotkey> EngineInputManager::getHotkeys() const
    {
        // One hotkey per table entry, in the table's iteration order.
        std::vector<Input::Hotkey> hotkeys;
        hotkeys.reserve(mHotkeys.size());
        for (const auto& [action, hotkey] : mHotkeys)
            hotkeys.push_back(hotkey);
        return hotkeys;
    }

    void EngineInputManager::setHotkey(KeyboardInputAction action, Input::Hotkey hotkey)
    {
        std::string name = keyboardActionToString(action);
        // The table is updated first, and the hotkey is then saved under the action's name.
        mHotkeys[action] = hotkey;
        hotkey.save(name.c_str());
    }

    std::string EngineInputManager::keyboardActionToString(KeyboardInputAction action)
    {
        switch (action)
        {
            case KeyboardInputAction::Pause: return "Pause";
            case KeyboardInputAction::Quit: return "Quit";
            case KeyboardInputAction::Noclip: return "Noclip";
            case KeyboardInputAction::Changelvldwn: return "Changelvldwn";
            case KeyboardInputAction::Changelvlup: return "Changelvlup";
            case KeyboardInputAction::ToggleConsole: return "ToggleConsole";
            case KeyboardInputAction::NextOption: return "NextOption";
            case KeyboardInputAction::PrevOption: return "PrevOption";
            case KeyboardInputAction::Accept: return "Accept";
            case KeyboardInputAction::Reject: return "Reject";
            case KeyboardInputAction::ToggleInventory: return "ToggleInventory";
            case KeyboardInputAction::ToggleQuests: return "ToggleQuests";
            case KeyboardInputAction::ToggleCharacterInfo: return "ToggleCharacterInfo";
            case KeyboardInputAction::ToggleSpellbook: return "ToggleSpellbook";
            case KeyboardInputAction::ToggleSpellSelection: return "ToggleSpellSelection";
            case KeyboardInputAction::SpellHotkeyF5: return "SpellHotkeyF5";
            case KeyboardInputAction::SpellHotkeyF6: return "SpellHotkeyF6";
            case KeyboardInputAction::SpellHotkeyF7: return "SpellHotkeyF7";
            case KeyboardInputAction::SpellHotkeyF8: return "SpellHotkeyF8";
        }
        // Only a value outside the listed cases reaches this line.
        release_assert(false && "Invalid enum value passed to keyboardActionToString");
        return {};
    }

    void EngineInputManager::notifyKeyboardObservers(KeyboardInputAction action)
    {
        // By index: an observer may register another while being notified.
        for (size_t i = 0; i < mKeyboardObservers.size(); i++)
            mKeyboardObservers[i]->notify(action);
    }

    void EngineInputManager::notifyMouseObservers(MouseInputAction action, Vec2<int> position, bool mouseDown,
                                                  const Input::KeyboardModifiers& modifiers)
    {
        // The loop goes by index for the same reason as the keyboard loop.
        for (size_t i = 0; i < mMouseObservers.size(); i++)
            mMouseObservers[i]->notify(action, position, mouseDown, modifiers);
    }

    void EngineInputManager::keyPress(Input::Key key)
    {
        // The modifiers held when this key went down, not when the poll that
        // read it ended: Ctrl may be up by then.
        const Input::KeyboardModifiers modifiers = mInput.eventModifiers();
        // The GUI sees every key, including modifiers and lock keys; the filter below applies only
        // to the game's observers.
        mGuiInput->handleGuiKeyboardEvent(true, key, modifiers);
        if (isModifierOrLock(key))
            return;

        // For example, Ctrl+Q becomes Q's key code with ctrl set and shift and alt clear.
        Input::Hotkey hotkey(static_cast<int>(key), modifiers.shift, modifiers.ctrl, modifiers.alt);
        // Every observer first receives the raw combination, whether or not any action is bound to
        // it.
        for (size_t i = 0; i < mKeyboardObservers.size(); i++)
            mKeyboardObservers[i]->keyPress(hotkey);

        // Each action bound to exactly this combination is announced, in index order, so two
        // actions sharing a binding both fire.
        for (int32_t index = 0; index < keyboardInputActionCount; index++)
        {
            auto binding = mHotkeys.find(actionAt(index));
            if (binding != mHotkeys.end() && binding->second == hotkey)
                notifyKeyboardObservers(actionAt(index));
        }
    }

    void EngineInputManager::keyRelease(Input::Key key)
    {
        mGuiInput->handleGuiKeyboardEvent(false, key, mInput.eventModifiers());
    }

    void EngineInputManager::mouseClick(int32_t x, int32_t y, Input::Key button, bool doubleClick)
    {
        mGuiInput->handleGuiMouseEvent(x, y, button, true, doubleClick);
        // The position is stored even when the click is then withheld, so a later release or move
        // reports it.
        mMousePosition = Vec2<int>(x, y);
        // Clicks are withheld while paused, while a GUI item is active or while a modal dialog is
        // shown.
        if (mPaused || mGuiInput->isAnyItemActive() || isModalDlgShown())
            return;

        Button* accepted = nullptr;
        MouseInputAction action = MouseInputAction::LeftButtonPressed;
        if (button == Input::Key::mouseLeft)
            accepted = &mLeft;
        else if (button == Input::Key::mouseRight)
        {
            accepted = &mRight;
            action = MouseInputAction::RightButtonPressed;
        }
        // Buttons other than left and right reach the GUI only.
        if (!accepted)
            return;
        // down marks the press as accepted, so that only its own release is announced.
        accepted->down = true;
        // The press is queued with its position and the modifiers held at that moment, and update
        // announces it after the poll.
        accepted->heldBack.push_back({action, mMousePosition, true, mInput.eventModifiers()});
    }

    void EngineInputManager::mouseRelease(int32_t x, int32_t y, Input::Key button)
    {
        // The GUI gets every release, even one the observers never hear of.
        mGuiInput->handleGuiMouseEvent(x, y, button, false, false);

        Button* pressed = nullptr;
        MouseInputAction action = MouseInputAction::LeftButtonReleased;
        if (button == Input::Key::mouseLeft)
            pressed = &mLeft;
        else if (button == Input::Key::mouseRight)
        {
            pressed = &mRight;
            action = MouseInputAction::RightButtonReleased;
        }
        // A release of a press that was not accepted announces nothing.
        if (!pressed || !pressed->down)
            return;
        // down is cleared before the GUI check, so a release the GUI takes still ends the press.
        pressed->down = false;
        if (mGuiInput->isAnyItemActive() || isModalDlgShown())
            return;
        // The release carries the last position stored by a click or a move, not this event's x
        // and y.
        const HeldBack release{action, mMousePosition, false, mInput.eventModifiers()};
        // Never before the press it ends.
        if (!pressed->heldBack.empty())
            pressed->heldBack.push_back(release);
        else
            notifyMouseObservers(release.action, release.position, release.mouseDown, release.modifiers);
    }

    void EngineInputManager::mouseMove(int32_t x, int32_t y, int32_t xrel, int32_t yrel)
    {
        mGuiInput->handleGuiMouseMoveEvent(x, y, xrel, yrel);
        mMousePosition = Vec2<int>(x, y);
        // Moves ignore pause and modal dialogs and are withheld only while a GUI item is active;
        // mouseDown reports whether the left button is held.
        if (!mGuiInput->isAnyItemActive())
            notifyMouseObservers(MouseInputAction::MouseMoved, mMousePosition, mLeft.down, mInput.eventModifiers());
    }

    void EngineInputManager::textInput(const std::string& text)
    {
        // Text goes only to the GUI; no observer receives it.
        mGuiInput->handleGuiTextInputEvent(text);
    }

    bool EngineInputManager::isModalDlgShown() const
    {
        // This is false until setGuiManager has supplied a manager.
        return mGuiManager && mGuiManager->isModalDlgShown();
    }
}
