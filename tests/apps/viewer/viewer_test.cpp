/*
 * Drives Viewer::SpriteViewer inside the test process. The SpriteViewer fixture writes a small MPQ
 * archive and a tessary.ini into the process resources, creates a StandaloneGuiHandler window, and
 * builds the viewer with a clock that the test moves. SDL mouse, key and text events are pushed at
 * places ViewerLayout computes, and then frames are run. Checks read the viewer's getters, window
 * pixels through GlTesting, the settings file and the runs FakeZenity records. The three Tessary
 * tests at the end run the binary as a child process and check its exit status and messages with
 * no window, no display or too many arguments.
 */
#include <apps/viewer/viewer.h>

#include <apps/viewer/viewerlayout.h>
#include <components/guimisc/filepick.h>
#include <components/render/glfunctions.h>

#include <tests/components/render/gltesting.h>
#include <tests/fixtures/fakezenity.h>
#include <tests/fixtures/mpqbuilder.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/sdlevents.h>
#include <tests/fixtures/specialfiles.h>
#include <tests/fixtures/subprocess.h>
#include <tests/fixtures/tempdir.h>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace
{
    namespace fs = std::filesystem;
    using namespace std::chrono_literals;
    using GuiMisc::GuiRect;
    using RenderTesting::Picture;
    using Viewer::ImageRow;
    using Viewer::PickerRow;

    /// Ten frames of 3 x 2 pixels, each with its own colours.
    std::vector<Fixtures::IndexedFrame> tenFrames()
    {
        std::vector<Fixtures::IndexedFrame> frames;
        // '1' + f % 9 gives '1' through '9' for frames 0 to 8 and '1' again for frame 9; the '.',
        // the 'a' and the row "bcd" are the same in all ten frames.
        for (char f = 0; f < 10; f++)
            frames.push_back(RenderTesting::frameFromRows({std::string{char('1' + f % 9), '.', 'a'}, "bcd"}));
        return frames;
    }

    /// The viewer over a small archive, in this process: a window under the
    /// offscreen driver, input pushed into SDL's queue at the places the
    /// viewer's layout gives, and a clock the test moves.
    class SpriteViewer : public testing::Test
    {
    protected:
        void SetUp() override
        {
            RenderTesting::useResources();
            Fixtures::MpqBuilder archive;
            // The palette the sprites are drawn with.
            archive.add("levels\\towndata\\town.pal", RenderTesting::palette().bytes());
            archive.add("data\\small.cel", RenderTesting::celFile(tenFrames()));
            archive.add("data\\tiny.cel", RenderTesting::celFile({RenderTesting::frameFromRows({"1."})}));
            archive.add("data\\cursor.cel", RenderTesting::celFile({RenderTesting::solidFrame(29, 29, 3)}));
            // These two differ from the others in letter case to check byte-wise sorting, and
            // their contents are no sprite; a .txt entry is never listed.
            archive.add("Data\\Upper.CL2", "not a sprite");
            archive.add("data\\lower.cl2", "not a sprite");
            archive.add("data\\readme.txt", "not listed");
            // The archive's folder name holds quotes and a command substitution; the tests check
            // that no PWNED file appears, so the path never passes through a shell.
            archivePath = dir.file("my \"games\" $(touch PWNED)/DIABDAT.MPQ");
            fs::create_directories(fs::path(archivePath).parent_path());
            archive.write(archivePath);
            // The settings name the archive and an empty list file; load later rewrites this same
            // file.
            settingsPath = Fixtures::processResources().write("tessary.ini", "[tessary]\nmpqFile = " + archivePath +
                                                                                 "\nlistFile = \n");
            handler = GuiMisc::StandaloneGuiHandler::create("Tessary", Render::RenderSettings{800, 600, false});
            ASSERT_TRUE(handler);
            // Frames here run without waiting for input; startOnLongSprite switches waiting on.
            handler->setWaitsForInput(false);
        }

        void start(std::optional<std::string> fileName = std::nullopt)
        {
            // The clock lambda reads now through this, so moving now in frames() changes the time
            // the viewer sees from then on.
            viewer = std::make_unique<Viewer::SpriteViewer>(*handler, std::move(fileName), [this] { return now; });
        }

        /// A sprite of more frames than a second of a held "+" steps through,
        /// so that the frame index counts every step, shown by a host that
        /// waits for input as the program's does.
        void startOnLongSprite()
        {
            // Overwrites the fixture's archive at the same path with a single 100-frame sprite
            // before the viewer opens it.
            Fixtures::MpqBuilder archive;
            archive.add("levels\\towndata\\town.pal", RenderTesting::palette().bytes());
            archive.add("data\\long.cel", RenderTesting::celFile(std::vector<Fixtures::IndexedFrame>(
                                              100, RenderTesting::frameFromRows({"1."}))));
            archive.write(archivePath);
            handler->setWaitsForInput(true);
            start("data\\long.cel");
            load();
            frames(1);
        }

        /// Frames, each one after the clock moved by `step`.
        void frames(int count, std::chrono::milliseconds step = 0ms)
        {
            for (int i = 0; i < count; i++)
            {
                // The clock moves before each frame, so the frame sees the new time; with the
                // default step of 0 it does not move at all.
                now += step;
                ASSERT_TRUE(viewer->frame());
            }
        }

        /// A left click at the middle of the rectangle, and the frames that
        /// show its press and its release.
        void click(const GuiRect& rect)
        {
            ImVec2 at = rect.centre();
            // Motion comes first so the GUI sees the pointer over the rectangle before the press;
            // all three events are queued before any frame runs.
            Fixtures::pushMouseMotion(int32_t(at.x), int32_t(at.y), 0, 0);
            Fixtures::pushMouseButtonDown(SDL_BUTTON_LEFT, int32_t(at.x), int32_t(at.y), 1);
            Fixtures::pushMouseButtonUp(SDL_BUTTON_LEFT, int32_t(at.x), int32_t(at.y));
            frames(3);
        }

        void load()
        {
            // One frame runs before the click so the load button has been drawn once.
            frames(1);
            click(layout.pickerRow(PickerRow::load));
        }

        /// Clicks the name in the list.
        void choose(const std::string& name)
        {
            const std::vector<std::string>& list = viewer->getFileList();
            auto found = std::find(list.begin(), list.end(), name);
            ASSERT_NE(found, list.end()) << name;
            // The second argument tells nameRow that a load problem line stands above the names,
            // which moves the rows down.
            click(layout.nameRow(int(found - list.begin()), !viewer->getLoadProblem().empty()));
        }

        /// The Animate box at the left end of its row.
        GuiRect animateBox() const
        {
            GuiRect row = layout.imageRow(ImageRow::animate);
            // A square with the row's height as its side, at the row's left end.
            return GuiRect{row.x, row.y, row.height, row.height};
        }

        /// The "+" button of the Frame field: the two square step buttons end
        /// the field, before its label.
        GuiRect plusButton() const
        {
            const GuiRect row = layout.imageRow(ImageRow::frame);
            // The field ends where the label "Frame" and its inner spacing begin; for example,
            // with a row ending at 780, a label 40 wide and a spacing of 4, the field ends at 736
            // and "+" spans 736 - row.height to 736.
            const float fieldRight =
                row.right() - ImGui::CalcTextSize("Frame").x - ImGui::GetStyle().ItemInnerSpacing.x;
            return GuiRect{fieldRight - row.height, row.y, row.height, row.height};
        }

        /// The textures of the sprite shown now.
        std::vector<uint32_t> shownTextures() const
        {
            std::vector<uint32_t> textures;
            const Render::SpriteGroup& group = viewer->getShownSprite()->getSpriteGroup();
            // One GL texture name per frame of the shown sprite's group.
            for (size_t f = 0; f < group.size(); f++)
                textures.push_back(Render::toTexture(group[f]));
            return textures;
        }

        Fixtures::TempDir dir;
        Fixtures::FakeZenity zenity;
        std::string archivePath;
        std::string settingsPath;
        const Viewer::ViewerLayout layout = Viewer::ViewerLayout::of(800, 600);
        std::chrono::system_clock::time_point now{std::chrono::seconds(1000)};
        // The viewer holds a reference to *handler, so it is declared after handler: members are
        // destroyed in reverse order, and the viewer goes first.
        std::unique_ptr<GuiMisc::StandaloneGuiHandler> handler;
        std::unique_ptr<Viewer::SpriteViewer> viewer;
    };

    TEST_F(SpriteViewer, loadListsTheCelAndCl2NamesSortedByteWiseAndRemembersThePaths)
    {
        start();
        load();
        // Sorting is byte-wise, so 'D' (0x44) puts "Data\\Upper.CL2" before every "data\\" name;
        // the palette and readme are not listed.
        EXPECT_EQ(viewer->getFileList(),
                  (std::vector<std::string>{"Data\\Upper.CL2", "data\\cursor.cel", "data\\lower.cl2", "data\\small.cel",
                                            "data\\tiny.cel"}));
        // Load saves the paths it used, in the same form the fixture wrote.
        EXPECT_EQ(Fixtures::readFile(settingsPath), "[tessary]\nmpqFile = " + archivePath + "\nlistFile = \n");
        EXPECT_FALSE(fs::exists(dir.file("PWNED")));
    }

    TEST_F(SpriteViewer, startedWithANameItShowsThatSpriteOverGreenInTheFirstFrameAfterLoad)
    {
        start("data\\small.cel");
        load();
        ASSERT_NE(viewer->getShownSprite(), nullptr);
        EXPECT_EQ(viewer->getSelectedName(), "data\\small.cel");
        EXPECT_EQ(viewer->getShownSprite()->getSpriteGroup().size(), 10u);

        // The picture row is asked for at the sprite's height of 2.
        const GuiRect picture = layout.imageRow(ImageRow::picture, 2);
        frames(1);
        const uint32_t green = RenderTesting::rgba(0, 255, 0, 255);
        // '.' is transparent and shows the green backdrop; '1' and 'a' through 'd' are palette
        // entries 1 and 10 to 13.
        EXPECT_EQ(GlTesting::readWindow(int32_t(picture.x), int32_t(picture.y), 3, 2),
                  (Picture{3,
                           2,
                           {RenderTesting::paletteColour(1), green, RenderTesting::paletteColour(10),
                            RenderTesting::paletteColour(11), RenderTesting::paletteColour(12),
                            RenderTesting::paletteColour(13)}}));
    }

    TEST_F(SpriteViewer, animatedATenFrameSpriteStepsThroughEveryFrameAndBackToTheFirst)
    {
        start("data\\small.cel");
        load();
        click(animateBox());
        // After 50 ms and then twenty frames of 51 ms, 1070 ms have passed; a step every 102 ms,
        // one per two frames, gives ten steps, from 0 through 9 and back to 0.
        frames(1, 50ms);
        std::vector<int32_t> seen = {viewer->getFrameIndex()};
        for (int i = 0; i < 20; i++)
        {
            frames(1, 51ms);
            if (viewer->getFrameIndex() != seen.back())
                seen.push_back(viewer->getFrameIndex());
        }
        EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0})) << "one step per 102 ms";

        click(animateBox());
        // click() moves no clock, so the index read here is the one the stop left.
        const int32_t stopped = viewer->getFrameIndex();
        // A further second of clock time must not move a stopped animation.
        frames(5, 200ms);
        EXPECT_EQ(viewer->getFrameIndex(), stopped);
    }

    TEST_F(SpriteViewer, theFrameStepsByOneWithItsButtonsAndWrapsAtBothEnds)
    {
        start("data\\small.cel");
        load();
        frames(1);
        const GuiRect plus = plusButton();
        // "-" is the same-sized square just left of "+", one inner spacing away.
        const GuiRect minus{plus.x - ImGui::GetStyle().ItemInnerSpacing.x - plus.width, plus.y, plus.width,
                            plus.height};

        std::vector<int32_t> seen;
        for (const GuiRect* button : {&plus, &plus, &minus, &minus, &minus})
        {
            click(*button);
            seen.push_back(viewer->getFrameIndex());
        }
        // From 0, "+" twice gives 1 and 2, and "-" three times gives 1, 0 and then 0 again.
        EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 1, 0, 0})) << "one before the first wraps to it";
        for (int i = 0; i < 10; i++)
            click(plus);
        EXPECT_EQ(viewer->getFrameIndex(), 0) << "one past the last wraps to the first";
    }

    TEST_F(SpriteViewer, plusHeldStillStepsAtTheRepeatRateAndAFieldBeingEditedLetsTheHostWait)
    {
        startOnLongSprite();
        const ImVec2 plus = plusButton().centre();

        // A button held still sends no event; the GUI repeats it on its own
        // clock once it was held a quarter of a second, many times a second.
        Fixtures::pushMouseMotion(int32_t(plus.x), int32_t(plus.y), 0, 0);
        Fixtures::pushMouseButtonDown(SDL_BUTTON_LEFT, int32_t(plus.x), int32_t(plus.y), 1);
        // The real steady clock is used because the GUI repeats a held button on its own clock,
        // not on the test's now, which stays fixed here.
        const auto pressed = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - pressed < 1s)
            frames(1);
        Fixtures::pushMouseButtonUp(SDL_BUTTON_LEFT, int32_t(plus.x), int32_t(plus.y));
        frames(1);
        const int32_t steps = viewer->getFrameIndex();
        EXPECT_GE(steps, 6) << "at least six repeats in one second";
        frames(3);
        EXPECT_EQ(viewer->getFrameIndex(), steps) << "none once it is let go";

        // An edited field is an active item too, but nothing in it changes
        // without input: the host goes back to waiting for it.
        const GuiRect row = layout.imageRow(ImageRow::frame);
        // The square at the row's left end lies inside the Frame field, so the click starts
        // editing it.
        click(GuiRect{row.x, row.y, row.height, row.height});
        int drawn = 0;
        const auto editing = std::chrono::steady_clock::now();
        for (; std::chrono::steady_clock::now() - editing < 1s; drawn++)
            frames(1);
        // With the host waiting for input, a second holds only a few frames.
        EXPECT_LE(drawn, 6) << "the frames that settle the GUI, then waits of half a second";
    }

    TEST_F(SpriteViewer, aButtonHeldWhileAnotherWindowTakesTheFocusIsLetGoSoTheHostWaitsAndHoveringPlusStepsNothing)
    {
        startOnLongSprite();
        const int32_t x = int32_t(plusButton().centre().x);
        const int32_t y = int32_t(plusButton().centre().y);

        // Pressed on "+", then moved out of the window and let go of over
        // another one that took the focus meanwhile: the window system sends
        // no release.
        Fixtures::pushMouseMotion(x, y, 0, 0);
        Fixtures::pushMouseButtonDown(SDL_BUTTON_LEFT, x, y, 1);
        frames(1);
        // The pointer leaves the window and the focus goes with no button-up event, as when
        // another window takes the press.
        Fixtures::pushMouseMotion(-20, -30, -20 - x, -30 - y);
        Fixtures::pushWindowFocusLost();
        int drawn = 0;
        const auto focusLost = std::chrono::steady_clock::now();
        for (; std::chrono::steady_clock::now() - focusLost < 1s; drawn++)
            frames(1);
        EXPECT_LE(drawn, 6) << "the frames that settle the GUI, then waits of half a second";

        // Back over "+" with no button down.
        const int32_t shown = viewer->getFrameIndex();
        // The relative motion is the move from (-20, -30) back to the button.
        Fixtures::pushMouseMotion(x, y, x + 20, y + 30);
        const auto back = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - back < 1s)
            frames(1);
        // Only hovering follows the lost focus, and the frame must not change.
        EXPECT_EQ(viewer->getFrameIndex(), shown);
    }

    TEST_F(SpriteViewer, aLoadThatFindsNoSpriteKeepsThePickersAndSaysWhyInTheWindow)
    {
        Fixtures::MpqBuilder noSprites;
        noSprites.add("data\\readme.txt", "no sprites here");
        const std::string noSpritesPath = dir.file("nosprites.mpq");
        noSprites.write(noSpritesPath);
        const std::string listed = dir.write("names.txt", "data\\small.cel\n");
        const struct
        {
            // Each case gives the settings to write and the exact problem text expected; a missing
            // list file and an archive without sprites each add their own line, joined by a
            // newline.
            std::string archive, listFile, problem;
        } cases[] = {
            {dir.file("gone.mpq"), "", "The archive \"" + dir.file("gone.mpq") + "\" could not be opened."},
            {noSpritesPath, "", "No CEL or CL2 file found: pick a list file that names the archive's entries."},
            {noSpritesPath, dir.file("gone.txt"),
             "The list file \"" + dir.file("gone.txt") +
                 "\" cannot be read.\nNo CEL or CL2 file found: pick a list file that names the archive's entries."},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.problem);
            Fixtures::writeFile(settingsPath,
                                "[tessary]\nmpqFile = " + c.archive + "\nlistFile = " + c.listFile + "\n");
            start();
            // Standard error is captured around load to check that the problem is also printed
            // there, ending in a newline.
            testing::internal::CaptureStderr();
            load();
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(viewer->getLoadProblem(), c.problem);
            EXPECT_NE(err.find(c.problem + "\n"), std::string::npos) << err;
            EXPECT_TRUE(viewer->getFileList().empty());

            // The message is drawn under "load", and the pickers still work.
            const GuiRect message = layout.pickerRow(PickerRow::message);
            const Picture shown =
                GlTesting::readWindow(int32_t(message.x), int32_t(message.y), int32_t(message.width), 20);
            EXPECT_GT(std::count(shown.pixels.begin(), shown.pixels.end(), RenderTesting::rgba(255, 255, 255, 255)), 0)
                << "text in the message row";
            const GuiRect archiveRow = layout.pickerRow(PickerRow::archive);
            const GuiMisc::FilePickLayout picker =
                GuiMisc::filePickLayout(archiveRow.x, archiveRow.y, archiveRow.width, Viewer::ViewerLayout::rowHeight,
                                        Viewer::ViewerLayout::pickerLabelWidth);
            zenity.answer(archivePath + "\n");
            // Clicking the archive picker's button runs the fake dialog once per case, which the
            // count after the loop checks.
            click(picker.button);
            // The viewer is destroyed before the next case starts a new one over the rewritten
            // settings.
            viewer.reset();
        }
        EXPECT_EQ(zenity.runs().size(), std::size(cases)) << "the pickers stay";

        // A readable list file naming a sprite, over the fixture's archive, loads with no problem
        // and five names.
        Fixtures::writeFile(settingsPath, "[tessary]\nmpqFile = " + archivePath + "\nlistFile = " + listed + "\n");
        start();
        load();
        EXPECT_EQ(viewer->getLoadProblem(), "");
        EXPECT_EQ(viewer->getFileList().size(), 5u) << "a readable list file";
    }

    TEST_F(SpriteViewer, aListFileThatCannotBeReadIsReportedAndTheArchivesOwnNamesAreListed)
    {
        fs::create_directories(dir.file("a folder"));
        const std::string fifo = dir.file("names.txt");
        Fixtures::makeFifo(fifo);
        // A missing file, a folder and a FIFO that nobody writes; each must be reported as
        // unreadable while the archive's own five names are still listed.
        for (const std::string& listFile : {dir.file("gone.txt"), dir.file("a folder"), fifo})
        {
            SCOPED_TRACE(listFile);
            Fixtures::writeFile(settingsPath,
                                "[tessary]\nmpqFile = " + archivePath + "\nlistFile = " + listFile + "\n");
            start();
            // fired() tells afterwards whether the load was left waiting on the FIFO; release()
            // ends the watch before stderr is read.
            Fixtures::FifoWatchdog watchdog(fifo);
            testing::internal::CaptureStderr();
            load();
            watchdog.release();
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(watchdog.fired()) << "the load waited for a writer";
            const std::string line = "The list file \"" + listFile + "\" cannot be read.";
            EXPECT_EQ(viewer->getLoadProblem(), line);
            EXPECT_NE(err.find(line + "\n"), std::string::npos) << err;
            EXPECT_EQ(viewer->getFileList(),
                      (std::vector<std::string>{"Data\\Upper.CL2", "data\\cursor.cel", "data\\lower.cl2",
                                                "data\\small.cel", "data\\tiny.cel"}));

            // Frames after the names took the pickers' place, the line still
            // stands above them, starting at the pane's left where no
            // centred name reaches; the names below it are chosen where
            // the layout puts them.
            frames(2);
            const GuiRect problem = layout.loadProblemRow();
            // A 40 x 20 strip at the start of the problem row.
            const Picture shown = GlTesting::readWindow(int32_t(problem.x), int32_t(problem.y), 40, 20);
            EXPECT_GT(std::count(shown.pixels.begin(), shown.pixels.end(), RenderTesting::rgba(255, 255, 255, 255)), 0)
                << "text at the start of the problem row";
            // The problem line ends at or above the first name row as laid out when a problem is
            // shown.
            EXPECT_LE(problem.bottom(), layout.nameRow(0, true).y);
            choose("data\\cursor.cel");
            EXPECT_EQ(viewer->getSelectedName(), "data\\cursor.cel");
            viewer.reset();
        }
    }

    TEST_F(SpriteViewer, saveAsPngWritesExactlyTheChosenPathAndCancelWritesNothing)
    {
        start();
        load();
        // Ten frames of 3 x 2 pixels, so the PNG below should be 30 x 2.
        choose("data\\small.cel");
        frames(1);

        // A folder with a space, and a name with an apostrophe, double quotes and a command
        // substitution; the last checks look for PWNED in both folders.
        const std::string png = dir.file("out dir/it's \"here\" $(touch PWNED).png");
        fs::create_directories(fs::path(png).parent_path());
        zenity.answer(png + "\n");
        click(layout.imageRow(ImageRow::saveAsPng));
        ASSERT_EQ(zenity.runs().size(), 1u);
        // The exact argument list the viewer gives zenity for a PNG save.
        EXPECT_EQ(zenity.runs()[0], (std::vector<std::string>{"zenity", "--file-selection", "--save",
                                                              "--confirm-overwrite", "--file-filter=*.png"}));
        Render::SurfacePtr written(IMG_Load(png.c_str()));
        ASSERT_TRUE(written) << IMG_GetError();
        EXPECT_EQ(written->w, 30) << "ten frames of 3 x 2 side by side";
        EXPECT_EQ(written->h, 2);

        const std::string gif = dir.file("out dir/anim.gif");
        zenity.answer(gif + "\n");
        click(layout.imageRow(ImageRow::saveAsGif));
        EXPECT_EQ(zenity.runs().back().back(), "--file-filter=*.gif");
        // A GIF file starts with the six bytes "GIF89a".
        EXPECT_EQ(Fixtures::readFile(gif).substr(0, 6), "GIF89a");

        // The fake dialog prints a path but exits with status 1, so the viewer must not write it.
        zenity.answer(dir.file("cancelled.png") + "\n", 1);
        click(layout.imageRow(ImageRow::saveAsPng));
        // The dialog still ran, making three runs in all.
        EXPECT_EQ(zenity.runs().size(), 3u);
        EXPECT_FALSE(fs::exists(dir.file("cancelled.png")));
        EXPECT_FALSE(fs::exists(dir.file("PWNED")));
        EXPECT_FALSE(fs::exists(fs::path(png).parent_path() / "PWNED"));
    }

    TEST_F(SpriteViewer, loadActsOnThePressAndTheSaveRowsOpenTheirDialogOnlyWhenLetGo)
    {
        start();
        frames(1);
        auto button = [&](const GuiRect& rect, bool down)
        {
            const ImVec2 at = rect.centre();
            Fixtures::pushMouseMotion(int32_t(at.x), int32_t(at.y), 0, 0);
            if (down)
                Fixtures::pushMouseButtonDown(SDL_BUTTON_LEFT, int32_t(at.x), int32_t(at.y), 1);
            else
                Fixtures::pushMouseButtonUp(SDL_BUTTON_LEFT, int32_t(at.x), int32_t(at.y));
            // Three frames after each single event, so a press and its release are seen in
            // separate calls.
            frames(3);
        };
        button(layout.pickerRow(PickerRow::load), true);
        // The list is already filled while the button is still held.
        EXPECT_EQ(viewer->getFileList().size(), 5u) << "loaded while held";
        button(layout.pickerRow(PickerRow::load), false);
        choose("data\\small.cel");

        // Both save rows get a cancelled answer, so no file is written.
        zenity.answer(dir.file("cancelled") + "\n", 1);
        size_t runs = 0;
        for (ImageRow row : {ImageRow::saveAsPng, ImageRow::saveAsGif})
        {
            button(layout.imageRow(row), true);
            EXPECT_EQ(zenity.runs().size(), runs) << "no dialog while held";
            button(layout.imageRow(row), false);
            EXPECT_EQ(zenity.runs().size(), ++runs) << "one when let go";
        }
    }

    TEST_F(SpriteViewer, aSpriteWithNoFramesShowsItsNameAndNothingToStepOrExport)
    {
        // An answer is ready, so any dialog that opened would be counted; none may open.
        zenity.answer(dir.file("never.png") + "\n");
        // A name the archive lacks, and a .cl2 entry whose bytes are no sprite; both show a sprite
        // with zero frames.
        for (const char* name : {"data\\missing.cel", "data\\lower.cl2"})
        {
            SCOPED_TRACE(name);
            start(name);
            load();
            ASSERT_NE(viewer->getShownSprite(), nullptr);
            EXPECT_EQ(viewer->getShownSprite()->getSpriteGroup().size(), 0u);
            click(animateBox());
            click(layout.imageRow(ImageRow::saveAsPng));
            click(layout.imageRow(ImageRow::saveAsGif));
            // 600 ms of clock time with nothing to step: the index stays 0.
            frames(3, 200ms);
            EXPECT_EQ(viewer->getFrameIndex(), 0);
            EXPECT_TRUE(zenity.runs().empty()) << "no export buttons";
            viewer.reset();
        }
    }

    TEST_F(SpriteViewer, choosingSpritesInTurnKeepsOnlyTheShownSpritesTexturesAlive)
    {
        start();
        load();
        std::set<uint32_t> released;
        std::vector<uint32_t> previous;
        const char* const names[] = {"data\\small.cel", "data\\tiny.cel", "data\\cursor.cel"};
        // Each of 500 choices cycles through the three sprites; released gathers the textures of
        // earlier choices, minus those shown now, and none of them may still be a texture.
        for (int i = 0; i < 500; i++)
        {
            choose(names[i % 3]);
            ASSERT_EQ(viewer->getSelectedName(), names[i % 3]);
            std::vector<uint32_t> shown = shownTextures();
            released.insert(previous.begin(), previous.end());
            for (uint32_t texture : shown)
                released.erase(texture); // names are reused once freed
            for (uint32_t texture : released)
                ASSERT_FALSE(GlTesting::isTexture(texture)) << "choice " << i << ", texture " << texture;
            previous = shown;
        }
    }

    TEST_F(SpriteViewer, aTypedArchivePathIsSavedOnLoadAndABadArchiveLeavesAnEmptyList)
    {
        start();
        frames(1);
        const GuiMisc::FilePickLayout picker =
            GuiMisc::filePickLayout(layout.pickerRow(PickerRow::archive).x, layout.pickerRow(PickerRow::archive).y,
                                    layout.pickerRow(PickerRow::archive).width, Viewer::ViewerLayout::rowHeight,
                                    Viewer::ViewerLayout::pickerLabelWidth);
        click(picker.edit);
        // End moves the cursor past the typed path, so the text below is appended, giving a path
        // ending in ".gone".
        Fixtures::pushKeyDown(SDLK_END);
        Fixtures::pushKeyUp(SDLK_END);
        frames(2);
        Fixtures::pushText(".gone");
        frames(2);
        click(layout.pickerRow(PickerRow::load));

        EXPECT_TRUE(viewer->getFileList().empty());
        // The typed path is saved even though loading it failed.
        EXPECT_EQ(Fixtures::readFile(settingsPath), "[tessary]\nmpqFile = " + archivePath + ".gone\nlistFile = \n");
    }

    TEST(Tessary, withoutAWindowSaysWhyAndFails)
    {
        Fixtures::TempDir dir;
        Fixtures::ProcessResult run =
            Fixtures::runProcess(OMBREVEL_TESSARY, {"tessary"}, dir.path(), {"SDL_VIDEODRIVER=dummy"});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.out.find("Could not create window"), std::string::npos) << run.out;
    }

    TEST(Tessary, withNoDisplaySaysSoAndFailsRatherThanRunOnUnseen)
    {
        Fixtures::TempDir dir;
        // No DISPLAY or WAYLAND_DISPLAY: SDL would fall back to a driver that
        // draws into memory. A driver asked for that cannot start fails too.
        for (const std::vector<std::string>& environment :
             {std::vector<std::string>{}, std::vector<std::string>{"SDL_VIDEODRIVER=x11"}})
        {
            Fixtures::ChildProcess tessary(OMBREVEL_TESSARY, {"tessary"}, dir.path(), environment);
            // Waits up to 60 seconds; if the child dies from a signal, its number is printed with
            // the failure.
            const Fixtures::ProcessResult& run = tessary.wait(std::chrono::seconds(60));
            EXPECT_EQ(run.exitStatus, 1) << "signal " << run.signal;
            EXPECT_NE(run.err.find("No display could be opened: "), std::string::npos) << run.err;
        }
    }

    TEST(Tessary, moreThanOneArgumentPrintsTheUsageWithNoLineEndAndFails)
    {
        Fixtures::TempDir dir;
        // Two arguments; the usage line uses argv[0] as given, goes to standard error without a
        // newline, and nothing is printed on standard output.
        Fixtures::ProcessResult run = Fixtures::runProcess(OMBREVEL_TESSARY, {"./tessary", "a", "b"}, dir.path());
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.err, "Usage: ./tessary [filename]");
        EXPECT_EQ(run.out, "");
    }
}
