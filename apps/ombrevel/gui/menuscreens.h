#pragma once

// The full-window screens of the game program: the starting menu, the hero
// selection and the pause menu.

#include <apps/ombrevel/gui/menuhandler.h>
#include <apps/ombrevel/kzrender/animationplayer.h>
#include <apps/ombrevel/kzworld/playerclass.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace DiabloExe
{
    class CharacterStats;
}

namespace KzGui
{
    class GuiManagerImpl;

    /// The first screen of a program started without a level. Owned by the
    /// menu handler; game thread only.
    class StartingMenuScreen final : public MenuScreen
    {
    public:
        explicit StartingMenuScreen(MenuHandler& menuHandler);
        void update() override;
        void menuItems();

    private:
        std::unique_ptr<KzRender::AnimationPlayer> mSmLogo;
        KzRender::AnimationPlayer mFocus42;
    };

    /// Where a new single-player hero's class is picked, or the saved game
    /// loaded. Owned by the menu handler; game thread only.
    class SelectHeroMenuScreen final : public MenuScreen
    {
    public:
        enum class ContentType
        {
            heroList = 0,
            newHero = 1,
        };

        /// The statistics shown for a class.
        struct characterInfo
        {
            characterInfo(KzWorld::PlayerClass playerClass, const DiabloExe::CharacterStats& stats);

            int32_t level = 1;
            int32_t strength = 0;
            int32_t magic = 0;
            int32_t dexterity = 0;
            int32_t vitality = 0;
            KzWorld::PlayerClass playerClass = KzWorld::PlayerClass::warrior;
        };

        explicit SelectHeroMenuScreen(MenuHandler& menuHandler);
        void update() override;
        void content();
        ActionResult chooseClass();
        void generateChooseClassMenu();
        void setType(ContentType type);

        const std::optional<characterInfo>& selectedClassInfo() const { return mSelectedClassInfo; }

    private:
        std::unique_ptr<KzRender::AnimationPlayer> mSmLogo;
        KzRender::AnimationPlayer mFocus;
        ContentType mContentType = ContentType::newHero;
        std::optional<characterInfo> mSelectedClassInfo;
    };

    /// The menu over a paused game; its "Save Game" writes save.sav. Owned by
    /// the menu handler; game thread only.
    class PauseMenuScreen final : public MenuScreen
    {
    public:
        PauseMenuScreen(MenuHandler& menuHandler, GuiManagerImpl& guiManager);
        void update() override;
        void menuItems();

        static void bigTGoldText(const char* text, TextAlignment alignment);
        static float bigTGoldTextWidth(const char* text);

    private:
        GuiManagerImpl& mGuiManager;
        KzRender::AnimationPlayer mPentagram;
    };

    /// The multiplayer menu made the next screen ("Multi Player" of the starting menu).
    MenuScreen::ActionResult openMultiplayerMenu(MenuHandler& menuHandler);

    /// The window of a full-window screen: fixed, no padding, behind the
    /// game's other windows, with `background` stretched over it when it has
    /// a size; `content` runs when the window is shown.
    void menuWindow(const char* name, const Rect& bounds, const Render::GuiImage& background,
                    const std::function<void()>& content);
}
