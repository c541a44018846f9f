// The launcher as a user runs it: a real window under Xvfb, clicks and typing
// from xdotool, screenshots from ImageMagick, a stand-in file dialog, and a
// stand-in game program that a Play with unusable paths must not start. A
// Play that starts the real game is launcher_game_x11_test's.

#include <apps/launcher/launcherlayout.h>
#include <components/guimisc/filepick.h>

#include <tests/components/render/rendertesting.h>
#include <tests/fixtures/desktopprogram.h>
#include <tests/fixtures/fakezenity.h>
#include <tests/fixtures/tempdir.h>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
    namespace fs = std::filesystem;
    using namespace std::chrono_literals;
    using RenderTesting::Picture;
    using RenderTesting::rgba;

    // Colour of the flat banner that stageLauncher writes; the first test's pixel checks find the
    // banner row by matching this colour exactly.
    constexpr uint32_t bannerColour = rgba(30, 140, 220, 255);

    // Loads a screenshot through SDL_image into a Picture. A file that cannot be loaded throws
    // with SDL_image's error, so a failed screenshot stops the test instead of being compared as
    // an empty picture.
    Picture readPng(const std::string& path)
    {
        Render::SurfacePtr surface(IMG_Load(path.c_str()));
        if (!surface)
            throw std::runtime_error(IMG_GetError());
        return RenderTesting::pictureOf(*surface);
    }

    /// Whether any pixel of the rectangle is white: text drawn there.
    bool holdsText(const Picture& shot, const GuiMisc::GuiRect& rect)
    {
        // Both loops stop at the rectangle's edge and at the picture's edge, so a rectangle
        // reaching past the screenshot reads nothing outside it; only exactly white pixels count.
        for (int y = int(rect.y); y < int(rect.bottom()) && y < shot.height; y++)
            for (int x = int(rect.x); x < int(rect.right()) && x < shot.width; x++)
                if (shot.at(x, y) == rgba(255, 255, 255, 255))
                    return true;
        return false;
    }

    /// The process ids of the children of `pid`.
    std::string childrenOf(pid_t pid)
    {
        std::string children;
        // Each thread of the process has a children file under /proc/<pid>/task/<tid>/ listing the
        // children it started. Joining all of them gives the process's children, so an empty
        // result means it has none.
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task"))
            children += Fixtures::readFile(task.path().string() + "/children");
        return children;
    }

    /// Presses the button as a person does (see RenderTesting::pressGuiButton).
    bool pressLikeAPerson(const Fixtures::DesktopProgram& program, const GuiMisc::GuiRect& button,
                          const std::string& scratchPng)
    {
        // x is the button's left edge and y its vertical middle; scratchPng is passed on
        // unchanged.
        return RenderTesting::pressGuiButton(program, int(button.x), int(button.centre().y), scratchPng);
    }

    /// The launcher and a stand-in game in a folder of their own, with the
    /// resources they need, a flat test banner and no data paths set.
    struct Stage
    {
        std::string directory;
        // The resources folder inside it, where the launcher's shaders, images and settings files
        // go.
        std::string resources;
    };

    Stage stageLauncher(const Fixtures::TempDir& dir)
    {
        Stage stage;
        // The folder's name holds quotes and $(...) shell syntax, so a step that passed the stage
        // path through a shell would create a PWNED file; the first test checks that none appears.
        stage.directory = dir.file("my \"games\" $(touch PWNED)");
        stage.resources = stage.directory + "/resources";
        fs::create_directories(stage.resources + "/launcher");
        fs::create_directories(stage.resources + "/shaders");
        fs::copy_file(OMBREVEL_LAUNCHER, stage.directory + "/launcher");
        fs::copy_file(OMBREVEL_STUB_GAME, stage.directory + "/ombrevel");
        for (const char* file :
             {"shaders/basic.vert", "shaders/basic.frag", "launcher/play.png", "launcher/graphics.png"})
            fs::copy_file(std::string(OMBREVEL_SHIPPED_RESOURCES) + "/" + file, stage.resources + "/" + file);
        // A flat test banner: 200 x 40 makes a row of 800 x 160.
        RenderTesting::writePng(Picture{200, 40, std::vector<uint32_t>(200 * 40, bannerColour)},
                                stage.resources + "/launcher/banner.png");
        // Both data paths are empty in the defaults, so the launcher starts with nothing set and
        // the test types both.
        Fixtures::writeFile(stage.resources + "/settings-default.ini", "[Game]\nPathEXE =\nPathMPQ =\n");
        return stage;
    }

    TEST(LauncherProgram, aPlayWithUnusableTypedPathsKeepsTheOneLauncherUpWithTheReasonAndStartsNothing)
    {
        Fixtures::TempDir dir;
        const Stage staged = stageLauncher(dir);
        const std::string& stage = staged.directory;
        const std::string& resources = staged.resources;
        const std::string log = dir.file("game.log");

        Fixtures::DesktopProgram launcher(
            stage + "/launcher", {stage + "/launcher"}, dir.path(),
            {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "OMBREVEL_STUB_GAME_LOG=" + log});
        ASSERT_TRUE(launcher.waitForWindow("Ombrevel Launcher"));
        launcher.screenshot(dir.file("launcher.png"));
        Picture shot = readPng(dir.file("launcher.png"));
        // The 200 x 40 banner drawn at width 800 is scaled four times, to 800 x 160, so rows 0 to
        // 159 hold the banner and row 160 does not. Columns from 170 lie right of the mode
        // buttons.
        ASSERT_EQ(shot.width, 800);
        for (int x : {170, 400, 799})
            for (int y : {0, 80, 159})
                EXPECT_EQ(shot.at(x, y), bannerColour) << x << ", " << y;
        EXPECT_NE(shot.at(400, 160), bannerColour) << "the row is 800 / 200 x 40 high";
        // Before any Play, the status rectangle under the pickers holds no white text.
        EXPECT_FALSE(holdsText(shot, Launcher::LauncherLayout::of(800, 600, 200, 40).status));

        // The layout the launcher computes for an 800 x 600 window and a 200 x 40 banner, so
        // clicks at its rectangles land on the launcher's widgets.
        const auto layout = Launcher::LauncherLayout::of(800, 600, 200, 40);
        // Centre of a picker row's edit field, laid out with a label width of 120.
        auto edit = [](const GuiMisc::GuiRect& row)
        { return GuiMisc::filePickLayout(row.x, row.y, row.width, row.height, 120).edit.centre(); };
        // Both paths hold quotes and shell syntax and name nothing that exists, so the data check
        // refuses them, and they must be saved character for character.
        const std::string exe = "/data/the \"game\"/Diablo.exe";
        const std::string mpq = "/data/the $(touch PWNED) game/DIABDAT.MPQ";
        launcher.click(int(edit(layout.exePicker).x), int(edit(layout.exePicker).y));
        launcher.type(exe);
        launcher.click(int(edit(layout.mpqPicker).x), int(edit(layout.mpqPicker).y));
        launcher.type(mpq);
        launcher.click(int(layout.play.centre().x), int(layout.play.centre().y));

        // The data check's line shows under the pickers, and the launcher stays.
        bool shown = false;
        // The status line may need several frames to appear, so screenshots are taken repeatedly
        // until white shows in the status rectangle or desktopDeadline passes.
        for (auto deadline = std::chrono::steady_clock::now() + Fixtures::desktopDeadline;
             !shown && std::chrono::steady_clock::now() < deadline;)
        {
            launcher.screenshot(dir.file("refused.png"));
            shown = holdsText(readPng(dir.file("refused.png")), layout.status);
        }
        ASSERT_TRUE(shown) << "no line under the pickers";
        // waitForExit with no wait gives nullopt while the process is still running.
        EXPECT_EQ(launcher.waitForExit(0ms), std::nullopt) << "the launcher is still up";
        EXPECT_EQ(childrenOf(launcher.pid()), "") << "and nothing runs behind it";
        EXPECT_FALSE(fs::exists(log)) << "no game was started";

        // Close makes the launcher exit with 0 and write the typed paths to settings-user.ini as
        // text, with quotes and $(...) kept.
        launcher.click(int(layout.close.centre().x), int(layout.close.centre().y));
        EXPECT_EQ(launcher.waitForExit(), 0);
        EXPECT_EQ(Fixtures::readFile(resources + "/settings-user.ini"),
                  "[Game]\nPathEXE = " + exe + "\nPathMPQ = " + mpq + "\n");
        EXPECT_FALSE(fs::exists(log));
        // No PWNED file in the temp folder or the stage, so neither the typed paths nor the
        // stage's name went through a shell.
        EXPECT_FALSE(fs::exists(dir.file("PWNED")));
        EXPECT_FALSE(fs::exists(stage + "/PWNED"));
    }

    TEST(LauncherProgram, theExecutablePickersButtonPressedAsAPersonDoesOpensADialogThatCanTakeThePointer)
    {
        Fixtures::TempDir dir;
        const Stage stage = stageLauncher(dir);
        Fixtures::FakeZenity zenity;
        const std::string exe = "/data/the \"game\"/DIABLO.EXE";
        zenity.answer(exe + "\n");
        zenity.needPointer();
        Fixtures::DesktopProgram launcher(stage.directory + "/launcher", {stage.directory + "/launcher"}, dir.path(),
                                          {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
        ASSERT_TRUE(launcher.waitForWindow("Ombrevel Launcher"));
        const auto layout = Launcher::LauncherLayout::of(800, 600, 200, 40);
        const GuiMisc::FilePickLayout picker = GuiMisc::filePickLayout(
            layout.exePicker.x, layout.exePicker.y, layout.exePicker.width, layout.exePicker.height, 120);
        // pressLikeAPerson reports whether the press went through; without it nothing after is
        // meaningful, hence ASSERT.
        ASSERT_TRUE(pressLikeAPerson(launcher, picker.button, dir.file("pressed.png")));

        // The field was empty: text in it is the dialog's answer.
        bool shown = false;
        // The edit field starts empty, so the first white pixel in it shows the dialog's answer
        // has arrived; poll until then or until desktopDeadline passes.
        for (auto deadline = std::chrono::steady_clock::now() + Fixtures::desktopDeadline;
             !shown && std::chrono::steady_clock::now() < deadline;)
        {
            launcher.screenshot(dir.file("picked.png"));
            shown = holdsText(readPng(dir.file("picked.png")), picker.edit);
        }
        ASSERT_TRUE(shown) << "the dialog's answer never reached the picker";
        // Exactly one dialog ran, and its last argument is the filter for .exe and .EXE files.
        ASSERT_EQ(zenity.runs().size(), 1u);
        EXPECT_EQ(zenity.runs()[0].back(), "--file-filter=*.exe *.EXE");

        launcher.click(int(layout.close.centre().x), int(layout.close.centre().y));
        EXPECT_EQ(launcher.waitForExit(), 0);
        // Close saves the picked exe path, and PathMPQ stays empty because nothing was typed
        // there.
        EXPECT_EQ(Fixtures::readFile(stage.resources + "/settings-user.ini"),
                  "[Game]\nPathEXE = " + exe + "\nPathMPQ = \n");
    }
}
