/*
 * Builds the launcher's single full-window ImGui screen each frame from LauncherLayout rectangles:
 * a banner row with two mode buttons, and below it either the help text, the two path pickers and
 * a status line, or the graphics mode's one line, with Play and Close in both modes. The
 * constructor loads three images and the two paths from the user settings. frame builds the GUI,
 * has the handler draw it and reports whether to go on. Play saves the paths and sets
 * mCheckPending, so that the next frame draws the status line before the DataCheck runs; the check
 * either sets mPlayPressed or leaves its problem in mStatus. runLauncher repeats frame until it
 * returns false, saves the paths, tears the GUI down, and after an accepted Play starts the game
 * program that sits beside the launcher.
 */
#include <apps/launcher/launcher.h>

#include <components/diabloexe/datafiles.h>
#include <components/filesystem/path.h>
#include <components/guimisc/filepick.h>
#include <components/io/kzio.h>
#include <components/misc/programlocation.h>
#include <components/misc/runprogram.h>
#include <components/render/guiimages.h>
#include <components/render/render.h>
#include <components/render/spritegroup.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace Launcher
{
    namespace
    {
        // The main window covers the whole screen and stays where it is: it has no title bar,
        // cannot be resized, moved or scrolled, keeps no saved state, and is not raised over its
        // child groups when clicked.
        constexpr ImGuiWindowFlags fixedWindow =
            ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
            ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
        // Groups are placed by hand and never scroll, so content that runs past a group's
        // rectangle is clipped rather than scrolled to.
        constexpr ImGuiWindowFlags group = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;

        const char* const helpText =
            "Ombrevel does not come with the original graphics and data files from Diablo. These must be taken from "
            "an original installation of Diablo. Currently, the only supported versions are v1.09, and v.109b, so "
            "please patch to one of these before trying to use them.";

        // Loads <resources>/launcher/<name> and wraps it in a sprite of the handler. The sprite
        // group may be empty, so the constructor checks its size before it reads the banner's
        // dimensions.
        std::unique_ptr<GuiMisc::GuiSprite> loadImage(GuiMisc::StandaloneGuiHandler& handler, const std::string& name)
        {
            return handler.getSprite(Render::loadNonCelSprite(Misc::getResourcesPath().str() + "/launcher/" + name));
        }

        // Always names frame 0 with a zero size. The draw calls take the size from a layout
        // rectangle, so the image is stretched to fill that rectangle.
        ImTextureID textureOf(const GuiMisc::GuiSprite& sprite)
        {
            // A sprite without frames names frame 0 all the same: the drawing
            // finds no such frame and draws nothing.
            return Render::getGuiTextureId(Render::GuiImage{Render::packGuiImageId(sprite.getId(), 0), 0, 0});
        }

        void centredText(const GuiMisc::GuiRect& rect, const char* text, ImU32 colour)
        {
            // The (0.5, 0.5) alignment centres the text both ways inside rect, and text past the
            // rectangle's edges is clipped. The push and the pop stay paired so that later text
            // keeps the style's colour.
            ImGui::PushStyleColor(ImGuiCol_Text, colour);
            ImGui::RenderTextClipped(rect.min(), rect.max(), text, nullptr, nullptr, ImVec2(0.5f, 0.5f));
            ImGui::PopStyleColor();
        }

        /// A mode button over the banner: the image alone until the pointer
        /// is on it, then the button colours, half transparent.
        bool headerButton(const char* id, const GuiMisc::GuiRect& rect, const GuiMisc::GuiSprite& image)
        {
            ImGui::SetCursorScreenPos(rect.min());
            // PressedOnClick reports the press when the button goes down rather than when it is
            // released, so the mode changes in the frame of the click.
            const bool pressed = ImGui::InvisibleButton(id, rect.size(), ImGuiButtonFlags_PressedOnClick);
            const ImGuiStyle& style = ImGui::GetStyle();
            ImVec4 background(0, 0, 0, 0);
            // The fill is 230/255 ≈ 0.9 opaque while the button is held and 180/255 ≈ 0.71 while
            // hovered; otherwise it is fully transparent and only the image shows.
            if (ImGui::IsItemActive())
                background = ImVec4(style.Colors[ImGuiCol_ButtonActive].x, style.Colors[ImGuiCol_ButtonActive].y,
                                    style.Colors[ImGuiCol_ButtonActive].z, 230.0f / 255.0f);
            else if (ImGui::IsItemHovered())
                background = ImVec4(style.Colors[ImGuiCol_ButtonHovered].x, style.Colors[ImGuiCol_ButtonHovered].y,
                                    style.Colors[ImGuiCol_ButtonHovered].z, 180.0f / 255.0f);
            ImDrawList& drawList = *ImGui::GetWindowDrawList();
            // The fill is drawn before the image so that the image lies on top of it.
            drawList.AddRectFilled(rect.min(), rect.max(), ImGui::ColorConvertFloat4ToU32(background));
            drawList.AddImage(textureOf(image), rect.min(), rect.max());
            return pressed;
        }

        bool button(const GuiMisc::GuiRect& rect, const char* label)
        {
            ImGui::SetCursorScreenPos(rect.min());
            // This also fires on mouse-down, like the mode buttons.
            return ImGui::ButtonEx(label, rect.size(), ImGuiButtonFlags_PressedOnClick);
        }

        /// A group at its place in the window; its content placed by hand.
        bool beginGroup(const char* name, const GuiMisc::GuiRect& rect, ImGuiWindowFlags flags)
        {
            ImGui::SetCursorScreenPos(rect.min());
            // Callers call EndChild whether or not this returns true, as ImGui requires for every
            // BeginChild.
            return ImGui::BeginChild(name, rect.size(), false, group | flags);
        }
    }

    // mUserSettingsPath is declared before mSettings, so it is already built when mSettings is
    // given it; reordering those members would hand mSettings an empty string.
    LauncherWindow::LauncherWindow(GuiMisc::StandaloneGuiHandler& handler, DataCheck check)
        : mHandler(handler), mUserSettingsPath(Misc::getResourcesPath().str() + "/settings-user.ini"),
          mSettings(Misc::getResourcesPath().str() + "/settings-default.ini", mUserSettingsPath),
          mCheck(std::move(check))
    {
        mBanner = loadImage(mHandler, "banner.png");
        mGraphics = loadImage(mHandler, "graphics.png");
        mPlay = loadImage(mHandler, "play.png");
        // When the banner has no frames, the size stays 0 x 0 and the layout then gives the banner
        // row no height.
        if (mBanner->getSpriteGroup().size() > 0)
        {
            const Render::GuiImage banner = mBanner->getGuiImage(0);
            mBannerWidth = float(banner.width);
            mBannerHeight = float(banner.height);
        }

        // The user file is loaded before the reads; a key it lacks yields the empty default.
        mSettings.loadUserSettings();
        mPathExe = mSettings.get<std::string>("Game", "PathEXE", "");
        mPathMpq = mSettings.get<std::string>("Game", "PathMPQ", "");
    }

    bool LauncherWindow::frame()
    {
        const Render::RenderSettings window = Render::getWindowSize();
        const auto width = float(window.windowWidth);
        const auto height = float(window.windowHeight);
        // The layout is recomputed from the current window size each frame, so the widgets follow
        // a resized window.
        const LauncherLayout layout = LauncherLayout::of(width, height, mBannerWidth, mBannerHeight);

        // Set by a "Play" of an earlier frame: this one shows checkingLine.
        const bool checkAfterDrawing = mCheckPending;
        ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Always);
        // With zero padding and the window at the origin, window coordinates equal the layout's
        // screen coordinates. The style variable is popped only after End.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        if (ImGui::Begin("main_window", nullptr, fixedWindow))
        {
            buildModeSelector(layout);
            buildBottomSection(layout);
        }
        // End is called whether or not Begin returned true, as ImGui requires.
        ImGui::End();
        ImGui::PopStyleVar();

        // The host draws the frame built above and reports whether the window was asked to close.
        const bool closeRequested = mHandler.update();
        // The window draws nothing while the check reads the archive: it runs
        // only once the line that says so is on screen.
        if (checkAfterDrawing && !closeRequested)
            check();
        // check() may have just set mPlayPressed, so the loop ends right after the frame in which
        // the check accepted the paths.
        return !(closeRequested || mPlayPressed || mClosePressed);
    }

    void LauncherWindow::buildModeSelector(const LauncherLayout& layout)
    {
        // A group of no height would fill the window: without a banner there is no row.
        if (layout.banner.height < 1)
            return;
        // The banner is drawn first so that the buttons and labels lie on it.
        if (beginGroup("mode_selector", layout.banner, ImGuiWindowFlags_NoBackground))
        {
            ImGui::GetWindowDrawList()->AddImage(textureOf(*mBanner), layout.banner.min(), layout.banner.max());
            // A press changes mMode before the labels below are coloured, so the highlight moves
            // in the same frame.
            if (headerButton("play", layout.playButton, *mPlay))
                mMode = Mode::play;
            if (headerButton("graphics", layout.graphicsButton, *mGraphics))
                mMode = Mode::graphics;
            // The house style's text is white already: the other mode's label
            // takes the dimmed text colour, so that the chosen one stands out.
            const ImU32 white = IM_COL32(255, 255, 255, 255);
            const ImU32 other = ImGui::GetColorU32(ImGuiCol_TextDisabled);
            centredText(layout.playLabel, "PLAY", mMode == Mode::play ? white : other);
            centredText(layout.graphicsLabel, "GRAPHICS", mMode == Mode::graphics ? white : other);
        }
        ImGui::EndChild();
    }

    void LauncherWindow::buildBottomSection(const LauncherLayout& layout)
    {
        if (layout.bottom.height < 1)
            return;
        if (beginGroup("bottom section", layout.bottom, 0))
        {
            // Play and Close sit outside this choice, so both modes show them.
            if (mMode == Mode::graphics)
            {
                centredText(layout.graphicsText, "TODO: reimplement this pane", ImGui::GetColorU32(ImGuiCol_Text));
            }
            else
            {
                ImGui::SetCursorScreenPos(layout.helpText.min());
                // PushTextWrapPos takes a window-local x. After SetCursorScreenPos,
                // GetCursorPos().x is the rectangle's left edge in the group's coordinates, and
                // adding the width gives its right edge.
                ImGui::PushTextWrapPos(ImGui::GetCursorPos().x + layout.helpText.width);
                ImGui::TextUnformatted(helpText);
                ImGui::PopTextWrapPos();

                // The dialog's filter is case-sensitive, and a copy taken
                // from the disc may be named in capitals.
                ImGui::SetCursorScreenPos(layout.exePicker.min());
                // filePick edits mPathExe in place. The label column has the same width in both
                // rows, so the two fields line up.
                GuiMisc::filePick("Diablo.exe", mPathExe, "exe,EXE", layout.exePicker.width, LauncherLayout::rowHeight,
                                  LauncherLayout::pickerLabelWidth);
                ImGui::SetCursorScreenPos(layout.mpqPicker.min());
                GuiMisc::filePick("DIABDAT.MPQ", mPathMpq, "mpq,MPQ", layout.mpqPicker.width, LauncherLayout::rowHeight,
                                  LauncherLayout::pickerLabelWidth);

                // The status row stays blank until a Play sets a line.
                if (!mStatus.empty())
                {
                    ImGui::SetCursorScreenPos(layout.status.min());
                    ImGui::PushTextWrapPos(ImGui::GetCursorPos().x + layout.status.width);
                    ImGui::TextUnformatted(mStatus.c_str(), mStatus.c_str() + mStatus.size());
                    ImGui::PopTextWrapPos();
                }
            }
            // A second Play while a check is pending saves the paths again and schedules the check
            // again.
            if (button(layout.play, "Play"))
                play();
            if (button(layout.close, "Close"))
                mClosePressed = true;
        }
        ImGui::EndChild();
    }

    void LauncherWindow::play()
    {
        // The game reads the paths from the file: paths that did not reach it
        // are not the ones it would play, and are not worth checking.
        mSettings.set("Game", "PathEXE", mPathExe);
        mSettings.set("Game", "PathMPQ", mPathMpq);
        // The check is scheduled only when the save succeeded.
        mCheckPending = mSettings.save();
        if (!mCheckPending)
        {
            // The message names the file that could not be written, and no check follows.
            mStatus = "The paths cannot be saved to " + mUserSettingsPath + ".";
            return;
        }
        // This line is what the next frame draws before check() reads the archive.
        mStatus = checkingLine;
        // The next frame, which shows the line, comes without waiting for input.
        mHandler.keepDrawing();
    }

    void LauncherWindow::check()
    {
        // The game would refuse these files and, started from here, end at
        // once: the launcher stays, and says why, instead.
        mCheckPending = false;
        std::optional<std::string> problem = mCheck(mSettings);
        // Success replaces any earlier message with an empty one, which hides the status row.
        mStatus = problem.value_or("");
        // Only a check that found no problem ends the loop with Play.
        mPlayPressed = !problem;
    }

    void LauncherWindow::saveSettings()
    {
        // runLauncher calls this after the loop however the window was left, so the picker
        // contents are written even when they were never checked.
        mSettings.set("Game", "PathEXE", mPathExe);
        mSettings.set("Game", "PathMPQ", mPathMpq);
        if (!mSettings.save())
            std::fprintf(stderr, "Could not save the data paths to the user settings file\n");
    }

    DataCheck gameDataCheck(std::vector<Misc::Md5Digest> acceptedArchiveDigests)
    {
        // The digests are moved into the closure, so the returned DataCheck owns them for as long
        // as it lives.
        return [digests = std::move(acceptedArchiveDigests)](const Settings::Settings& settings)
        {
            std::optional<DataFilesProblem> problem = dataFilesProblem(settings, digests);
            if (!problem)
                return std::optional<std::string>();
            std::string line = problem->text;
            // Newlines become spaces so that the problem fits the single status line; the same
            // line also goes to standard error.
            std::replace(line.begin(), line.end(), '\n', ' ');
            std::fprintf(stderr, "%s\n", line.c_str());
            return std::optional<std::string>(line);
        };
    }

    int startGame(const std::string& launcherPath)
    {
        // For example, a launcherPath of /opt/game/launcher gives /opt/game/ombrevel.
        const filesystem::path game = filesystem::path(launcherPath).parent_path() / "ombrevel";
        std::string absolute;
        try
        {
            // make_absolute may throw runtime_error; the path is then reported and 1 returned
            // without starting anything.
            absolute = game.make_absolute().str();
        }
        catch (const std::runtime_error& e)
        {
            std::fprintf(stderr, "Cannot start ombrevel: %s: %s\n", game.str().c_str(), e.what());
            return 1;
        }
        ::setenv(startedByLauncherVariable, "1", 1);
        // The variable is set with overwrite, so the child inherits it, and it is removed from
        // this process's environment again once runProgram returns.
        Misc::ProgramRun run = Misc::runProgram(absolute);
        ::unsetenv(startedByLauncherVariable);
        // The exit status of the program is not looked at; only a failure to start it gives 1.
        if (!run.started)
        {
            std::fprintf(stderr, "Cannot start ombrevel: %s\n", run.failure.c_str());
            return 1;
        }
        return 0;
    }

    int runLauncher(int argc, char** argv, const std::vector<Misc::Md5Digest>& acceptedArchiveDigests)
    {
        // Passes nullptr when argc is 0.
        Misc::saveArgv0(argc > 0 ? argv[0] : nullptr);
        std::unique_ptr<GuiMisc::StandaloneGuiHandler> handler =
            GuiMisc::StandaloneGuiHandler::create("Ombrevel Launcher", Render::RenderSettings{800, 600, false});
        if (!handler)
            return 1;
        // The images are files of the resources directory: no archive.
        KzIO::init("", "");

        bool play = false;
        {
            // The scope destroys the window, and with it the sprites it got from the handler,
            // before KzIO::quit and handler.reset.
            LauncherWindow window(*handler, gameDataCheck(acceptedArchiveDigests));
            while (window.frame())
            {
            }
            window.saveSettings();
            play = window.playPressed();
        }
        KzIO::quit();
        handler.reset();
        // The game starts only after the GUI has been torn down.
        return play ? startGame(Misc::programPath().str()) : 0;
    }
}
