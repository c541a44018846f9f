/*
 * Tests the engine input manager by feeding SDL events through it one tick at a time and comparing
 * one shared log. A Scene writes a hotkey file, builds the manager around a logging GUI input and
 * registers logging keyboard and mouse observers. Each tick polls on the test thread, runs the
 * manager's update on a second thread that is joined at once, and hands back that tick's log.
 * Parameterised cases script events before each tick and list the expected log in order. The fixed
 * tests check the hotkey table, a file that binds nothing, rebinding, action names and the shipped
 * bindings.
 */
#include <apps/ombrevel/engine/engineinputmanager.h>

#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/apps/ombrevel/engine/loggingobservers.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/sdlevents.h>
#include <tests/fixtures/tempdir.h>

#include <components/settings/settings.h>

#include <SDL.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace Fixtures;
    using Engine::EngineInputManager;
    using Engine::KeyboardInputAction;
    using EngineTests::LoggingGuiInput;
    using EngineTests::LoggingKeyboardObserver;
    using EngineTests::LoggingMouseObserver;
    using Input::Hotkey;
    using testing::ElementsAre;
    using testing::HasSubstr;

    // Return and Caps Lock each bind two actions: one that comes before the
    // other in action order, and one an ordinary key would not. Q quits with
    // ctrl and opens the quests without.
    const char* const testHotkeys =
        "[Pause]\nkey = 19\n\n[Quit]\nkey = 113\nctrl = 1\n\n[ToggleQuests]\nkey = 113\n\n[Accept]\nkey = 13\n\n"
        "[Reject]\nkey = 13\n\n[ToggleInventory]\nkey = 301\n\n[SpellHotkeyF5]\nkey = 286\n";

    /// An engine input manager as the game runs it: polled on the test's
    /// thread (the main thread), updated on another (the game thread). The
    /// engine, the local input handler and the interface observe the keyboard
    /// in that order, a mouse observer the mouse; they and the GUI input write
    /// one log.
    class Scene
    {
    public:
        // The hotkey file is written before the manager is built because the manager reads it on
        // construction, as the unbound-file test shows. Keyboard observers are notified in
        // registration order, engine, handler, interface, which every allThree expectation relies
        // on. The mouse observer registered between them is not a keyboard observer.
        explicit Scene(const std::string& hotkeys = testHotkeys)
        {
            processResources().write("hotkeys.ini", hotkeys);
            auto guiInput = std::make_unique<LoggingGuiInput>(log);
            // The manager takes ownership of the GUI input; the raw pointer stays so cases can set
            // itemActive.
            gui = guiInput.get();
            manager = std::make_unique<EngineInputManager>(std::move(guiInput));
            manager->registerKeyboardObserver(&engine);
            manager->registerMouseObserver(&mouse);
            manager->registerKeyboardObserver(&handler);
            manager->registerKeyboardObserver(&interface);
        }

        /// One tick: the main thread's poll, then the game thread's update. Its log.
        std::vector<std::string> tick(bool paused = false)
        {
            Input::InputManager::get()->poll();
            // The update runs on its own thread, as the game thread would, but is joined at once,
            // so the log is complete and no longer shared when it is swapped out.
            std::thread gameThread([&] { manager->update(paused); });
            gameThread.join();
            std::vector<std::string> tickLog;
            // Swapping leaves the shared log empty, so each tick returns only its own entries.
            tickLog.swap(log);
            return tickLog;
        }

        // Declared before the observers, which take a reference to it, so it is constructed first
        // and destroyed last.
        std::vector<std::string> log;
        LoggingKeyboardObserver engine{"engine", log};
        LoggingKeyboardObserver handler{"handler", log};
        LoggingKeyboardObserver interface {
            "interface", log
        };
        LoggingMouseObserver mouse{"mouse", log};
        // Attached to the manager only through setGuiManager, as the parameterised test does; its
        // modalDlgShown then keeps clicks and releases at the GUI alone.
        TestDoubles::FakeGuiManager guiManager;
        LoggingGuiInput* gui = nullptr;
        std::unique_ptr<EngineInputManager> manager;
    };

    // One scripted tick: `before` pushes events or flips flags, `paused` goes to the manager's
    // update, and `expected` is the tick's full log in order.
    struct Tick
    {
        std::function<void(Scene&)> before;
        bool paused;
        std::vector<std::string> expected;
    };

    struct TickCase
    {
        const char* name;
        std::vector<Tick> ticks;
    };

    // Lets gtest print a case by its name rather than by its bytes.
    void PrintTo(const TickCase& c, std::ostream* out)
    {
        *out << c.name;
    }

    // With clicks = 2 the press is a double click, which the GUI logs with "double" and the mouse
    // observer sees as a plain press.
    void leftDown(int32_t x, int32_t y, uint8_t clicks = 1)
    {
        pushMouseButtonDown(SDL_BUTTON_LEFT, x, y, clicks);
    }

    void leftUp(int32_t x, int32_t y)
    {
        pushMouseButtonUp(SDL_BUTTON_LEFT, x, y);
    }

    // A tick with no events, in which only the GUI's begin and end are logged.
    void nothing(Scene&) {}

    // Listed in the keyboard observers' registration order.
    std::vector<std::string> allThree(const std::string& what)
    {
        return {"engine " + what, "handler " + what, "interface " + what};
    }

    std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts)
    {
        std::vector<std::string> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    // Patterns in the expectations: the GUI sees every event between its begin and end. A press
    // made within the tick is announced to the mouse observer after the GUI's end, together with a
    // release made in the same tick. A release of a press held from an earlier tick is announced
    // where it occurs. A bound key gives a keyPress and then each of its actions, in action order,
    // to all three keyboard observers.
    const std::vector<TickCase> tickCases = {
        {"aLeftClickWithinOneTickIsItsPressWhereItWasMadeThenItsReleaseAtTheTicksEnd",
         {{[](Scene&) { leftDown(10, 20), pushMouseMotion(30, 40, 20, 20), leftUp(30, 40); },
           false,
           {"gui begin", "gui mouseDown 10 20 400", "gui move 30 40 20 20", "mouse MouseMoved 30 40 down",
            "gui mouseUp 30 40 400", "gui end", "mouse LeftButtonPressed 10 20 down",
            "mouse LeftButtonReleased 30 40 up"}},
          {nothing, false, {"gui begin", "gui end"}}}},
        {"aDoubleClickWithinOneTickIsTwoClicks",
         {{[](Scene&) { leftDown(10, 20), leftUp(10, 20), leftDown(10, 20, 2), leftUp(10, 20); },
           false,
           {"gui begin", "gui mouseDown 10 20 400", "gui mouseUp 10 20 400", "gui mouseDown 10 20 400 double",
            "gui mouseUp 10 20 400", "gui end", "mouse LeftButtonPressed 10 20 down",
            "mouse LeftButtonReleased 10 20 up", "mouse LeftButtonPressed 10 20 down",
            "mouse LeftButtonReleased 10 20 up"}}}},
        {"aRightClickWithinOneTickIsAClickToo",
         {{[](Scene&) { pushMouseButtonDown(SDL_BUTTON_RIGHT, 7, 8, 1), pushMouseButtonUp(SDL_BUTTON_RIGHT, 7, 8); },
           false,
           {"gui begin", "gui mouseDown 7 8 401", "gui mouseUp 7 8 401", "gui end", "mouse RightButtonPressed 7 8 down",
            "mouse RightButtonReleased 7 8 up"}}}},
        {"aLeftPressHeldOverTheTickIsAnnouncedOnceAtItsEndAndItsReleaseInTheTickOfTheRelease",
         {{[](Scene&) { leftDown(10, 20); },
           false,
           {"gui begin", "gui mouseDown 10 20 400", "gui end", "mouse LeftButtonPressed 10 20 down"}},
          {nothing, false, {"gui begin", "gui end"}},
          {[](Scene&) { leftUp(30, 40); },
           false,
           {"gui begin", "gui mouseUp 30 40 400", "mouse LeftButtonReleased 10 20 up", "gui end"}}}},
        {"theRightButtonIsAnnouncedLikeTheLeft",
         {{[](Scene&) { pushMouseButtonDown(SDL_BUTTON_RIGHT, 7, 8, 1); },
           false,
           {"gui begin", "gui mouseDown 7 8 401", "gui end", "mouse RightButtonPressed 7 8 down"}},
          {[](Scene&) { pushMouseButtonUp(SDL_BUTTON_RIGHT, 7, 8); },
           false,
           {"gui begin", "gui mouseUp 7 8 401", "mouse RightButtonReleased 7 8 up", "gui end"}}}},
        {"theMiddleButtonReachesTheGuiOnly",
         {{[](Scene&) { pushMouseButtonDown(SDL_BUTTON_MIDDLE, 7, 8, 1), pushMouseButtonUp(SDL_BUTTON_MIDDLE, 7, 8); },
           false,
           {"gui begin", "gui mouseDown 7 8 402", "gui mouseUp 7 8 402", "gui end"}}}},
        {"aClickWhilePausedReachesTheGuiOnlyAndItsLaterReleaseAnnouncesNothing",
         {{[](Scene&) { leftDown(10, 20); }, true, {"gui begin", "gui mouseDown 10 20 400", "gui end"}},
          {[](Scene&) { leftUp(10, 20); }, false, {"gui begin", "gui mouseUp 10 20 400", "gui end"}}}},
        {"aClickWhileADialogIsShownReachesTheGuiOnlyAndItsLaterReleaseAnnouncesNothing",
         {{[](Scene& s) { s.guiManager.modalDlgShown = true, leftDown(10, 20); },
           false,
           {"gui begin", "gui mouseDown 10 20 400", "gui end"}},
          {[](Scene& s) { s.guiManager.modalDlgShown = false, leftUp(10, 20); },
           false,
           {"gui begin", "gui mouseUp 10 20 400", "gui end"}}}},
        {"aClickWhileAGuiItemIsActiveReachesTheGuiOnlyAndItsLaterReleaseAnnouncesNothing",
         {{[](Scene& s) { s.gui->itemActive = true, leftDown(10, 20); },
           false,
           {"gui begin", "gui mouseDown 10 20 400", "gui end"}},
          {[](Scene& s) { s.gui->itemActive = false, leftUp(10, 20); },
           false,
           {"gui begin", "gui mouseUp 10 20 400", "gui end"}}}},
        {"aReleaseWhileADialogIsShownIsNotAnnouncedButEndsThePress",
         {{[](Scene&) { leftDown(10, 20); },
           false,
           {"gui begin", "gui mouseDown 10 20 400", "gui end", "mouse LeftButtonPressed 10 20 down"}},
          {[](Scene& s) { s.guiManager.modalDlgShown = true, leftUp(10, 20), pushMouseMotion(11, 21, 1, 1); },
           false,
           {"gui begin", "gui mouseUp 10 20 400", "gui move 11 21 1 1", "mouse MouseMoved 11 21 up", "gui end"}}}},
        {"aDoubleClickReachesTheGuiWithItsFlagAndTheWorldAsAClick",
         {{[](Scene&) { leftDown(10, 20, 2); },
           false,
           {"gui begin", "gui mouseDown 10 20 400 double", "gui end", "mouse LeftButtonPressed 10 20 down"}}}},
        {"movingWithTheLeftButtonHeldIsAnnouncedAsMouseDownEvenOutOfTheWindow",
         {{[](Scene&) { pushMouseMotion(5, 6, 5, 6), leftDown(5, 6); },
           false,
           {"gui begin", "gui move 5 6 5 6", "mouse MouseMoved 5 6 up", "gui mouseDown 5 6 400", "gui end",
            "mouse LeftButtonPressed 5 6 down"}},
          {[](Scene&) { pushMouseMotion(-30, -40, -35, -46); },
           false,
           {"gui begin", "gui move -30 -40 -35 -46", "mouse MouseMoved -30 -40 down", "gui end"}},
          {[](Scene&) { leftUp(-30, -40); },
           false,
           {"gui begin", "gui mouseUp -30 -40 400", "mouse LeftButtonReleased -30 -40 up", "gui end"}}}},
        // The window system delivers no release once another window has the
        // focus: the hero would walk after the pointer.
        {"aFocusLossEndsTheHeldPressAndTheLaterReleaseAnnouncesNothing",
         {{[](Scene&) { leftDown(10, 20); },
           false,
           {"gui begin", "gui mouseDown 10 20 400", "gui end", "mouse LeftButtonPressed 10 20 down"}},
          {[](Scene&) { pushWindowFocusLost(), pushMouseMotion(50, 60, 40, 40); },
           false,
           {"gui begin", "gui mouseUp -1 -1 400", "mouse LeftButtonReleased 10 20 up", "gui move 50 60 40 40",
            "mouse MouseMoved 50 60 up", "gui end"}},
          {[](Scene&) { leftUp(50, 60), pushMouseMotion(51, 61, 1, 1); },
           false,
           {"gui begin", "gui move 51 61 1 1", "mouse MouseMoved 51 61 up", "gui end"}}}},
        {"movesAreAnnouncedWhilePausedAndWhileADialogIsShownButNotWhileAGuiItemIsActive",
         {{[](Scene& s) { s.guiManager.modalDlgShown = true, pushMouseMotion(1, 2, 1, 2); },
           true,
           {"gui begin", "gui move 1 2 1 2", "mouse MouseMoved 1 2 up", "gui end"}},
          {[](Scene& s) { s.gui->itemActive = true, pushMouseMotion(3, 4, 2, 2); },
           false,
           {"gui begin", "gui move 3 4 2 2", "gui end"}}}},
        // SDL records modifiers with key events only.
        {"aClickCarriesTheModifiersTheKeysBeforeItLeftNotThoseOfTheTicksEnd",
         {{[](Scene&)
           {
               // Shift is set and its key-down is pushed before the press, so the press carries
               // shift even though the mod state is cleared before the tick runs.
               SDL_SetModState(KMOD_LSHIFT), pushKeyDown(SDLK_LSHIFT), leftDown(1, 1);
               // The shift release falls in the same tick, yet the press announced at the tick's
               // end still shows [shift].
               SDL_SetModState(KMOD_NONE), pushKeyUp(SDLK_LSHIFT);
           },
           false,
           {"gui begin", "gui keyDown 304 [shift]", "gui mouseDown 1 1 400", "gui keyUp 304", "gui end",
            "mouse LeftButtonPressed 1 1 down [shift]"}},
          {[](Scene&) { SDL_SetModState(KMOD_LCTRL), leftUp(1, 1); },
           false,
           {"gui begin", "gui mouseUp 1 1 400", "mouse LeftButtonReleased 1 1 up", "gui end"}},
          {[](Scene&) { pushMouseMotion(2, 2, 1, 1); },
           false,
           {"gui begin", "gui move 2 2 1 1", "mouse MouseMoved 2 2 up [ctrl]", "gui end"}}}},
        {"theWheelDoesNothing", {{[](Scene&) { pushMouseWheel(0, 3); }, false, {"gui begin", "gui end"}}}},
        {"textAndKeyReleasesReachTheGuiOnly",
         {{[](Scene&) { pushText("x"), pushKeyUp(SDLK_RETURN); },
           false,
           {"gui begin", "gui text x", "gui keyUp 13", "gui end"}}}},
        {"modifierAndLockKeysAloneCallNoObserver",
         {{[](Scene&)
           {
               // Ten modifier and lock keys, each pushed as a key-down: the GUI logs all ten, and
               // no observer gets a keyPress.
               for (SDL_Keycode key : {SDLK_LSHIFT, SDLK_RSHIFT, SDLK_LCTRL, SDLK_RCTRL, SDLK_LALT, SDLK_RALT,
                                       SDLK_LGUI, SDLK_RGUI, SDLK_NUMLOCKCLEAR, SDLK_SCROLLLOCK})
                   pushKeyDown(key);
           },
           false,
           {"gui begin", "gui keyDown 304", "gui keyDown 303", "gui keyDown 306", "gui keyDown 305", "gui keyDown 308",
            "gui keyDown 307", "gui keyDown 311", "gui keyDown 312", "gui keyDown 300", "gui keyDown 302",
            "gui end"}}}},
        {"capsLockIsAnOrdinaryKeyThatCanBeBound",
         {{[](Scene&) { pushKeyDown(SDLK_CAPSLOCK); }, false,
           joined({{"gui begin", "gui keyDown 301"},
                   allThree("keyPress 301"),
                   allThree("ToggleInventory"),
                   {"gui end"}})}}},
        {"twoActionsOnOneKeyAreBothAnnouncedInActionOrder",
         {{[](Scene&) { pushKeyDown(SDLK_RETURN); }, false,
           joined({{"gui begin", "gui keyDown 13"},
                   allThree("keyPress 13"),
                   allThree("Accept"),
                   allThree("Reject"),
                   {"gui end"}})}}},
        {"aBindingWithCtrlMatchesOnlyWithCtrlHeld",
         {{[](Scene&) { pushKeyDown(SDLK_q); }, false,
           joined({{"gui begin", "gui keyDown 113"}, allThree("keyPress 113"), allThree("ToggleQuests"), {"gui end"}})},
          {[](Scene&) { SDL_SetModState(KMOD_RCTRL), pushKeyDown(SDLK_q); }, false,
           joined({{"gui begin", "gui keyDown 113 [ctrl]"},
                   allThree("keyPress 113 ctrl"),
                   allThree("Quit"),
                   {"gui end"}})}}},
        {"aQuickCtrlQWithinOneTickQuits",
         {{[](Scene&)
           {
               // Ctrl is held when Q goes down, so Quit matches even though both keys are released
               // and the mod state cleared within the same tick; the releases reach the GUI only.
               SDL_SetModState(KMOD_LCTRL), pushKeyDown(SDLK_LCTRL), pushKeyDown(SDLK_q);
               SDL_SetModState(KMOD_NONE), pushKeyUp(SDLK_LCTRL), pushKeyUp(SDLK_q);
           },
           false,
           joined({{"gui begin", "gui keyDown 306 [ctrl]", "gui keyDown 113 [ctrl]"},
                   allThree("keyPress 113 ctrl"),
                   allThree("Quit"),
                   {"gui keyUp 306", "gui keyUp 113", "gui end"}})}}},
        {"closingTheWindowAnnouncesQuitAfterTheTicksOtherEvents",
         {{[](Scene&) { pushQuit(), pushKeyDown(SDLK_F5); }, false,
           joined({{"gui begin", "gui keyDown 286"},
                   allThree("keyPress 286"),
                   allThree("SpellHotkeyF5"),
                   allThree("Quit"),
                   {"gui end"}})}}},
    };

    // Each case gets a fresh SdlEventSession as a fixture member, constructed before the test
    // body's Scene and destroyed after it.
    class EngineInputTicks : public testing::TestWithParam<TickCase>
    {
    protected:
        SdlEventSession sdl;
    };

    TEST_P(EngineInputTicks, eachTickAnnouncesWhatItsEventsMake)
    {
        Scene scene;
        // Attaches the fake GUI manager so that the dialog cases can show a modal dialog.
        scene.manager->setGuiManager(&scene.guiManager);
        int index = 0;
        for (const Tick& tick : GetParam().ticks)
        {
            // Events pushed here wait in SDL's queue until the tick's poll.
            tick.before(scene);
            // The tick index tells which step of a multi-tick case failed.
            EXPECT_EQ(scene.tick(tick.paused), tick.expected) << "tick " << index;
            index++;
        }
    }

    // The case names become test names, so each must be unique and made only of letters, digits
    // and underscores.
    INSTANTIATE_TEST_SUITE_P(Cases, EngineInputTicks, testing::ValuesIn(tickCases),
                             [](const testing::TestParamInfo<TickCase>& info) { return info.param.name; });

    class EngineInput : public testing::Test
    {
    protected:
        SdlEventSession sdl;
    };

    // Without setGuiManager the click goes on to the mouse observer as in a plain tick.
    TEST_F(EngineInput, untilTheInterfaceIsSetNoDialogIsShown)
    {
        Scene scene;
        leftDown(3, 4);
        EXPECT_THAT(scene.tick(),
                    ElementsAre("gui begin", "gui mouseDown 3 4 400", "gui end", "mouse LeftButtonPressed 3 4 down"));
    }

    TEST_F(EngineInput, theHotkeyTableHoldsEveryActionsBindingInActionOrder)
    {
        Scene scene;
        // Indices follow action order, as the names list below gives it: 0 Pause, 1 Quit, 8
        // Accept, 9 Reject, 10 ToggleInventory, 11 ToggleQuests, 15 SpellHotkeyF5. Quit's third
        // flag is ctrl, from `ctrl = 1`. Every other entry stays a default, unbound Hotkey.
        std::vector<Hotkey> expected(Engine::keyboardInputActionCount);
        expected[0] = Hotkey(19, false, false, false);
        expected[1] = Hotkey(113, false, true, false);
        expected[11] = Hotkey(113, false, false, false);
        expected[8] = Hotkey(13, false, false, false);
        expected[9] = Hotkey(13, false, false, false);
        expected[10] = Hotkey(301, false, false, false);
        expected[15] = Hotkey(286, false, false, false);
        EXPECT_EQ(scene.manager->getHotkeys(), expected);
        EXPECT_EQ(scene.manager->getHotkey(KeyboardInputAction::Quit), Hotkey(113, false, true, false));
        EXPECT_EQ(scene.manager->getHotkey(KeyboardInputAction::Noclip), Hotkey());
    }

    TEST_F(EngineInput, aHotkeyFileThatBindsNothingIsNamedOnceAndEveryActionStaysUnbound)
    {
        {
            // Stdout is captured only to keep it quiet; stderr must hold exactly the one message
            // naming the file.
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            // An empty hotkey file binds nothing.
            Scene scene("");
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      "No key is bound: \"" + processResources().path() + "/hotkeys.ini\" holds no bindings\n");
            EXPECT_EQ(scene.manager->getHotkeys(), std::vector<Hotkey>(Engine::keyboardInputActionCount));
        }
        // The inner block destroys the first scene first. The second scene writes the test
        // bindings again and must print nothing.
        testing::internal::CaptureStderr();
        Scene bound;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }

    TEST_F(EngineInput, aNewBindingActsAtOnceAndIsWrittenUnderTheActionsName)
    {
        Scene scene;
        // The fourth flag is alt: the test holds left Alt below and the log shows "alt".
        scene.manager->setHotkey(KeyboardInputAction::Noclip, Hotkey(110, false, false, true));
        scene.manager->setHotkey(KeyboardInputAction::Pause, Hotkey());

        EXPECT_EQ(scene.manager->getHotkey(KeyboardInputAction::Noclip), Hotkey(110, false, false, true));
        // A Hotkey built from an action name reads the binding that the manager wrote under that
        // name.
        EXPECT_EQ(Hotkey("Noclip"), Hotkey(110, false, false, true));
        EXPECT_EQ(Hotkey("Pause"), Hotkey());
        EXPECT_EQ(Hotkey("Quit"), Hotkey(113, false, true, false)) << "the other bindings stay";

        // With Alt held, N fires Noclip; the Pause key still gives a keyPress but, now unbound, no
        // action.
        SDL_SetModState(KMOD_LALT);
        pushKeyDown(SDLK_n);
        pushKeyDown(SDLK_PAUSE);
        EXPECT_EQ(scene.tick(), joined({{"gui begin", "gui keyDown 110 [alt]"},
                                        allThree("keyPress 110 alt"),
                                        allThree("Noclip"),
                                        {"gui keyDown 19 [alt]"},
                                        allThree("keyPress 19 alt"),
                                        {"gui end"}}));
    }

    TEST_F(EngineInput, everyActionHasItsNameAndAnyOtherValueIsAProgrammingError)
    {
        const std::vector<std::string> names = {"Pause",
                                                "Quit",
                                                "Noclip",
                                                "Changelvldwn",
                                                "Changelvlup",
                                                "ToggleConsole",
                                                "NextOption",
                                                "PrevOption",
                                                "Accept",
                                                "Reject",
                                                "ToggleInventory",
                                                "ToggleQuests",
                                                "ToggleCharacterInfo",
                                                "ToggleSpellbook",
                                                "ToggleSpellSelection",
                                                "SpellHotkeyF5",
                                                "SpellHotkeyF6",
                                                "SpellHotkeyF7",
                                                "SpellHotkeyF8"};
        // Guards the loop below against a change in the action count.
        ASSERT_EQ(names.size(), size_t(Engine::keyboardInputActionCount));
        for (int32_t i = 0; i < Engine::keyboardInputActionCount; i++)
            EXPECT_EQ(EngineInputManager::keyboardActionToString(KeyboardInputAction(i)), names[size_t(i)]);

        // The threadsafe style re-executes the test binary for each death test instead of forking
        // the current process.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // This is a regex, so the parentheses are escaped; the message comes from the failed
        // assertion inside keyboardActionToString.
        const char* fatal = "ASSERTION FAILED: \\(false && \"Invalid enum value passed to keyboardActionToString\"\\)";
        // 19 is one past the last action and -1 is below the first; both must abort.
        EXPECT_DEATH(EngineInputManager::keyboardActionToString(KeyboardInputAction(19)), fatal);
        EXPECT_DEATH(EngineInputManager::keyboardActionToString(KeyboardInputAction(-1)), fatal);
        Scene scene;
        // setHotkey with an out-of-range action dies with the same message.
        EXPECT_DEATH(scene.manager->setHotkey(KeyboardInputAction(19), Hotkey()), fatal);
    }

    TEST_F(EngineInput, theShippedBindingsGiveEveryActionAPlayerNeedsItsOwnKey)
    {
        // Reads the bindings shipped in the resources, not the test ones.
        Scene scene(readFile(OMBREVEL_SOURCE_DIR "/resources/hotkeys.ini"));
        const std::set<KeyboardInputAction> unbound = {KeyboardInputAction::Noclip, KeyboardInputAction::ToggleConsole};
        std::map<std::string, std::string> owners;
        for (int32_t i = 0; i < Engine::keyboardInputActionCount; i++)
        {
            KeyboardInputAction action{i};
            std::string name = EngineInputManager::keyboardActionToString(action);
            Hotkey hotkey = scene.manager->getHotkey(action);
            // Noclip and ToggleConsole must ship unbound.
            if (unbound.count(action))
            {
                EXPECT_EQ(hotkey.key, 0) << name;
                continue;
            }
            EXPECT_NE(hotkey.key, 0) << name << " is unbound";
            // emplace keeps the first owner of a hotkey name. A second action with the same name
            // gets isNew false, and `owner` then points at the first.
            auto [owner, isNew] = owners.emplace(hotkey.name(), name);
            EXPECT_TRUE(isNew) << name << " shares " << hotkey.name() << " with " << owner->second;
        }
        // Actions 15 to 18 are SpellHotkeyF5 to SpellHotkeyF8, bound to key codes 286 to 289 with
        // no modifiers.
        for (int32_t f = 0; f < 4; f++)
            EXPECT_EQ(scene.manager->getHotkey(KeyboardInputAction(15 + f)), Hotkey(286 + f, false, false, false));
    }
}
