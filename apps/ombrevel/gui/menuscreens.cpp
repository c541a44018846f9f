/*
 * Builds the starting menu, the hero selection and the pause menu on top of MenuScreen. Each
 * constructor fills mMenuItems with a draw lambda and an action per entry, and sets the reject
 * action. Each update advances the screen's animations and opens a menuWindow. The window's
 * content lays its pieces out with a local SpaceLayout and then calls drawMenuItems, whose draw
 * lambdas push their rectangles onto that same layout. Any action that changes screens calls
 * setNextScreen and returns stopDrawing, so nothing more of the old screen is drawn in that frame.
 */
#include <apps/ombrevel/gui/menuscreens.h>

#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/gui/savegame.h>
#include <apps/ombrevel/kzrender/fonts.h>
#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/characterstats.h>
#include <components/diabloexe/diabloexe.h>

#include <imgui_internal.h>

#include <array>
#include <cfloat>
#include <cstdio>
#include <string>

namespace KzGui
{
    namespace
    {
        using ActionResult = MenuScreen::ActionResult;
        using DrawFunctionResult = MenuScreen::DrawFunctionResult;

        // The frame period shared by the looped focus and pentagram animations, converted to world
        // ticks each time it is used.
        const FixedPoint menuAnimationPeriod("0.06");

        // Requires a renderer; the result of Renderer::get is dereferenced without a check.
        KzRender::Renderer& renderer()
        {
            return *KzRender::Renderer::get();
        }

        Render::GuiImage frameOf(const char* request, int32_t frame)
        {
            // The sprite group is requested from the renderer on every call, once each frame for
            // the backgrounds.
            return renderer().loadImage(request)->getGuiImage(frame);
        }

        void playLooped(KzRender::AnimationPlayer& player, const char* request)
        {
            player.playAnimation(renderer().loadImage(request), KzWorld::World::getTicksInPeriod(menuAnimationPeriod),
                                 KzRender::AnimationPlayer::AnimationType::Looped, 0);
        }

        /// The marker's current frame at the left and right edges of `rect`,
        /// vertically centred, at the size of the sprite's frame 0.
        void drawMarkers(KzRender::AnimationPlayer& marker, const Rect& rect)
        {
            // With no animation, or a sprite with no frames, no markers are drawn.
            KzRender::KzSpriteGroup* group = marker.getCurrentAnim();
            if (!group || group->frameWidths.empty())
                return;
            // The size comes from frame 0, so markers keep one size even if later frames differ.
            const float w = float(group->frameWidths[0]);
            const float h = float(group->frameHeights[0]);
            const Render::GuiImage frame = marker.getCurrentGuiImage();
            if (frame.width <= 0 || frame.height <= 0)
                return;
            // For example, a rect at y 192 with height 42 and a marker 30 high gives y = 192 + 6 =
            // 198.
            const float y = rect.y + (rect.h - h) / 2;
            ImDrawList& drawList = *ImGui::GetWindowDrawList();
            Render::addGuiImage(drawList, frame, ImVec2(rect.x, y), ImVec2(rect.x + w, y + h));
            // The right marker ends at the rect's right edge, mirroring the left one, which starts
            // at rect.x.
            Render::addGuiImage(drawList, frame, ImVec2(rect.x + rect.w - w, y), ImVec2(rect.x + rect.w, y + h));
        }

        void windowSize(int32_t& width, int32_t& height)
        {
            renderer().getWindowDimensions(width, height);
        }

        bool saveFileExists()
        {
            // Only checks that the file opens for reading in the working directory; its contents
            // are not examined.
            std::FILE* file = std::fopen("save.sav", "rb");
            if (!file)
                return false;
            std::fclose(file);
            return true;
        }
    }

    void menuWindow(const char* name, const Rect& bounds, const Render::GuiImage& background,
                    const std::function<void()>& content)
    {
        // Two style variables are pushed here, and PopStyleVar(2) after End must match that count.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
        // ImGuiCond_Always re-applies position and size every frame, so the window follows changes
        // to the game window's size.
        ImGui::SetNextWindowPos(bounds.min(), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(bounds.w, bounds.h), ImGuiCond_Always);
        constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                           ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                           ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                           ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoBackground;
        if (ImGui::Begin(name, nullptr, flags))
        {
            // An empty GuiImage, as the pause menu passes, skips the background.
            if (background.width > 0 && background.height > 0)
                Render::addGuiImage(*ImGui::GetWindowDrawList(), background, bounds.min(), bounds.max());
            content();
        }
        // End is called whether or not Begin returned true, as ImGui requires.
        ImGui::End();
        ImGui::PopStyleVar(2);
    }

