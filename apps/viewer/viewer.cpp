#include <apps/viewer/viewer.h>

#include <apps/viewer/viewerlayout.h>
#include <components/guimisc/filedialog.h>
#include <components/guimisc/filepick.h>
#include <components/io/kzio.h>
#include <components/misc/programlocation.h>
#include <components/render/guiimages.h>
#include <components/render/render.h>
#include <components/render/spritegroup.h>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>

namespace Viewer
{
    namespace
    {
        /// A step comes with the first frame drawn more than 101 ms after the last.
        constexpr std::chrono::nanoseconds animationStep(100999999);

        constexpr ImGuiWindowFlags fixedWindow =
            ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
            ImGuiWindowFlags_NoBringToFrontOnFocus;
        constexpr ImGuiWindowFlags noScrollbar = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;

        /// A pane at its place in the window, its rows inset by the group padding.
        bool beginPane(const char* name, const GuiMisc::GuiRect& pane)
        {
            ImGui::SetCursorScreenPos(pane.min());
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding,
                                ImVec2(ViewerLayout::groupPadding, ViewerLayout::groupPadding));
            const bool shown = ImGui::BeginChild(name, pane.size(), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
            ImGui::PopStyleVar();
            return shown;
        }

        /// Puts the cursor on a row the layout gives for the unscrolled pane,
        /// and returns that row where it is now, as wide as the pane's content.
        GuiMisc::GuiRect placeRow(const GuiMisc::GuiRect& pane, const GuiMisc::GuiRect& row)
        {
            ImGui::SetCursorPos(ImVec2(row.x - pane.x, row.y - pane.y));
            const ImVec2 at = ImGui::GetCursorScreenPos();
            return GuiMisc::GuiRect{at.x, at.y, ImGui::GetContentRegionAvail().x, row.height};
        }

        /// Counts the row into the pane's content, so that the pane scrolls to it.
        void endRow(const GuiMisc::GuiRect& row)
        {
            ImGui::SetCursorScreenPos(row.min());
            ImGui::Dummy(row.size());
        }

