#pragma once

// The sprite viewer `tessary`: pick a game archive and its list file, load
// them, choose a CEL or CL2 file from the sorted list of names, look at its
// frames one by one or animated, and export it as a PNG or an animated GIF.
// The two paths are remembered in tessary.ini in the resources directory.

#include <apps/viewer/viewerlayout.h>
#include <components/guimisc/standaloneguihandler.h>
#include <components/settings/settings.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Viewer
{
    /// The time the animation steps by; the system clock in the program.
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    /// The viewer's window and state, built into the host's GUI frame by
    /// frame. Borrows the host, which must outlive it; owns its settings and
    /// its sprites. The host's thread only.
    class SpriteViewer
    {
    public:
        /// Reads the two paths from tessary.ini (made empty when missing).
        /// `fileName`, when given, is shown once the archive is loaded.
        SpriteViewer(GuiMisc::StandaloneGuiHandler& handler, std::optional<std::string> fileName, Clock clock);
        /// Closes the archive.
        ~SpriteViewer();
        SpriteViewer(const SpriteViewer&) = delete;
        SpriteViewer& operator=(const SpriteViewer&) = delete;

        /// Builds one frame, has the host draw it and replaces the shown
        /// sprite by one chosen in it. False once the window was asked to close.
        bool frame();

        const std::vector<std::string>& getFileList() const { return mFileList; }
        const std::string& getSelectedName() const { return mSelectedName; }
        int32_t getFrameIndex() const { return mFrameIndex; }
        /// Null before a sprite was chosen.
        const GuiMisc::GuiSprite* getShownSprite() const { return mShownSprite.get(); }
        /// What the last "load" reported, shown under the pickers, or above
        /// the names when it listed them: that the list file cannot be read
        /// (the archive is loaded without it), and why it left the pickers
        /// up, one line each; empty before any load and after one that found
        /// names with a readable list file or none.
        const std::string& getLoadProblem() const { return mLoadProblem; }

    private:
        void buildImagePane(const ViewerLayout& layout);
        void buildFileListPane(const ViewerLayout& layout);
        void load();
        void choose(const std::string& name);

        GuiMisc::StandaloneGuiHandler& mHandler;
        Clock mClock;
        std::optional<std::string> mFileName;
        Settings::Settings mSettings;
        std::string mListFile;
        std::string mMpqFile;
        std::vector<std::string> mFileList;
        std::string mSelectedName;
        int32_t mFrameIndex = 0;
        bool mAnimate = false;
        std::chrono::system_clock::time_point mLastStep;
        std::chrono::system_clock::time_point mNow;
        bool mArchiveLoaded = false;
        std::string mLoadProblem;
        std::unique_ptr<GuiMisc::GuiSprite> mShownSprite;
        /// Chosen in this frame: shown from the next, once this one was drawn.
        std::unique_ptr<GuiMisc::GuiSprite> mPendingSprite;
    };

    /// The program: `tessary [filename]`. With more than one argument
    /// "Usage: <argv[0]> [filename]" goes to standard error, without a line
    /// end, and the result is 1; without a window it is 1 too. Otherwise the
    /// viewer runs until its window is closed, and the result is 0.
    int runViewer(int argc, char** argv, const Clock& clock = std::chrono::system_clock::now);
}
