#pragma once

#include <apps/ombrevel/gui/guihelpers.h>
#include <apps/ombrevel/gui/mouseandclickmenu.h>
#include <apps/ombrevel/kzworld/guiservices.h>

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace KzWorld
{
    class Actor;
}

namespace KzGui
{
    class GuiManagerImpl;

    /// A dialog box of the dialog stack: the framed text box centred in the
    /// window, its darkened inside, the header lines and a scrollable option
    /// list whose chosen option's action runs. Derived classes say what to
    /// show, rebuilt every frame from the world, and keep no reference into
    /// the world across frames. Owned by the dialog manager; game thread only.
    class CharacterDialoguePopup
    {
    public:
        enum class UpdateResult
        {
            DoNothing = 0,
            /// The dialog manager removes the dialog and stops the sound.
            PopDialog = 1,
        };

        struct DialogData
        {
            std::vector<MenuEntry> header;
            std::vector<std::vector<MenuEntry>> options;
            /// One per option, in the same order; an empty one does nothing.
            std::vector<std::function<UpdateResult()>> actions;
        };

        /// Sprites of the boxes and of the option list's scroll bar.
        static constexpr const char* wideBoxPath = "data/textbox.cel";
        static constexpr const char* narrowBoxPath = "data/textbox2.cel";
        static constexpr const char* sliderPath = "data/textslid.cel";
        /// Frames of the scroll bar sprite.
        static constexpr int32_t sliderTrackFrame = 13;
        static constexpr int32_t sliderUpFrame = 9;
        static constexpr int32_t sliderDownFrame = 8;

        CharacterDialoguePopup(GuiManagerImpl& guiManager, bool wide, const std::string& greetingAudio);
        virtual ~CharacterDialoguePopup();
        CharacterDialoguePopup(const CharacterDialoguePopup&) = delete;
        CharacterDialoguePopup& operator=(const CharacterDialoguePopup&) = delete;

        /// Draws the box and runs the action of an option chosen in this frame.
        virtual UpdateResult update();
        /// What the box shows in this frame; called once per update of the top dialog.
        virtual DialogData getDialogData() = 0;

        /// Sound paths by purpose; "greeting" always exists (possibly empty).
        const std::unordered_map<std::string, std::string>& dialogueAudio() const { return mDialogueAudio; }
        /// The option list's scroll offset, in pixels.
        ImVec2 scroll() const { return mScroll; }
        int32_t activeOption() const { return mMenu.activeOption(); }
        bool isWide() const { return mWide; }

        /// The box's place: its sprite's frame 0 centred in the game window.
        static Rect boxBounds(bool wide);
        /// Darkens every other pixel inside the box, 3 pixels in from its edge.
        static void drawBackgroundCheckerboard(const Rect& bounds);

    protected:
        /// Pushes the NPC's talk dialog above this one, without a sound.
        void openTalkDialog(const KzWorld::Actor* npc);

        GuiManagerImpl& mGuiManager;
        ImVec2 mScroll{0, 0};
        MouseAndClickMenu mMenu;
        bool mWide;
        std::unordered_map<std::string, std::string> mDialogueAudio;

    private:
        /// The skinned scroll bar beside the option list; returns the new
        /// offset. An arrow moves one option line when pressed and again and
        /// again while held on it; a press on the track beside the thumb moves
        /// one page; the thumb follows the mouse while dragged.
        float drawScrollbar(const Rect& list, float contentHeight, float scrollY);

        /// While the thumb is dragged: where in it the mouse took it.
        std::optional<float> mThumbGrab;
    };
}
