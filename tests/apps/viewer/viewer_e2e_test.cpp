// The sprite viewer as a user runs it on the synthetic game: a real window
// under Xvfb, clicks and typing from xdotool, screenshots from ImageMagick.

#include <apps/viewer/viewerlayout.h>
#include <components/guimisc/filepick.h>
#include <components/io/kzio.h>

#include <tests/components/render/rendertesting.h>
#include <tests/fixtures/desktopprogram.h>
#include <tests/fixtures/fakezenity.h>
#include <tests/fixtures/syntheticgame.h>
#include <tests/fixtures/tempdir.h>
#include <tests/fixtures/waituntil.h>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

namespace
{
    namespace fs = std::filesystem;
    using namespace std::chrono_literals;
    using RenderTesting::Picture;
    using RenderTesting::rgba;
    using Viewer::ImageRow;
    using Viewer::PickerRow;

    Picture readPng(const std::string& path)
    {
        // SurfacePtr owns the loaded surface; a file SDL_image cannot decode throws with its
        // message.
        Render::SurfacePtr surface(IMG_Load(path.c_str()));
        if (!surface)
            throw std::runtime_error(IMG_GetError());
        return RenderTesting::pictureOf(*surface);
    }

    /// Presses the button as a person does (see RenderTesting::pressGuiButton).
    bool pressLikeAPerson(const Fixtures::DesktopProgram& program, const GuiMisc::GuiRect& button,
                          const std::string& scratchPng)
    {
        // Presses at the rectangle's left edge and its vertical middle, both truncated to whole
        // pixels.
        return RenderTesting::pressGuiButton(program, int(button.x), int(button.centre().y), scratchPng);
    }

    /// The names the viewer lists for the archive, in its order.
    std::vector<std::string> listedNames(const std::string& archive)
    {
        // The archive is opened with an empty second argument, its .cel and .cl2 names are
        // gathered, and it is closed again before the program under test is started.
        KzIO::init(archive, "");
        std::vector<std::string> names = KzIO::listMpqFiles("*.cel");
        std::vector<std::string> cl2 = KzIO::listMpqFiles("*.cl2");
        names.insert(names.end(), cl2.begin(), cl2.end());
        KzIO::quit();
        // std::sort on std::string orders byte-wise, so the position found below is the row the
        // test clicks.
        std::sort(names.begin(), names.end());
        return names;
    }