    // Starting menu

    StartingMenuScreen::StartingMenuScreen(MenuHandler& menuHandler)
        : MenuScreen(menuHandler), mSmLogo(menuHandler.createSmLogo())
    {
        playLooped(mFocus42, "ui_art/focus42.pcx&trans=0,255,0&vanim=42");

        // One lambda serves both the reject action and the "Exit Diablo" entry.
        auto exit = [this]()
        {
            mMenuHandler.engine().stop();
            return ActionResult::stopDrawing;
        };
        mRejectAction = exit;

        struct Entry
        {
            const char* text;
            Rect rect;
            std::function<ActionResult()> action;
        };
        // Rectangles are in the 640x480 menu window's coordinates, one 42-pixel row after another.
        const std::array<Entry, 5> entries = {
            Entry{"Single Player", Rect{65, 192, 510, 42},
                  [this]()
                  {
                      // The hero screen takes over at the handler's next update. stopDrawing keeps
                      // this screen from drawing further in the meantime.
                      mMenuHandler.setNextScreen<SelectHeroMenuScreen>();
                      return ActionResult::stopDrawing;
                  }},
            Entry{"Multi Player", Rect{65, 235, 510, 42}, [this]() { return openMultiplayerMenu(mMenuHandler); }},
            Entry{"Replay Intro", Rect{65, 277, 510, 42}, []() { return ActionResult::continueDrawing; }},
            Entry{"Show Credits", Rect{65, 320, 510, 42}, []() { return ActionResult::continueDrawing; }},
            Entry{"Exit Diablo", Rect{65, 363, 510, 42}, exit},
        };
        for (const Entry& entry : entries)
        {
            // Text and rect are copied into the lambda because the entries array is gone once the
            // constructor returns.
            auto draw = [this, text = entry.text, rect = entry.rect](bool isActive)
            {
                // Only valid while menuItems runs, since its local layout is the one these draws
                // push onto.
                SpaceLayout& layout = *SpaceLayout::active();
                layout.push(rect);
                menuText(text, MenuFontColor::gold, 42, textAlignCentered);
                const bool clicked = isRectClickedInactive(layout.current(), ImGuiMouseButton_Left);
                if (isActive)
                    drawMarkers(mFocus42, layout.current());
                // A single click runs the entry at once; hovering alone never changes the active
                // entry.
                return clicked ? DrawFunctionResult::executeAction : DrawFunctionResult::noAction;
            };
            mMenuItems.push_back(MenuItem{draw, entry.action});
        }
    }

    void StartingMenuScreen::update()
    {
        mSmLogo->update();
        mFocus42.update();
        int32_t w = 0;
        int32_t h = 0;
        // The 640x480 window is centred: a 1024x768 game window puts it at (192, 144).
        windowSize(w, h);
        menuWindow("startingScreen", Rect{float(w / 2 - 320), float(h / 2 - 240), 640, 480},
                   frameOf("ui_art/mainmenu.pcx", 0), [this]() { menuItems(); });
    }

    void StartingMenuScreen::menuItems()
    {
        SpaceLayout layout;
        layout.push(Rect{125, 0, 390, 154});
        image(mSmLogo->getCurrentGuiImage());
        // When the screen was replaced or the program is stopping, the footer text is skipped.
        if (drawMenuItems() == ActionResult::stopDrawing)
            return;
        layout.push(Rect{17, 442, 605, 21});
        menuText("Ombrevel", MenuFontColor::silver, 16, textAlignLeft);
    }

    // Hero selection

    SelectHeroMenuScreen::characterInfo::characterInfo(KzWorld::PlayerClass playerClass,
                                                       const DiabloExe::CharacterStats& stats)
        : strength(int32_t(stats.mStrength)), magic(int32_t(stats.mMagic)), dexterity(int32_t(stats.mDexterity)),
          vitality(int32_t(stats.mVitality)), playerClass(playerClass)
    {
    }

