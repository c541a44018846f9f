/*
 * Tests the bridge that turns window-system mouse, keyboard and text events into input for an
 * ImGui context. Every test drives ticks through the fixture. In each tick the events are handed
 * to the bridge between beginFrame and endFrame, and then a frame is built and rendered, so what
 * the widgets report shows how that tick's events reached the GUI. A parameterised suite replays
 * editing sequences on a focused field holding "abc". Other tests cover held-back releases, double
 * clicks counted from the window system's repeat flag, the wheel, and when the GUI holds the
 * mouse.
 */
#include <components/guimisc/guiinputbridge.h>

#include <components/render/guicontext.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
    using Input::Key;

    // The modifiers the window system reports with an event; noModifiers is the default for tap
    // and for every Action.
    constexpr Input::KeyboardModifiers noModifiers{};
    // Only used where ctrl is known from the reported modifiers alone, with no event of the ctrl
    // key itself.
    constexpr Input::KeyboardModifiers ctrlHeld{.ctrl = true};

    /// A GUI context with its fonts built and the bridge feeding it.
    class GuiInputBridgeTest : public testing::Test
    {
    protected:
        // Builds the font atlas texture data once, before any frame begins; the pixels and size
        // are not used.
        GuiInputBridgeTest()
        {
            unsigned char* pixels = nullptr;
            int width = 0;
            int height = 0;
            ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        }

        /// One tick: the events through the bridge, then a frame that `build` fills.
        void tick(const std::function<void()>& events, const std::function<void()>& build)
        {
            // The order is fixed: the bridge's frame is opened before the events arrive, and
            // endFrame passes them on before the ImGui frame is built.
            bridge.beginFrame();
            events();
            // A 16 ms step and a 640 by 480 display, the same size that window() covers.
            bridge.endFrame(0.016f, 640, 480);
            build();
            // Render closes the ImGui frame, so each tick is one complete frame.
            ImGui::Render();
        }

        /// A whole-display window around `content`.
        static void window(const std::function<void()>& content)
        {
            // ImGuiCond_Always pins the window every frame, so screen coordinates in clicks match
            // those given to SetCursorScreenPos.
            ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
            ImGui::SetNextWindowSize(ImVec2(640, 480), ImGuiCond_Always);
            ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration);
            content();
            ImGui::End();
        }

        // Press and release at one spot in the same tick; `repeated` goes with the press only and
        // stands for the window system's repeat count, while the release always passes false.
        void click(int32_t x, int32_t y, bool repeated = false)
        {
            bridge.handleGuiMouseEvent(x, y, Key::mouseLeft, true, repeated);
            bridge.handleGuiMouseEvent(x, y, Key::mouseLeft, false, false);
        }

        // Press and release with the same modifiers, both in the current tick.
        void tap(Key key, Input::KeyboardModifiers modifiers = noModifiers)
        {
            bridge.handleGuiKeyboardEvent(true, key, modifiers);
            bridge.handleGuiKeyboardEvent(false, key, modifiers);
        }

        // The gui is declared before the bridge, so it is built first and the bridge can take its
        // raw pointer.
        Render::GuiContextPtr gui = Render::createGuiContext();
        GuiMisc::GuiInputBridge bridge{gui.get()};
    };

    TEST_F(GuiInputBridgeTest, aClickWithinOneTickPressesAButtonAndAKeyTapEditsText)
    {
        // One button fires on the press (PressedOnClick) and the other, with default flags, on the
        // release.
        auto buttons = [](bool& onPress, bool& onRelease)
        {
            window(
                [&]
                {
                    ImGui::SetCursorScreenPos(ImVec2(100, 100));
                    onPress = ImGui::ButtonEx("press", ImVec2(50, 20), ImGuiButtonFlags_PressedOnClick);
                    ImGui::SetCursorScreenPos(ImVec2(100, 200));
                    onRelease = ImGui::Button("release", ImVec2(50, 20));
                });
        };
        bool onPress = false;
        bool onRelease = false;
        // The first tick only lays the buttons out, so that their hit areas exist when the click
        // comes.
        tick([] {}, [&] { buttons(onPress, onRelease); });
        // (110, 110) lies inside the press button, which spans 100 to 150 across and 100 to 120
        // down.
        tick([&] { click(110, 110); }, [&] { buttons(onPress, onRelease); });
        EXPECT_TRUE(onPress);
        tick([] {}, [&] { buttons(onPress, onRelease); });
        // A PressedOnClick button reports true only in the frame of the press.
        EXPECT_FALSE(onPress);

        // A button that fires on release fires in the frame that shows the release.
        // The host draws the next frame for the release it holds back.
        tick([&] { click(110, 210); }, [&] { buttons(onPress, onRelease); });
        EXPECT_FALSE(onRelease);
        // The bridge still holds the release of that click.
        EXPECT_TRUE(bridge.hasWaitingEvents());
        tick([] {}, [&] { buttons(onPress, onRelease); });
        EXPECT_TRUE(onRelease);
        // Once the held release is shown, nothing waits any more.
        EXPECT_FALSE(bridge.hasWaitingEvents());

        char text[16] = "abc";
        bool entered = false;
        bool editing = false;
        auto field = [&]
        {
            window(
                [&]
                {
                    // Focus is requested until the field reports itself active; the request takes
                    // effect in a later frame, so two ticks pass before the assertion.
                    if (!editing)
                        ImGui::SetKeyboardFocusHere();
                    // With EnterReturnsTrue, InputText returns true only when Enter is pressed.
                    entered = ImGui::InputText("##field", text, sizeof(text), ImGuiInputTextFlags_EnterReturnsTrue);
                    editing = ImGui::IsItemActive();
                });
        };
        tick([] {}, field);
        tick([] {}, field);
        ASSERT_TRUE(editing);
        // End puts the cursor after "c", so the backspace in the next tick turns "abc" into "ab".
        tick([&] { tap(Key::end); }, field);
        tick([&] { tap(Key::backspace); }, field);
        EXPECT_STREQ(text, "ab");
        tick([&] { tap(Key::returnKey); }, field);
        EXPECT_TRUE(entered);
    }

    /// What happens in one tick of an editing case.
    struct Action
    {
        // Selects which bridge call the parameterised test makes for the action.
        enum class Kind
        {
            tap,     ///< press and release `key` with `modifiers`
            press,   ///< press `key` only
            release, ///< release `key` only
            text,    ///< a text event of `text`
        };
        Kind kind = Kind::tap;
        Key key = Key::undefined;
        Input::KeyboardModifiers modifiers{};
        std::string text;
    };

    // A tap carries its modifiers with both the press and the release.
    Action tapOf(Key key, Input::KeyboardModifiers modifiers = noModifiers)
    {
        return Action{Action::Kind::tap, key, modifiers, ""};
    }
    /// Ctrl held around a tap of the key. The window system's modifiers come
    /// as of the end of the tick, when ctrl is up again: only the ctrl key's
    /// own events say it was held.
    std::vector<Action> ctrlTapOf(Key key)
    {
        // Ctrl goes down and up through its own key events, reported with no modifiers, around a
        // tap that is also reported with none.
        return {Action{Action::Kind::press, Key::leftCtrl, noModifiers, ""}, tapOf(key),
                Action{Action::Kind::release, Key::leftCtrl, noModifiers, ""}};
    }
    // The whole string becomes one text event, however many characters it holds.
    Action textOf(const char* text)
    {
        return Action{Action::Kind::text, Key::undefined, noModifiers, text};
    }
    Action pressOf(Key key)
    {
        return Action{Action::Kind::press, key, noModifiers, ""};
    }
    Action releaseOf(Key key)
    {
        return Action{Action::Kind::release, key, noModifiers, ""};
    }

    // One editing case: the ticks to replay after the field is focused with its cursor at the end,
    // and the text expected after them.
    struct EditCase
    {
        const char* name;
        std::vector<std::vector<Action>> ticks; ///< the events of each tick
        const char* result;
    };

    // gtest prints a case by its name in failure messages, not as raw bytes.
    void PrintTo(const EditCase& editCase, std::ostream* out)
    {
        *out << editCase.name;
    }

    class GuiInputEditTest : public GuiInputBridgeTest, public testing::WithParamInterface<EditCase>
    {
    };

    TEST_P(GuiInputEditTest, editsAFieldHoldingAbcWithItsCursorAtTheEnd)
    {
        // 32 bytes leave room for the longest result, "abc" plus two 2-byte characters.
        char text[32] = "abc";
        bool editing = false;
        auto field = [&]
        {
            window(
                [&]
                {
                    if (!editing)
                        ImGui::SetKeyboardFocusHere();
                    ImGui::InputText("##field", text, sizeof(text));
                    editing = ImGui::IsItemActive();
                });
        };
        // Two ticks give the focus request time to take effect, and the tap of End then puts the
        // cursor after "c".
        tick([] {}, field);
        tick([] {}, field);
        tick([&] { tap(Key::end); }, field);
        ASSERT_TRUE(editing);

        // Each inner vector is replayed as the events of a single tick.
        for (const std::vector<Action>& actions : GetParam().ticks)
        {
            auto events = [&]
            {
                for (const Action& action : actions)
                {
                    switch (action.kind)
                    {
                        case Action::Kind::tap: tap(action.key, action.modifiers); break;
                        case Action::Kind::press:
                            bridge.handleGuiKeyboardEvent(true, action.key, action.modifiers);
                            break;
                        case Action::Kind::release:
                            bridge.handleGuiKeyboardEvent(false, action.key, action.modifiers);
                            break;
                        case Action::Kind::text: bridge.handleGuiTextInputEvent(action.text); break;
                    }
                }
            };
            // The events lambda reads `actions` by reference, so it must run before the loop moves
            // on, and tick runs it immediately.
            tick(events, field);
        }
        // Changes still waiting are shown in the frames after.
        for (int idle = 0; idle < 4; idle++)
            tick([] {}, field);
        // Four idle ticks come first, so that any events the bridge still holds have been shown.
        EXPECT_STREQ(text, GetParam().result);
    }

    // Each case's name becomes its test name, so names must be unique identifiers. In
    // ctrlLeftMovesAWordAndLeftAlone, " de" makes "abc de", ctrl and left move the cursor to the
    // start of "de", and "x" gives "abc xde". In eitherShiftSelectsAndCtrlCCopiesAndCtrlVPastes,
    // right shift with left selects "c", ctrl c copies it, End goes to the end and ctrl v pastes,
    // giving "abcc".
    INSTANTIATE_TEST_SUITE_P(
        Keys, GuiInputEditTest,
        testing::Values(
            EditCase{"backspaceDeletesBackwards", {{tapOf(Key::backspace)}}, "ab"},
            EditCase{"twoTapsOfOneKeyInOneTickBothCount", {{tapOf(Key::backspace), tapOf(Key::backspace)}}, "a"},
            EditCase{"leftMovesBack", {{tapOf(Key::left)}, {tapOf(Key::backspace)}}, "ac"},
            EditCase{
                "rightMovesOn", {{tapOf(Key::left)}, {tapOf(Key::left)}, {tapOf(Key::right)}, {textOf("x")}}, "abxc"},
            EditCase{
                "ctrlLeftMovesAWordAndLeftAlone", {{textOf(" de")}, ctrlTapOf(Key::left), {textOf("x")}}, "abc xde"},
            EditCase{"homeAndDelete", {{tapOf(Key::home)}, {tapOf(Key::deleteKey)}}, "bc"},
            EditCase{"endAfterHome", {{tapOf(Key::home)}, {tapOf(Key::end)}, {textOf("d")}}, "abcd"},
            EditCase{"aTextEventOfTwoCharactersEntersBoth", {{textOf("de")}}, "abcde"},
            EditCase{"aTextEventOfTwoByteCharacters", {{textOf("\xc3\xa9\xc3\xa8")}}, "abc\xc3\xa9\xc3\xa8"},
            EditCase{"ctrlZUndoes", {{tapOf(Key::backspace)}, ctrlTapOf(Key{'z'})}, "abc"},
            EditCase{"ctrlRRedoes", {{tapOf(Key::backspace)}, ctrlTapOf(Key{'z'}), ctrlTapOf(Key{'r'})}, "ab"},
            EditCase{"zWithoutCtrlIsALetter", {{tapOf(Key{'z'}), textOf("z")}}, "abcz"},
            EditCase{"ctrlFromTheModifiersAlone", {{tapOf(Key::backspace)}, {tapOf(Key{'z'}, ctrlHeld)}}, "abc"},
            EditCase{"shiftHomeSelectsAndCtrlXCuts",
                     {{pressOf(Key::leftShift), tapOf(Key::home), releaseOf(Key::leftShift)}, ctrlTapOf(Key{'x'})},
                     ""},
            EditCase{"eitherShiftSelectsAndCtrlCCopiesAndCtrlVPastes",
                     {{pressOf(Key::rightShift), tapOf(Key::left), releaseOf(Key::rightShift)},
                      ctrlTapOf(Key{'c'}),
                      {tapOf(Key::end)},
                      ctrlTapOf(Key{'v'})},
                     "abcc"},
            // Shift down in one tick, then Home down, Shift up and Home up in the next.
            EditCase{"shiftLetGoInTheTickOfHomeStillSelects",
                     {{pressOf(Key::leftShift)},
                      {pressOf(Key::home), releaseOf(Key::leftShift), releaseOf(Key::home)},
                      {textOf("x")}},
                     "x"},
            EditCase{"shiftLetGoAfterTwoKeysOfOneTickSelectsWithBoth",
                     {{pressOf(Key::leftShift), tapOf(Key::left), tapOf(Key::left), releaseOf(Key::leftShift)},
                      {textOf("x")}},
                     "ax"},
            EditCase{"escapeKeepsTheEdit", {{textOf("d")}, {tapOf(Key::escape)}}, "abcd"}),
        [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

    TEST_F(GuiInputBridgeTest, everyClickTheWindowSystemCountsAsRepeatedIsADoubleClickAlsoSeveralInOneTick)
    {
        int clicks = 0;
        int doubleClicks = 0;
        auto count = [&]
        {
            // Sampled once per frame, so a count shows how many frames saw a click or a double
            // click.
            clicks += ImGui::IsMouseClicked(ImGuiMouseButton_Left) ? 1 : 0;
            doubleClicks += ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) ? 1 : 0;
        };
        // Two double clicks a few ticks apart: the library's own clock would
        // make the second pair a third and fourth click.
        tick([&] { click(10, 10), click(10, 10, true); }, count);
        // Idle ticks let the bridge show the events it held back, one frame at a time.
        for (int idle = 0; idle < 4; idle++)
            tick([] {}, count);
        tick([&] { click(10, 10), click(10, 10, true); }, count);
        for (int idle = 0; idle < 4; idle++)
            tick([] {}, count);
        // Each pair is a plain click followed by a repeated one, so the two pairs give four
        // clicks, and the two repeated clicks give two double clicks.
        EXPECT_EQ(clicks, 4);
        EXPECT_EQ(doubleClicks, 2);

        // Four clicks in two ticks: the window system counts the last three
        // as repeated.
        clicks = doubleClicks = 0;
        tick([&] { click(10, 10), click(10, 10, true); }, count);
        tick([&] { click(10, 10, true), click(10, 10, true); }, count);
        // Eight idle ticks, because four clicks in two ticks leave more events waiting than one
        // pair does.
        for (int idle = 0; idle < 8; idle++)
            tick([] {}, count);
        EXPECT_EQ(clicks, 4);
        // Three of the four clicks were marked repeated, so three double clicks.
        EXPECT_EQ(doubleClicks, 3);

        // Only a left click is ever a double click; other buttons are still clicks.
        clicks = doubleClicks = 0;
        int rightClicks = 0;
        tick(
            [&]
            {
                // A right press marked repeated still counts as a single click.
                bridge.handleGuiMouseEvent(10, 10, Key::mouseRight, true, true);
                bridge.handleGuiMouseEvent(10, 10, Key::mouseRight, false, false);
                // A key that is not a mouse button, given as the button of a press; the checks
                // below count only the right button.
                bridge.handleGuiMouseEvent(10, 10, Key::f1, true, true);
            },
            [&] { rightClicks += ImGui::IsMouseClicked(ImGuiMouseButton_Right) ? 1 : 0; });
        EXPECT_EQ(rightClicks, 1);
        EXPECT_FALSE(ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Right));
    }

    TEST_F(GuiInputBridgeTest, theWheelScrollsTheChildWindowUnderThePointer)
    {
        float scroll = 0;
        auto list = [&]
        {
            window(
                [&]
                {
                    ImGui::SetCursorScreenPos(ImVec2(100, 100));
                    // A 200 by 100 child at (100, 100) holding 50 lines, so its content overflows
                    // and it can scroll.
                    ImGui::BeginChild("list", ImVec2(200, 100));
                    for (int line = 0; line < 50; line++)
                        ImGui::Text("line %d", line);
                    scroll = ImGui::GetScrollY();
                    ImGui::EndChild();
                });
        };
        // The pointer is placed inside the child before any wheel event.
        tick([&] { bridge.handleGuiMouseMoveEvent(150, 150, 0, 0); }, list);
        tick([] {}, list);
        EXPECT_EQ(scroll, 0);
        // A negative vertical wheel step scrolls the content down, so ScrollY grows; the following
        // tick shows the result.
        tick([&] { bridge.handleGuiMouseWheelEvent(0, -2); }, list);
        tick([] {}, list);
        EXPECT_GT(scroll, 0);
        const float scrolled = scroll;
        // One positive step scrolls back part of the way.
        tick([&] { bridge.handleGuiMouseWheelEvent(0, 1); }, list);
        tick([] {}, list);
        EXPECT_LT(scroll, scrolled);
    }

    TEST_F(GuiInputBridgeTest, theGuiHoldsTheMouseOverAWindowAndWhileAnItemIsActive)
    {
        int value = 50;
        auto panel = [&]
        {
            // The panel covers (100, 100) to (300, 200), and its slider starts at (110, 110) and
            // is 150 wide.
            ImGui::SetNextWindowPos(ImVec2(100, 100), ImGuiCond_Always);
            ImGui::SetNextWindowSize(ImVec2(200, 100), ImGuiCond_Always);
            ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::SetCursorScreenPos(ImVec2(110, 110));
            ImGui::SetNextItemWidth(150);
            ImGui::SliderInt("##value", &value, 0, 100);
            ImGui::End();
            // A window that takes no mouse input never holds it.
            ImGui::SetNextWindowPos(ImVec2(400, 100), ImGuiCond_Always);
            ImGui::SetNextWindowSize(ImVec2(100, 100), ImGuiCond_Always);
            // This window covers (400, 100) to (500, 200) but takes no input.
            ImGui::Begin("label", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs);
            ImGui::End();
        };
        tick([] {}, panel);
        EXPECT_FALSE(bridge.isAnyItemActive());

        // isAnyItemActive answers right after a move, with no new tick, from the windows of the
        // frame already drawn.
        bridge.handleGuiMouseMoveEvent(150, 150, 0, 0);
        EXPECT_TRUE(bridge.isAnyItemActive());
        // (450, 150) is over the NoInputs window, so the GUI does not hold the mouse.
        bridge.handleGuiMouseMoveEvent(450, 150, 0, 0);
        EXPECT_FALSE(bridge.isAnyItemActive());
        bridge.handleGuiMouseMoveEvent(10, 10, 0, 0);
        EXPECT_FALSE(bridge.isAnyItemActive());

        // Dragging the slider out of its window.
        tick([&] { bridge.handleGuiMouseEvent(150, 115, Key::mouseLeft, true, false); }, panel);
        tick([&] { bridge.handleGuiMouseMoveEvent(10, 10, 0, 0); }, panel);
        // The slider keeps the mouse while it is being dragged, even with the pointer at (10, 10),
        // outside every window.
        EXPECT_TRUE(bridge.isAnyItemActive());
        tick([&] { bridge.handleGuiMouseEvent(10, 10, Key::mouseLeft, false, false); }, panel);
        tick([] {}, panel);
        // After the release and one more frame, no item is active and the pointer is outside every
        // window.
        EXPECT_FALSE(bridge.isAnyItemActive());
    }
}