    TEST(TessaryProgram, loadsTheTypedArchiveShowsAChosenSpriteOverGreenExportsItAndEndsOnSigterm)
    {
        Fixtures::TempDir dir;
        Fixtures::FakeZenity zenity;
        Fixtures::SyntheticGame game = Fixtures::writeSyntheticGame(dir.file("game"), OMBREVEL_SHIPPED_RESOURCES);
        // The binary runs from a copy inside the game directory, which is also its working
        // directory below.
        fs::copy_file(OMBREVEL_TESSARY, game.directory + "/tessary");
        const std::vector<std::string> names = listedNames(game.archivePath);
        const auto sprite = std::find(names.begin(), names.end(), "data\\inv\\objcurs.cel");
        ASSERT_NE(sprite, names.end());
        const int index = int(sprite - names.begin());

        // The program takes the dialog's answer with the environment it starts with.
        const std::string png = dir.file("exported \"cursor\" $(touch PWNED).png");
        zenity.answer(png + "\n");
        zenity.needPointer();
        Fixtures::DesktopProgram tessary(game.directory + "/tessary", {"./tessary"}, game.directory,
                                         {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
        ASSERT_TRUE(tessary.waitForWindow("Tessary"));
        const auto layout = Viewer::ViewerLayout::of(800, 600);
        // Clicks the middle of the picker's edit field, then End followed by shift+Home selects
        // its whole text, so the next typing or BackSpace replaces it.
        auto edit = [&](PickerRow row)
        {
            GuiMisc::GuiRect r = layout.pickerRow(row);
            ImVec2 at = GuiMisc::filePickLayout(r.x, r.y, r.width, Viewer::ViewerLayout::rowHeight,
                                                Viewer::ViewerLayout::pickerLabelWidth)
                            .edit.centre();
            tessary.click(int(at.x), int(at.y));
            // The default ("DIABDAT.MPQ", "Diablo I.txt") selected whole.
            tessary.key("End");
            tessary.key("shift+Home");
        };
        edit(PickerRow::archive);
        tessary.type(game.archivePath);
        edit(PickerRow::listFile);
        // Deleting the selection leaves the list file empty, which is why the expected settings
        // have "listFile = " with nothing after it.
        tessary.key("BackSpace");
        const GuiMisc::GuiRect load = layout.pickerRow(PickerRow::load);
        tessary.click(int(load.centre().x), int(load.centre().y));
        const std::string settings = "[tessary]\nlistFile = \nmpqFile = " + game.archivePath + "\n";
        // waitForFile returns the last content it read, so a mismatch shows what the program
        // actually wrote.
        EXPECT_EQ(Fixtures::waitForFile(game.resourcesPath + "/tessary.ini",
                                        [&](const std::string& content) { return content == settings; }),
                  settings);

        const GuiMisc::GuiRect name = layout.nameRow(index);
        // The click must land inside the 600-pixel-high window for the row to be chosen.
        ASSERT_LT(name.bottom(), 600) << "the sprite's name is in view";
        tessary.click(int(name.centre().x), int(name.centre().y));
        // Frame 0 of the cursors is 33 x 29: green where it is transparent.
        const GuiMisc::GuiRect picture = layout.imageRow(ImageRow::picture, 29);
        Picture shot;
        int green = 0;
        int drawn = 0;
        Fixtures::waitUntil(
            [&]
            {
                tessary.screenshot(dir.file("tessary.png"));
                shot = readPng(dir.file("tessary.png"));
                // The counts are reset on each attempt so that only the last screenshot counts.
                green = drawn = 0;
                for (int y = int(picture.y); y < int(picture.y) + 29; y++)
                    for (int x = int(picture.x); x < int(picture.x) + 33; x++)
                        (shot.at(x, y) == rgba(0, 255, 0, 255) ? green : drawn)++;
                // The wait ends as soon as any backdrop shows, that is, once the sprite's frame
                // has been drawn.
                return green > 0;
            },
            Fixtures::desktopDeadline);
        EXPECT_GT(green, 0) << "the backdrop shows through";
        EXPECT_GT(drawn, 0) << "the frame is drawn over it";
        // 40 pixels in lies past the 33-pixel frame, where the backdrop must not reach.
        EXPECT_NE(shot.at(int(picture.x) + 40, int(picture.y) + 10), rgba(0, 255, 0, 255)) << "33 pixels wide";

        // The dialog opens once the button is let go, when it can have the pointer.
        ASSERT_TRUE(pressLikeAPerson(tessary, layout.imageRow(ImageRow::saveAsPng), dir.file("pressed.png")));
        // The exported file may still be being written, so the test waits until isWholePng accepts
        // it.
        ASSERT_TRUE(Fixtures::waitForFile(png, Fixtures::isWholePng));
        // The export lays frames side by side, so its height is at least that of this 29-high
        // frame.
        EXPECT_GE(readPng(png).height, 29) << "every frame side by side";
        EXPECT_FALSE(fs::exists(dir.file("PWNED")));

        tessary.signal(SIGTERM);
        // A SIGTERM has to end the program with status 0.
        EXPECT_EQ(tessary.waitForExit(), 0);
    }

    TEST(TessaryProgram, thePickersButtonPressedAsAPersonDoesOpensADialogThatCanTakeThePointer)
    {
        Fixtures::TempDir dir;
        Fixtures::FakeZenity zenity;
        Fixtures::SyntheticGame game = Fixtures::writeSyntheticGame(dir.file("game"), OMBREVEL_SHIPPED_RESOURCES);
        fs::copy_file(OMBREVEL_TESSARY, game.directory + "/tessary");
        zenity.answer(game.archivePath + "\n");
        zenity.needPointer();
        Fixtures::DesktopProgram tessary(game.directory + "/tessary", {"./tessary"}, game.directory,
                                         {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
        ASSERT_TRUE(tessary.waitForWindow("Tessary"));
        const auto layout = Viewer::ViewerLayout::of(800, 600);
        const GuiMisc::GuiRect row = layout.pickerRow(PickerRow::archive);
        // Computes the picker's parts the same way the viewer lays out its archive row.
        const GuiMisc::FilePickLayout picker = GuiMisc::filePickLayout(
            row.x, row.y, row.width, Viewer::ViewerLayout::rowHeight, Viewer::ViewerLayout::pickerLabelWidth);
        ASSERT_TRUE(pressLikeAPerson(tessary, picker.button, dir.file("pressed.png")));

        // The chosen path is longer than the default "DIABDAT.MPQ": its text
        // reaches the right part of the field once the picker holds it.
        const GuiMisc::GuiRect beyondDefault{picker.edit.x + 100, picker.edit.y, picker.edit.width - 100,
                                             picker.edit.height};
        ASSERT_TRUE(Fixtures::waitUntil(
            [&]
            {
                tessary.screenshot(dir.file("picked.png"));
                const Picture shot = readPng(dir.file("picked.png"));
                for (int y = int(beyondDefault.y); y < int(beyondDefault.bottom()); y++)
                    for (int x = int(beyondDefault.x); x < int(beyondDefault.right()); x++)
                        if (shot.at(x, y) == rgba(255, 255, 255, 255))
                            return true;
                return false;
            },
            Fixtures::desktopDeadline))
            << "the dialog's answer never reached the picker";
        // The press opened exactly one dialog.
        EXPECT_EQ(zenity.runs().size(), 1u);

        // "load" saves what the picker holds.
        const GuiMisc::GuiRect load = layout.pickerRow(PickerRow::load);
        tessary.click(int(load.centre().x), int(load.centre().y));
        // The list file was not touched here, so the default "Diablo I.txt" is what gets saved.
        const std::string settings = "[tessary]\nlistFile = Diablo I.txt\nmpqFile = " + game.archivePath + "\n";
        EXPECT_EQ(Fixtures::waitForFile(game.resourcesPath + "/tessary.ini",
                                        [&](const std::string& content) { return content == settings; }),
                  settings);

        tessary.signal(SIGTERM);
        EXPECT_EQ(tessary.waitForExit(), 0);
    }
}