        /// Text exactly as given (names from an archive may hold anything the
        /// GUI library would otherwise read as markup), clipped to the row,
        /// vertically centred and horizontally at `alignX` (0 left, 0.5 centre).
        void rowText(const GuiMisc::GuiRect& row, const std::string& text, float alignX,
                     ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text))
        {
            const char* end = text.c_str() + text.size();
            const ImVec2 size = ImGui::CalcTextSize(text.c_str(), end, false);
            const ImVec2 at(row.x + std::max(row.width - size.x, 0.0f) * alignX, row.y + (row.height - size.y) / 2);
            const ImVec4 clip(row.x, row.y, row.right(), row.bottom());
            ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at, colour, text.c_str(), end,
                                                0, &clip);
        }

        /// A file name button; the selected one keeps the hover colour.
        bool nameButton(const GuiMisc::GuiRect& row, const std::string& name, bool selected)
        {
            ImGui::SetCursorScreenPos(row.min());
            const bool pressed = ImGui::InvisibleButton("name", row.size(), ImGuiButtonFlags_PressedOnClick);
            ImGuiCol colour = ImGuiCol_Button;
            if (ImGui::IsItemActive())
                colour = ImGuiCol_ButtonActive;
            else if (ImGui::IsItemHovered() || selected)
                colour = ImGuiCol_ButtonHovered;
            ImGui::GetWindowDrawList()->AddRectFilled(row.min(), row.max(), ImGui::GetColorU32(colour));
            rowText(row, name, 0.5f);
            return pressed;
        }

        bool rowButton(const GuiMisc::GuiRect& row, const char* label)
        {
            ImGui::SetCursorScreenPos(row.min());
            return ImGui::ButtonEx(label, row.size(), ImGuiButtonFlags_PressedOnClick);
        }

        /// What a load reported, wrapped within the row.
        void problemText(const GuiMisc::GuiRect& row, const std::string& text)
        {
            ImGui::SetCursorScreenPos(row.min());
            ImGui::PushTextWrapPos(ImGui::GetCursorPos().x + row.width);
            ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
            ImGui::PopTextWrapPos();
            endRow(row);
        }

        /// A row button that opens the save dialog. Unlike the others it acts
        /// on the release: SDL holds the pointer from a press until it handles
        /// the release, and this thread handles nothing while it waits in the
        /// dialog, which could then take no click.
        bool saveButton(const GuiMisc::GuiRect& row, const char* label)
        {
            ImGui::SetCursorScreenPos(row.min());
            return ImGui::Button(label, row.size());
        }

        /// The vertical frame padding that makes a framed widget as high as the row.
        ImVec2 rowFramePadding(const GuiMisc::GuiRect& row)
        {
            return ImVec2(ImGui::GetStyle().FramePadding.x, std::max((row.height - ImGui::GetFontSize()) / 2, 0.0f));
        }
    }

    SpriteViewer::SpriteViewer(GuiMisc::StandaloneGuiHandler& handler, std::optional<std::string> fileName, Clock clock)
        : mHandler(handler), mClock(std::move(clock)), mFileName(std::move(fileName))
    {
        mSettings.loadFromFile(Misc::getResourcesPath().str() + "/tessary.ini");
        mListFile = mSettings.get<std::string>("tessary", "listFile", "Diablo I.txt");
        mMpqFile = mSettings.get<std::string>("tessary", "mpqFile", "DIABDAT.MPQ");
        mLastStep = mClock();
        mNow = mClock();
    }

    SpriteViewer::~SpriteViewer()
    {
        KzIO::quit();
    }

    bool SpriteViewer::frame()
    {
        const Render::RenderSettings window = Render::getWindowSize();
        const auto width = float(window.windowWidth);
        const auto height = float(window.windowHeight);
        const ViewerLayout layout = ViewerLayout::of(width, height);

        ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Always);
        if (ImGui::Begin("main_window", nullptr, fixedWindow | noScrollbar))
        {
            if (beginPane("image", layout.imagePane))
                buildImagePane(layout);
            ImGui::EndChild();
            if (beginPane("file list", layout.fileListPane))
                buildFileListPane(layout);
            ImGui::EndChild();
        }
        ImGui::End();

        const bool quit = mHandler.update();
        mNow = mClock();
        // The frame that showed the old sprite has been drawn: it may go now.
        if (mPendingSprite)
            mShownSprite = std::move(mPendingSprite);
        return !quit;
    }

    void SpriteViewer::buildImagePane(const ViewerLayout& layout)
    {
        const GuiMisc::GuiRect& pane = layout.imagePane;

        GuiMisc::GuiRect row = placeRow(pane, layout.imageRow(ImageRow::name));
        rowText(row, mSelectedName.empty() ? "No image selected" : mSelectedName, 0.5f);
        endRow(row);

        row = placeRow(pane, layout.imageRow(ImageRow::animate));
        ImGui::SetCursorScreenPos(ImVec2(row.x, row.y + (row.height - ImGui::GetFrameHeight()) / 2));
        ImGui::Checkbox("Animate", &mAnimate);
        endRow(row);

        if (!mShownSprite)
            return;
        const Render::SpriteGroup& group = mShownSprite->getSpriteGroup();
        const auto frames = int32_t(group.size());
        const std::pair<ImageRow, std::string> labels[] = {
            {ImageRow::numberOfFrames, fmt::format("Number of Frames: {}", frames)},
            {ImageRow::width, fmt::format("Width: {}", group.getWidth())},
            {ImageRow::height, fmt::format("Height: {}", group.getHeight())},
        };
        for (const auto& [which, text] : labels)
        {
            row = placeRow(pane, layout.imageRow(which));
            rowText(row, text, 0);
            endRow(row);
        }
        // A sprite that could not be read has nothing to step through or export.
        if (frames == 0)
            return;

        row = placeRow(pane, layout.imageRow(ImageRow::frame));
        ImGui::SetCursorScreenPos(row.min());
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, rowFramePadding(row));
        ImGui::SetNextItemWidth(row.width - ImGui::CalcTextSize("Frame").x - ImGui::GetStyle().ItemInnerSpacing.x);
        // The "-" and "+" buttons step by one; one past the last frame wraps
        // to frame 0 below, and so does one before the first.
        const int32_t step = 1;
        ImGui::InputScalar("Frame", ImGuiDataType_S32, &mFrameIndex, &step, &step, "%d");
        ImGui::PopStyleVar();
        endRow(row);

        row = placeRow(pane, layout.imageRow(ImageRow::saveAsPng));
        if (saveButton(row, "save as png"))
            if (std::optional<std::string> path = GuiMisc::saveFileDialog("png"))
                Render::SpriteGroup::toPng(mSelectedName, *path);
        endRow(row);
        row = placeRow(pane, layout.imageRow(ImageRow::saveAsGif));
        if (saveButton(row, "save as gif"))
            if (std::optional<std::string> path = GuiMisc::saveFileDialog("gif"))
                Render::SpriteGroup::toGif(mSelectedName, *path);
        endRow(row);

        if (mAnimate && mNow - mLastStep > animationStep)
        {
            mFrameIndex++;
            mLastStep = mNow;
        }
        // The next step comes with no input to wake the host.
        if (mAnimate)
            mHandler.keepDrawing();
        if (mFrameIndex >= frames || mFrameIndex < 0)
            mFrameIndex = 0;

        const Render::GuiImage image = mShownSprite->getGuiImage(size_t(mFrameIndex));
        row = placeRow(pane, layout.imageRow(ImageRow::picture, float(image.height)));
        const GuiMisc::GuiRect picture{row.x, row.y, float(image.width), float(image.height)};
        ImDrawList& drawList = *ImGui::GetWindowDrawList();
        // The green shows through the sprite's transparent pixels.
        drawList.AddRectFilled(picture.min(), picture.max(), IM_COL32(0, 255, 0, 255));
        drawList.AddImage(Render::getGuiTextureId(image), picture.min(), picture.max());
        endRow(picture);
    }

    void SpriteViewer::buildFileListPane(const ViewerLayout& layout)
    {
        const GuiMisc::GuiRect& pane = layout.fileListPane;

        if (!mArchiveLoaded)
        {
            GuiMisc::GuiRect row = placeRow(pane, layout.pickerRow(PickerRow::archive));
            GuiMisc::filePick("DIABDAT.MPQ", mMpqFile, "mpq,MPQ", row.width, ViewerLayout::rowHeight,
                              ViewerLayout::pickerLabelWidth);
            endRow(row);
            row = placeRow(pane, layout.pickerRow(PickerRow::listFile));
            GuiMisc::filePick("Diablo listfile", mListFile, "txt", row.width, ViewerLayout::rowHeight,
                              ViewerLayout::pickerLabelWidth);
            endRow(row);
            row = placeRow(pane, layout.pickerRow(PickerRow::load));
            if (rowButton(row, "load"))
                load();
            endRow(row);
            if (!mLoadProblem.empty())
                problemText(placeRow(pane, layout.pickerRow(PickerRow::message)), mLoadProblem);
            // The names take the pickers' place from the next frame on.
            return;
        }

        // A load that lists names may still have found the list file
        // unreadable: the line stays above the names, not only on standard error.
        const bool problemShown = !mLoadProblem.empty();
        if (problemShown)
            problemText(placeRow(pane, layout.loadProblemRow()), mLoadProblem);
        for (size_t i = 0; i < mFileList.size(); i++)
        {
            const std::string& name = mFileList[i];
            GuiMisc::GuiRect row = placeRow(pane, layout.nameRow(int(i), problemShown));
            if (ImGui::IsRectVisible(row.min(), row.max()))
            {
                ImGui::PushID(int(i));
                if (nameButton(row, name, name == mSelectedName))
                    choose(name);
                ImGui::PopID();
            }
            endRow(row);
        }
    }

    void SpriteViewer::load()
    {
        mSettings.set("tessary", "listFile", mListFile);
        mSettings.set("tessary", "mpqFile", mMpqFile);
        mSettings.save();

        // The archive layer names the archive's fault on standard error; the
        // window says which of the two files to pick again. The list file is
        // looked at without waiting and only a regular file goes on, so a pipe
        // cannot block here. It only adds names: without it the archive still
        // opens, and its own list of names, when it has one, is shown.
        mFileList.clear();
        std::string listFile = mListFile;
        std::string listProblem;
        if (!listFile.empty() && !KzIO::opensAsRegularFile(listFile))
        {
            listProblem = "The list file \"" + mListFile + "\" cannot be read.";
            listFile.clear();
        }
        std::string problem;
        if (!KzIO::init(mMpqFile, listFile))
            problem = "The archive \"" + mMpqFile + "\" could not be opened.";
        else
        {
            mFileList = KzIO::listMpqFiles("*.cel");
            std::vector<std::string> cl2 = KzIO::listMpqFiles("*.cl2");
            mFileList.insert(mFileList.end(), cl2.begin(), cl2.end());
            std::sort(mFileList.begin(), mFileList.end());
            if (mFileList.empty())
                problem = "No CEL or CL2 file found: pick a list file that names the archive's entries.";
        }
        mLoadProblem = listProblem.empty() || problem.empty() ? listProblem + problem : listProblem + "\n" + problem;
        if (!mLoadProblem.empty())
            std::fprintf(stderr, "%s\n", mLoadProblem.c_str());
        if (!problem.empty())
            return;

        if (mFileName)
            choose(*mFileName);
        mArchiveLoaded = true;
    }

    void SpriteViewer::choose(const std::string& name)
    {
        mSelectedName = name;
        mPendingSprite = mHandler.getSprite(std::make_unique<Render::SpriteGroup>(name));
        mFrameIndex = 0;
    }

    int runViewer(int argc, char** argv, const Clock& clock)
    {
        Misc::saveArgv0(argc > 0 ? argv[0] : nullptr);
        if (argc > 2)
        {
            std::fprintf(stderr, "Usage: %s [filename]", Misc::argv0.c_str());
            return 1;
        }

        std::unique_ptr<GuiMisc::StandaloneGuiHandler> handler =
            GuiMisc::StandaloneGuiHandler::create("Tessary", Render::RenderSettings{800, 600, false});
        if (!handler)
            return 1;
        std::optional<std::string> fileName;
        if (argc == 2)
            fileName = argv[1];
        {
            SpriteViewer viewer(*handler, fileName, clock);
            while (viewer.frame())
            {
            }
        }
        return 0;
    }
}
