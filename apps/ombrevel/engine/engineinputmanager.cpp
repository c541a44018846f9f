#include <apps/ombrevel/engine/engineinputmanager.h>

#include <apps/ombrevel/kzworld/guiservices.h>
#include <components/misc/assert.h>

#include <cstdio>
#include <optional>
#include <string>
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

        KeyboardInputAction actionAt(int32_t index)
        {
            return static_cast<KeyboardInputAction>(index);
        }
    }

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
        // Asked before the bindings are read, since reading a missing file
        // creates it. The keys stay unbound all the same.
        if (std::optional<std::string> problem = Input::hotkeyFileProblem())
            std::fprintf(stderr, "%s\n", problem->c_str());
        for (int32_t index = 0; index < keyboardInputActionCount; index++)
            mHotkeys[actionAt(index)] = Input::Hotkey(keyboardActionToString(actionAt(index)));
    }

    void EngineInputManager::update(bool paused)
    {
        mKbMods = mInput.getModifiers();
        mPaused = paused;

        mGuiInput->beginInput();
        // A close request is announced after every other event of the batch.
        if (mInput.processInput())
            notifyKeyboardObservers(KeyboardInputAction::Quit);
        mGuiInput->endInput();

        // A press counts only if the button is still held once the tick's
        // events are all in: a click within one tick is a release alone.
        if (mLeftMouseDown && mLeftClickPending)
            notifyMouseObservers(MouseInputAction::LeftButtonPressed, mMousePosition, true, mKbMods);
        mLeftClickPending = false;
        if (mRightMouseDown && mRightClickPending)
            notifyMouseObservers(MouseInputAction::RightButtonPressed, mMousePosition, true, mKbMods);
        mRightClickPending = false;
    }

    void EngineInputManager::registerKeyboardObserver(KeyboardInputObserverInterface* observer)
    {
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
        return mHotkeys[action];
    }

    std::vector<Input::Hotkey> EngineInputManager::getHotkeys() const
    {
        std::vector<Input::Hotkey> hotkeys;
        hotkeys.reserve(mHotkeys.size());
        for (const auto& [action, hotkey] : mHotkeys)
            hotkeys.push_back(hotkey);
        return hotkeys;
    }

    void EngineInputManager::setHotkey(KeyboardInputAction action, Input::Hotkey hotkey)
    {
        std::string name = keyboardActionToString(action);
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
        for (size_t i = 0; i < mMouseObservers.size(); i++)
            mMouseObservers[i]->notify(action, position, mouseDown, modifiers);
    }

    void EngineInputManager::keyPress(Input::Key key)
    {
        mGuiInput->handleGuiKeyboardEvent(true, key, mKbMods);
        if (isModifierOrLock(key))
            return;

        // The modifiers as the main thread's last poll left them, which may be
        // newer than the tick's.
        Input::KeyboardModifiers modifiers = mInput.getModifiers();
        Input::Hotkey hotkey(static_cast<int>(key), modifiers.shift, modifiers.ctrl, modifiers.alt);
        for (size_t i = 0; i < mKeyboardObservers.size(); i++)
            mKeyboardObservers[i]->keyPress(hotkey);

        for (int32_t index = 0; index < keyboardInputActionCount; index++)
        {
            auto binding = mHotkeys.find(actionAt(index));
            if (binding != mHotkeys.end() && binding->second == hotkey)
                notifyKeyboardObservers(actionAt(index));
        }
    }

    void EngineInputManager::keyRelease(Input::Key key)
    {
        mGuiInput->handleGuiKeyboardEvent(false, key, mKbMods);
    }

    void EngineInputManager::mouseClick(int32_t x, int32_t y, Input::Key button, bool doubleClick)
    {
        mGuiInput->handleGuiMouseEvent(x, y, button, true, doubleClick);
        mMousePosition = Vec2<int>(x, y);
        if (mPaused || mGuiInput->isAnyItemActive() || isModalDlgShown())
            return;

        if (button == Input::Key::mouseLeft)
            mLeftMouseDown = mLeftClickPending = true;
        else if (button == Input::Key::mouseRight)
            mRightMouseDown = mRightClickPending = true;
    }

    void EngineInputManager::mouseRelease(int32_t x, int32_t y, Input::Key button)
    {
        mGuiInput->handleGuiMouseEvent(x, y, button, false, false);

        bool* down = nullptr;
        MouseInputAction action = MouseInputAction::LeftButtonReleased;
        if (button == Input::Key::mouseLeft)
            down = &mLeftMouseDown;
        else if (button == Input::Key::mouseRight)
        {
            down = &mRightMouseDown;
            action = MouseInputAction::RightButtonReleased;
        }
        // A release of a press that was not accepted announces nothing.
        if (!down || !*down)
            return;
        *down = false;
        if (!mGuiInput->isAnyItemActive() && !isModalDlgShown())
            notifyMouseObservers(action, mMousePosition, false, mKbMods);
    }

    void EngineInputManager::mouseMove(int32_t x, int32_t y, int32_t xrel, int32_t yrel)
    {
        mGuiInput->handleGuiMouseMoveEvent(x, y, xrel, yrel);
        mMousePosition = Vec2<int>(x, y);
        if (!mGuiInput->isAnyItemActive())
            notifyMouseObservers(MouseInputAction::MouseMoved, mMousePosition, mLeftMouseDown, mKbMods);
    }

    void EngineInputManager::textInput(const std::string& text)
    {
        mGuiInput->handleGuiTextInputEvent(text);
    }

    bool EngineInputManager::isModalDlgShown() const
    {
        return mGuiManager && mGuiManager->isModalDlgShown();
    }
}