    SelectHeroMenuScreen::SelectHeroMenuScreen(MenuHandler& menuHandler)
        : MenuScreen(menuHandler), mSmLogo(menuHandler.createSmLogo())
    {
        playLooped(mFocus, "ui_art/focus.pcx&trans=0,255,0&vanim=30");
        // The class list is built here, so the screen starts in newHero mode with its items ready.
        generateChooseClassMenu();
    }

    void SelectHeroMenuScreen::setType(ContentType type)
    {
        mContentType = type;
        // Switching to newHero rebuilds the items, which re-checks for the save file; heroList
        // keeps the current items.
        if (type == ContentType::newHero)
            generateChooseClassMenu();
    }

    void SelectHeroMenuScreen::generateChooseClassMenu()
    {
        // Leaving this screen goes back to a new starting menu.
        mRejectAction = [this]()
        {
            mMenuHandler.setNextScreen<StartingMenuScreen>();
            return ActionResult::stopDrawing;
        };
        // Cleared first so that rebuilding does not append a second set of entries.
        mMenuItems.clear();

        static const std::array<const char*, 3> classNames = {"Warrior", "Rogue", "Sorceror"};
        // "Load Game" is offered only if save.sav opened when the list was built.
        const int32_t count = saveFileExists() ? 4 : 3;
        for (int32_t index = 0; index < count; index++)
        {
            const char* text = index < 3 ? classNames[size_t(index)] : "Load Game";
            // Rows are 33 apart: index 2 lies at y 344, and "Load Game" at 377.
            const Rect rect{262, 278 + 33 * float(index), 320, 33};
            auto draw = [this, text, rect, index](bool isActive)
            {
                SpaceLayout& layout = *SpaceLayout::active();
                layout.push(rect);
                menuText(text, MenuFontColor::gold, 24, textAlignCentered);
                const bool clicked = isRectClickedInactive(layout.current(), ImGuiMouseButton_Left);
                // A double click runs the entry. A single click only makes it active, so its
                // statistics can be read first.
                const bool doubleClicked = isRectDoubleClickedInactive(layout.current());
                if (isActive)
                {
                    // The active entry refreshes the shown statistics every frame it is drawn. Its
                    // text is the name passed to getCharacterStat, and its index is cast to
                    // PlayerClass, so classNames must follow that enum's order.
                    const DiabloExe::DiabloExe* exe = mMenuHandler.engine().exe();
                    if (index < 3 && exe)
                        mSelectedClassInfo.emplace(KzWorld::PlayerClass(index), exe->getCharacterStat(text));
                    else
                        mSelectedClassInfo.reset();
                    drawMarkers(mFocus, layout.current());
                }
                if (doubleClicked)
                    return DrawFunctionResult::executeAction;
                return clicked ? DrawFunctionResult::setActive : DrawFunctionResult::noAction;
            };
            auto action = [this, index]()
            {
                Engine::EngineMain& engine = mMenuHandler.engine();
                if (index < 3)
                    engine.startGame(KzWorld::PlayerClass(index));
                else if (!engine.startGameFromSave("save.sav"))
                    if (auto* gui = dynamic_cast<GuiManagerImpl*>(engine.guiManager()))
                        gui->dialogs().showMessage(
                            {"Could not load game", "The save file is damaged", "or from another version"});
                // Returns stopDrawing whether the game started or the load failed.
                return ActionResult::stopDrawing;
            };
            mMenuItems.push_back(MenuItem{draw, action});
        }
    }

    void SelectHeroMenuScreen::update()
    {
        mSmLogo->update();
        mFocus.update();
        int32_t w = 0;
        int32_t h = 0;
        windowSize(w, h);
        menuWindow("selectHeroScreen", Rect{float(w / 2 - 320), float(h / 2 - 240), 640, 480},
                   frameOf("ui_art/selhero.pcx", 0), [this]() { content(); });
    }

