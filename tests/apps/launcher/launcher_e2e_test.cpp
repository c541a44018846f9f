// The launcher as a user runs it: a real window under Xvfb, clicks and typing
// from xdotool, a screenshot from ImageMagick, and a stand-in game program.

#include <apps/launcher/launcherlayout.h>
#include <components/guimisc/filepick.h>

#include <tests/components/render/rendertesting.h>
#include <tests/fixtures/desktopprogram.h>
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

    constexpr uint32_t bannerColour = rgba(30, 140, 220, 255);

    Picture readPng(const std::string& path)
    {
        Render::SurfacePtr surface(IMG_Load(path.c_str()));
        if (!surface)
            throw std::runtime_error(IMG_GetError());
        return RenderTesting::pictureOf(*surface);
    }

    TEST(LauncherProgram, playSavesTheTypedPathsAndStartsTheGameBesideItByItsAbsolutePathWithoutAShell)
    {
        Fixtures::TempDir dir;
        const std::string stage = dir.file("my \"games\" $(touch PWNED)");
        const std::string resources = stage + "/resources";
        fs::create_directories(resources + "/launcher");
        fs::create_directories(resources + "/shaders");
        fs::copy_file(OMBREVEL_LAUNCHER, stage + "/launcher");
        fs::copy_file(OMBREVEL_STUB_GAME, stage + "/ombrevel");
        for (const char* file :
             {"shaders/basic.vert", "shaders/basic.frag", "launcher/play.png", "launcher/graphics.png"})
            fs::copy_file(std::string(OMBREVEL_SHIPPED_RESOURCES) + "/" + file, resources + "/" + file);
        // A flat test banner: 200 x 40 makes a row of 800 x 160.
        RenderTesting::writePng(Picture{200, 40, std::vector<uint32_t>(200 * 40, bannerColour)},
                                resources + "/launcher/banner.png");
        Fixtures::writeFile(resources + "/settings-default.ini", "[Game]\nPathEXE =\nPathMPQ =\n");
        const std::string log = dir.file("game.log");

        Fixtures::DesktopProgram launcher(
            stage + "/launcher", {stage + "/launcher"}, dir.path(),
            {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "OMBREVEL_STUB_GAME_LOG=" + log});
        ASSERT_TRUE(launcher.waitForWindow("Ombrevel Launcher"));
        launcher.screenshot(dir.file("launcher.png"));
        Picture shot = readPng(dir.file("launcher.png"));
        ASSERT_EQ(shot.width, 800);
        for (int x : {170, 400, 799})
            for (int y : {0, 80, 159})
                EXPECT_EQ(shot.at(x, y), bannerColour) << x << ", " << y;
        EXPECT_NE(shot.at(400, 160), bannerColour) << "the row is 800 / 200 x 40 high";

        const auto layout = Launcher::LauncherLayout::of(800, 600, 200, 40);
        auto edit = [](const GuiMisc::GuiRect& row)
        { return GuiMisc::filePickLayout(row.x, row.y, row.width, row.height, 120).edit.centre(); };
        const std::string exe = "/data/the \"game\"/Diablo.exe";
        const std::string mpq = "/data/the $(touch PWNED) game/DIABDAT.MPQ";
        launcher.click(int(edit(layout.exePicker).x), int(edit(layout.exePicker).y));
        launcher.type(exe);
        launcher.click(int(edit(layout.mpqPicker).x), int(edit(layout.mpqPicker).y));
        launcher.type(mpq);
        launcher.click(int(layout.play.centre().x), int(layout.play.centre().y));

        EXPECT_EQ(launcher.waitForExit(), 0);
        EXPECT_EQ(Fixtures::readFile(resources + "/settings-user.ini"),
                  "[Game]\nPathEXE = " + exe + "\nPathMPQ = " + mpq + "\n");
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        EXPECT_EQ(lines, (std::vector<std::string>{"1", fs::canonical(stage + "/ombrevel").string(),
                                                   std::to_string(launcher.pid()), fs::canonical(dir.path()).string()}))
            << "started once, argv its absolute path alone, the launcher its parent";
        EXPECT_FALSE(fs::exists(dir.file("PWNED")));
        EXPECT_FALSE(fs::exists(stage + "/PWNED"));
    }
}
