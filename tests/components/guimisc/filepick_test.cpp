/*
 * Runs two GuiMisc::filePick rows inside real Dear ImGui frames, fed through GuiInputBridge with
 * made-up mouse, key and text events and with no window system or drawing. A fake zenity answers
 * the browse button. The fixture's frame method does one bridge frame and lays out the window,
 * returning both pickers' results; frames repeats it, because the bridge shows a press and its
 * release in separate frames. Clicks are aimed at rectangles from filePickLayout, so the tests
 * depend on that layout matching where the pickers really draw. They pin down typing, the dialog's
 * result and its one-frame true, opening on release over the button, and paths too long for the
 * field.
 */
#include <components/guimisc/filepick.h>

#include <components/guimisc/guiinputbridge.h>
#include <components/render/guicontext.h>

#include <tests/fixtures/fakezenity.h>

#include <imgui.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    using Input::Key;

    // Shared by frame and layoutOf, so the computed rectangles match the drawn rows.
    constexpr float rowHeight = 30;
    constexpr float labelWidth = 120;

    /// Two pickers in one window at (0, 0), fed through the input bridge
    /// frame by frame; no window system and no drawing.
    class FilePick : public testing::Test
    {
    protected:
        FilePick()
        {
            unsigned char* pixels = nullptr;
            int width = 0;
            int height = 0;
            // Builds the font atlas, which ImGui needs before a frame can begin; the pixel data
            // itself is not used.
            ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        }

        /// One frame with the events given; the pickers' results of that frame.
        std::vector<bool> frame(const std::function<void()>& events = [] {})
        {
            bridge.beginFrame();
            events();
            // The display size matches the 400 by 200 window, and each frame advances 16 ms.
            bridge.endFrame(0.016f, 400, 200);
            // Position and size are forced every frame so the 8-pixel padding assumed by layoutOf
            // holds.
            ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
            ImGui::SetNextWindowSize(ImVec2(400, 200), ImGuiCond_Always);
            ImGui::Begin("pickers", nullptr, ImGuiWindowFlags_NoDecoration);
            std::vector<bool> results;
            // 400 - 16 is the window width less 8 pixels of padding on each side.
            results.push_back(GuiMisc::filePick("DIABDAT.MPQ", first, "mpq,MPQ", 400 - 16, rowHeight, labelWidth));
            results.push_back(GuiMisc::filePick("Diablo.exe", second, "exe", 400 - 16, rowHeight, labelWidth));
            ImGui::End();
            ImGui::Render();
            return results;
        }

        /// Frames until the events have all been shown, plus one: the bridge
        /// shows a press and its release in separate frames. The results of
        /// every frame, in order.
        std::vector<std::vector<bool>> frames(const std::function<void()>& events, int count = 3)
        {
            // Only the first frame carries the events; the rest give the bridge time to show them.
            std::vector<std::vector<bool>> results = {frame(events)};
            for (int i = 1; i < count; i++)
                results.push_back(frame());
            return results;
        }

        /// The picker rows: the window's padding, then one row each, 4 apart.
        static GuiMisc::FilePickLayout layoutOf(int picker)
        {
            // Rows start at y 8 and are 34 apart, so picker 1 sits at y 42.
            return GuiMisc::filePickLayout(8, 8 + float(picker) * (rowHeight + 4), 400 - 16, rowHeight, labelWidth);
        }

        void click(const GuiMisc::GuiRect& rect)
        {
            ImVec2 at = rect.centre();
            // The move comes first so the press lands on the target; the press and the release are
            // queued together, and frames spreads them over frames.
            bridge.handleGuiMouseMoveEvent(int32_t(at.x), int32_t(at.y), 0, 0);
            bridge.handleGuiMouseEvent(int32_t(at.x), int32_t(at.y), Key::mouseLeft, true, false);
            bridge.handleGuiMouseEvent(int32_t(at.x), int32_t(at.y), Key::mouseLeft, false, false);
        }

        void type(const std::string& text) { bridge.handleGuiTextInputEvent(text); }

        static bool anyTrue(const std::vector<std::vector<bool>>& results)
        {
            for (const auto& frame : results)
                for (bool result : frame)
                    if (result)
                        return true;
            return false;
        }

        Fixtures::FakeZenity zenity;
        Render::GuiContextPtr gui = Render::createGuiContext();
        GuiMisc::GuiInputBridge bridge{gui.get()};
        std::string first;
        // The second picker starts with a path, so the tests can check that failed dialogs leave
        // it unchanged.
        std::string second = "/games/Diablo.exe";
    };

    TEST_F(FilePick, layoutPutsTheLabelTheFieldAndTheButtonSideBySide)
    {
        // The label takes 120 at x 10. After a 4-pixel gap the field starts at 134 and is 232
        // wide. After another gap comes the 40-wide button, ending at 410, which is x plus the row
        // width.
        GuiMisc::FilePickLayout layout = GuiMisc::filePickLayout(10, 20, 400, 30, 120);
        EXPECT_EQ(layout.label, (GuiMisc::GuiRect{10, 20, 120, 30}));
        EXPECT_EQ(layout.edit, (GuiMisc::GuiRect{134, 20, 232, 30}));
        EXPECT_EQ(layout.button, (GuiMisc::GuiRect{370, 20, 40, 30}));
        // At a width of 200 the field would be 32 wide, but it is held at 80, so the row runs past
        // its width.
        EXPECT_EQ(GuiMisc::filePickLayout(0, 0, 200, 30, 120).edit.width, 80) << "the field is never narrower";
    }

    TEST_F(FilePick, typingChangesOnlyThatPickersStringEveryFrameAndReturnsFalse)
    {
        // The first frame creates the window, so later clicks have something to hit.
        frame();
        std::vector<std::vector<bool>> results = frames([&] { click(layoutOf(0).edit); });
        results.push_back(frame([&] { type("C:/"); }));
        EXPECT_EQ(first, "C:/");
        results.push_back(frame([&] { type("x"); }));
        EXPECT_EQ(first, "C:/x") << "the string follows each frame's typing";
        EXPECT_EQ(second, "/games/Diablo.exe");
        EXPECT_FALSE(anyTrue(results));
        EXPECT_TRUE(zenity.runs().empty());
    }

    TEST_F(FilePick, theDialogSetsThePathAndTheResultIsTrueInThatFrameOnly)
    {
        zenity.answer("/home/me/my \"games\"/$(touch PWNED)/DIABDAT.MPQ\n");
        frame();
        // The path with shell syntax must be stored verbatim, and the result is true in exactly
        // one of these frames.
        std::vector<std::vector<bool>> results = frames([&] { click(layoutOf(0).button); });
        EXPECT_EQ(first, "/home/me/my \"games\"/$(touch PWNED)/DIABDAT.MPQ");
        EXPECT_EQ(second, "/games/Diablo.exe");
        ASSERT_EQ(zenity.runs().size(), 1u) << "one press opens one dialog";
        EXPECT_EQ(zenity.runs()[0],
                  (std::vector<std::string>{"zenity", "--file-selection", "--file-filter=*.mpq *.MPQ"}));
        int trueFrames = 0;
        for (const auto& r : results)
            trueFrames += r[0] ? 1 : 0;
        EXPECT_EQ(trueFrames, 1);
        EXPECT_EQ(frame(), (std::vector<bool>{false, false}));
    }

    TEST_F(FilePick, theDialogOpensWhenTheButtonIsLetGoOverItNotWhileItIsHeld)
    {
        zenity.answer("/games/DIABDAT.MPQ\n");
        const ImVec2 at = layoutOf(0).button.centre();
        frame();
        // A press held over the button for three frames opens nothing.
        std::vector<std::vector<bool>> held = frames(
            [&]
            {
                bridge.handleGuiMouseMoveEvent(int32_t(at.x), int32_t(at.y), 0, 0);
                bridge.handleGuiMouseEvent(int32_t(at.x), int32_t(at.y), Key::mouseLeft, true, false);
            });
        EXPECT_FALSE(anyTrue(held));
        EXPECT_TRUE(zenity.runs().empty()) << "not on the press";

        // Let go elsewhere: no dialog either.
        frames([&] { bridge.handleGuiMouseEvent(int32_t(at.x) - 60, int32_t(at.y), Key::mouseLeft, false, false); });
        EXPECT_TRUE(zenity.runs().empty());
        EXPECT_EQ(first, "");

        // A fresh press and a release over the button open the dialog once, and that release frame
        // returns true.
        frames([&] { bridge.handleGuiMouseEvent(int32_t(at.x), int32_t(at.y), Key::mouseLeft, true, false); });
        EXPECT_TRUE(zenity.runs().empty());
        EXPECT_TRUE(anyTrue(
            frames([&] { bridge.handleGuiMouseEvent(int32_t(at.x), int32_t(at.y), Key::mouseLeft, false, false); })));
        EXPECT_EQ(zenity.runs().size(), 1u) << "on the release over it";
        EXPECT_EQ(first, "/games/DIABDAT.MPQ");
    }

    TEST_F(FilePick, aCancelledOrFailedDialogLeavesThePath)
    {
        // Cancel, time-out and error statuses, and then a missing zenity, all return false and
        // keep the old path.
        for (int status : {1, 5, 255})
        {
            zenity.answer("/somewhere/else.exe\n", status);
            frame();
            EXPECT_FALSE(anyTrue(frames([&] { click(layoutOf(1).button); }))) << status;
            EXPECT_EQ(second, "/games/Diablo.exe") << status;
        }
        zenity.hide();
        EXPECT_FALSE(anyTrue(frames([&] { click(layoutOf(1).button); })));
        EXPECT_EQ(second, "/games/Diablo.exe");
    }

    TEST_F(FilePick, aPathTooLongForTheFieldShowsNothingAndStaysUntilTheUserTypes)
    {
        // 4095 characters, one more than the field holds: the field shows empty while the string
        // stays, until typing replaces it.
        const std::string longPath = "/" + std::string(4094, 'a');
        first = longPath;
        frames([] {});
        EXPECT_TRUE(first == longPath) << "drawing the picker leaves the string";

        frames([&] { click(layoutOf(0).edit); });
        EXPECT_TRUE(first == longPath) << "a click into the field changes nothing";
        frame([&] { type("b"); });
        EXPECT_EQ(first, "b") << "the field was empty";
    }

    TEST_F(FilePick, aPathThatFitsIsShownAndEditedInPlace)
    {
        // 4093 characters fit. End moves the cursor to the end, and of the typed "bc" only "b"
        // fits.
        const std::string path = "/" + std::string(4092, 'a');
        first = path;
        frame();
        frames([&] { click(layoutOf(0).edit); });
        frame([&] { bridge.handleGuiKeyboardEvent(true, Key::end, {}); });
        frame([&] { bridge.handleGuiKeyboardEvent(false, Key::end, {}); });
        frame([&] { type("bc"); });
        EXPECT_TRUE(first == path + "b") << "the field holds at most 4094 characters; now " << first.size();
    }
}