    void SelectHeroMenuScreen::content()
    {
        SpaceLayout layout;
        layout.push(Rect{125, 0, 390, 154});
        image(mSmLogo->getCurrentGuiImage());
        layout.push(Rect{25, 161, 590, 35});
        // The heading follows the mode; in heroList mode no items are drawn at all.
        menuText(mContentType == ContentType::heroList ? "Single Player Characters" : "New Single Player Hero",
                 MenuFontColor::silver, 30, textAlignCentered);

        struct Statistic
        {
            const char* name;
            float y;
            // A pointer to member lets one loop print each statistic of the selected class.
            int32_t characterInfo::*field;
        };
        static const std::array<Statistic, 5> statistics = {
            Statistic{"Level:", 315, &characterInfo::level},
            Statistic{"Strength:", 351, &characterInfo::strength},
            Statistic{"Magic:", 372, &characterInfo::magic},
            Statistic{"Dexterity:", 393, &characterInfo::dexterity},
            Statistic{"Vitality:", 414, &characterInfo::vitality},
        };
        for (const Statistic& statistic : statistics)
        {
            layout.push(Rect{34, statistic.y, 110, 21});
            menuText(statistic.name, MenuFontColor::silver, 16, textAlignRight);
            layout.push(Rect{154, statistic.y, 40, 21});
            const std::string value =
                mSelectedClassInfo ? std::to_string((*mSelectedClassInfo).*statistic.field) : std::string("--");
            menuText(value.c_str(), MenuFontColor::silver, 16, textCentered);
        }

        // If choosing the class replaced the screen, the portrait is not drawn.
        if (mContentType == ContentType::newHero && chooseClass() == ActionResult::stopDrawing)
            return;

        layout.push(Rect{26, 207, 180, 76});
        // The portrait frame is the class value, or frame 3 when nothing is selected.
        const int32_t portrait = mSelectedClassInfo ? int32_t(mSelectedClassInfo->playerClass) : 3;
        image(frameOf("ui_art/heros.pcx&vanim=76", portrait));
    }

    MenuScreen::ActionResult SelectHeroMenuScreen::chooseClass()
    {
        SpaceLayout& layout = *SpaceLayout::active();
        layout.push(Rect{262, 207, 320, 33});
        menuText("Choose Class", MenuFontColor::silver, 30, textCentered);

        layout.push(Rect{277, 422, 140, 35});
        menuText("OK", MenuFontColor::gold, 30, textCentered);
        // OK runs the active entry's action, as Enter does. These clicks return before
        // drawMenuItems, so queued keys wait until the next frame.
        if (isRectClickedInactive(layout.current(), ImGuiMouseButton_Left))
            return executeActive();

        layout.push(Rect{427, 422, 140, 35});
        menuText("Cancel", MenuFontColor::gold, 30, textCentered);
        // Cancel runs the same reject action as the keyboard's Reject.
        if (isRectClickedInactive(layout.current(), ImGuiMouseButton_Left))
            return mRejectAction();

        // The class entries are drawn last, over the layout already pushed for the heading and
        // buttons.
        return drawMenuItems();
    }

    // Pause menu

