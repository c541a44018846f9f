#pragma once

#include <apps/ombrevel/kzrender/animationplayer.h>
#include <apps/ombrevel/kzworld/guiservices.h>

#include <imgui.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace KzGui
{
    /// The option list of a dialog box: lines of coloured text, a spinning
    /// pentagram on both sides of the active option, mouse hover and click,
    /// Enter, and Up/Down with key repeat. Lives inside its dialog box, which
    /// owns it; game thread only. It takes no key in the GUI frame in which it
    /// was made: the key that opened its box (Return on a menu item) is still
    /// down in that frame and must not also choose in the new box.
    class MouseAndClickMenu
    {
    public:
        MouseAndClickMenu();

        /// Draws the options into the current window or child (whose scroll
        /// offset `scroll` is, updated when the active option must come into
        /// view). 0 when an option was chosen this frame (the one at
        /// activeOption()), else 1; never 0 without options.
        int update(const std::vector<std::vector<MenuEntry>>& options, ImVec2& scroll);

        int32_t activeOption() const { return mActiveOption; }

    private:
        int32_t mActiveOption = 0;
        int32_t mTicksSinceStep = std::numeric_limits<int32_t>::max();
        int32_t mStepCount = 0;
        KzRender::AnimationPlayer mPentagram;
        ImVec2 mLastMousePosition{0, 0};
        /// The GUI frame count when made; -1 when made outside a GUI context.
        int mCreatedFrame = -1;
    };
}