    PauseMenuScreen::PauseMenuScreen(MenuHandler& menuHandler, GuiManagerImpl& guiManager)
        : MenuScreen(menuHandler), mGuiManager(guiManager)
    {
        playLooped(mPentagram, "data/pentspin.cel");

        int32_t w = 0;
        int32_t h = 0;
        windowSize(w, h);
        // Frame 0 fixes the pentagram size used for every frame drawn beside the items.
        const Render::GuiImage pentagram = frameOf("data/pentspin.cel", 0);
        const Rect pentagramRect{0, 0, float(pentagram.width), float(pentagram.height)};
        // Five rows of 45 take 225 pixels, so starting at h/2 - 112.5 centres them: a height of
        // 600 gives y0 = 187.
        const int32_t y0 = int32_t(h * 0.5 - 112.5);

        struct Entry
        {
            const char* text;
            std::function<ActionResult()> action;
        };
        auto nothing = []() { return ActionResult::continueDrawing; };
        const std::array<Entry, 5> entries = {
            Entry{"Save Game",
                  [this]()
                  {
                      Engine::EngineMain& engine = mMenuHandler.engine();
                      if (KzWorld::World* world = engine.world())
                          mGuiManager.setSaveFailure(saveGame(*world, "save.sav"));
                      if (!mGuiManager.saveFailure().empty())
                          mGuiManager.dialogs().showMessage("Could not save game");
                      // The pause is toggled whether or not the save succeeded.
                      engine.togglePause();
                      return ActionResult::stopDrawing;
                  }},
            Entry{"Options", nothing},
            Entry{"New Game", nothing},
            Entry{"Load Game", nothing},
            Entry{"Quit Diablo",
                  [this]()
                  {
                      mMenuHandler.engine().stop();
                      return ActionResult::stopDrawing;
                  }},
        };
        for (size_t i = 0; i < entries.size(); i++)
        {
            // Row i starts at y0 + 45 * i.
            const float y = float(y0 + 45 * int32_t(i));
            // The window width is captured once, so the rows keep the horizontal centre they had
            // when the screen was made.
            auto draw = [this, text = entries[i].text, w, y, pentagramRect](bool isActive)
            {
                // The text's width is measured each frame, and the rect is centred on that
                // captured width.
                const float textWidth = bigTGoldTextWidth(text);
                const Rect rect{float(w / 2) - textWidth * 0.5f, y, textWidth, 45};
                SpaceLayout& layout = *SpaceLayout::active();
                layout.push(rect);
                bigTGoldText(text, textCentered);
                const bool clicked = isRectClickedInactive(layout.current(), ImGuiMouseButton_Left);
                if (isActive)
                {
                    // Each pentagram sits one pentagram width plus 4 pixels beyond the text on its
                    // side.
                    const float margin = pentagramRect.w + 4;
                    const Rect screenRect = layout.current();
                    const Rect around{screenRect.x - margin, screenRect.y, screenRect.w + 2 * margin, screenRect.h};
                    const Render::GuiImage frame = mPentagram.getCurrentGuiImage();
                    if (frame.width > 0 && frame.height > 0)
                    {
                        // Centres the pentagram vertically in the 45-pixel row.
                        const float top = around.y + (around.h - pentagramRect.h) / 2;
                        ImDrawList& drawList = *ImGui::GetWindowDrawList();
                        Render::addGuiImage(drawList, frame, ImVec2(around.x, top),
                                            ImVec2(around.x + pentagramRect.w, top + pentagramRect.h));
                        Render::addGuiImage(drawList, frame, ImVec2(around.x + around.w - pentagramRect.w, top),
                                            ImVec2(around.x + around.w, top + pentagramRect.h));
                    }
                }
                return clicked ? DrawFunctionResult::executeAction : DrawFunctionResult::noAction;
            };
            mMenuItems.push_back(MenuItem{draw, entries[i].action});
        }
    }

    void PauseMenuScreen::update()
    {
        mPentagram.update();
        int32_t w = 0;
        int32_t h = 0;
        windowSize(w, h);
        // Covers the whole game window with no background, so the game stays visible around the
        // items.
        menuWindow("pause menu", Rect{0, 0, float(w), float(h)}, Render::GuiImage{},
                   [this]()
                   {
                       // Above the panels and the control panel, which stay
                       // open beneath it and would hide the items in a small window.
                       ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
                       menuItems();
                   });
    }

    void PauseMenuScreen::menuItems()
    {
        int32_t w = 0;
        int32_t h = 0;
        windowSize(w, h);
        SpaceLayout layout;
        const Render::GuiImage title = frameOf("data/diabsmal.cel", 0);
        const auto n = int32_t(mMenuItems.size());
        // The title sits 45 pixels above the first row. With h 600, 5 items and a title 50 high, y
        // = 300 - 112.5 - 50 - 45 = 92.5, which truncates to 92.
        layout.push(Rect{float(w / 2 - title.width / 2), float(int32_t(h * 0.5 - n * 45 * 0.5 - title.height - 45)),
                         float(title.width), float(title.height)});
        image(title);
        // The result is not checked because nothing is drawn after the items.
        drawMenuItems();
    }

    void PauseMenuScreen::bigTGoldText(const char* text, TextAlignment alignment)
    {
        ImGui::PushFont(renderer().bigTGoldFont());
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
        label(text, alignment);
        ImGui::PopStyleColor();
        ImGui::PopFont();
    }

    float PauseMenuScreen::bigTGoldTextWidth(const char* text)
    {
        ImFont* font = renderer().bigTGoldFont();
        // With no font the width is 0, so the row's rect has no width.
        if (!font)
            return 0;
        // Game text is converted first because the ImGui font measures UTF-8.
        const std::string utf8 = KzRender::gameTextToUtf8(text);
        return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, utf8.c_str()).x;
    }
}
