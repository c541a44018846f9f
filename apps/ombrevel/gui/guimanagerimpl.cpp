/*
 * Builds the game interface each frame. update looks at whether a game runs and is paused, then
 * draws the pause menu, the side panels, the bottom menu, spell selection and the dialog stack, or
 * the menu screens outside a game. Afterwards it blocks the player's local input while any dialog
 * or menu screen is up. Panels share one left and one right slot, described by a table indexed by
 * PanelType. Keyboard actions arrive through notify and digit keys through keyPress, which edits a
 * gold split only while a split target is set; every window goes through beginWindow, which strips
 * input while paused or under a dialog.
 */
#include <apps/ombrevel/gui/guimanagerimpl.h>

#include <apps/ombrevel/engine/localinputhandler.h>
#include <apps/ombrevel/gui/menuscreens.h>
#include <apps/ombrevel/kzrender/fonts.h>
#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/item.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <apps/ombrevel/kzworld/world.h>

#include <algorithm>
#include <array>
#include <cfloat>

namespace KzGui
{
    namespace
    {
        struct PanelInfo
        {
            PanelPlacement placement;
            const char* background;
            const char* name;
        };

        // Entry i describes the PanelType whose value is i, since panelInfo indexes by the
        // enumeration's value; reordering either one breaks the lookup.
        constexpr std::array<PanelInfo, 5> panels = {
            PanelInfo{PanelPlacement::none, nullptr, "none"},
            PanelInfo{PanelPlacement::right, "data/inv/inv.cel", "inventory"},
            PanelInfo{PanelPlacement::right, "data/spellbk.cel", "spells"},
            PanelInfo{PanelPlacement::left, "data/char.cel", "character"},
            PanelInfo{PanelPlacement::left, "data/quest.cel", "quests"},
        };

        const PanelInfo* panelInfo(PanelType type)
        {
            const auto index = static_cast<size_t>(type);
            // An out-of-range type gives null, which the callers turn into no placement, no
            // background and an empty name.
            return index < panels.size() ? &panels[index] : nullptr;
        }

        /// The flags every window of the interface has: fixed, no title, never
        /// saved, not focused by appearing.
        constexpr ImGuiWindowFlags baseWindowFlags =
            ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
    }

    PanelPlacement panelPlacementByType(PanelType type)
    {
        const PanelInfo* info = panelInfo(type);
        return info ? info->placement : PanelPlacement::none;
    }

    const char* bgImgPath(PanelType type)
    {
        const PanelInfo* info = panelInfo(type);
        return info ? info->background : nullptr;
    }

    const char* panelName(PanelType type)
    {
        const PanelInfo* info = panelInfo(type);
        return info ? info->name : "";
    }

    GuiManagerImpl::GuiManagerImpl(Engine::EngineMain& engine)
        : mDialogManager(*this), mEngine(engine), mPentagram(std::make_unique<KzRender::AnimationPlayer>()),
          mMenuHandler(std::make_unique<MenuHandler>(engine))
    {
        // Without a renderer the pentagram player gets no animation; the frame period of 0.06 is
        // converted to world ticks.
        if (KzRender::Renderer* renderer = KzRender::Renderer::get())
            mPentagram->playAnimation(renderer->loadImage("data/pentspn2.cel"),
                                      KzWorld::World::getTicksInPeriod(FixedPoint("0.06")),
                                      KzRender::AnimationPlayer::AnimationType::Looped, 0);
        startingScreen();
    }

    GuiManagerImpl::~GuiManagerImpl() = default;

    void GuiManagerImpl::startingScreen()
    {
        mMenuHandler->setNextScreen<StartingMenuScreen>();
    }

    void GuiManagerImpl::updateAnimations()
    {
        mPentagram->update();
    }

    void GuiManagerImpl::update(bool inGame, bool paused, const KzWorld::HoverStatus& hover)
    {
        KzRender::Renderer* renderer = KzRender::Renderer::get();
        // The small font is pushed for the whole frame; the early return below pops it too, which
        // keeps ImGui's font stack balanced.
        ImGui::PushFont(renderer ? renderer->smallFont() : nullptr);

        KzWorld::World* world = mEngine.world();
        // The player is fetched again every frame rather than kept, so a replaced world is picked
        // up.
        mPlayer = world ? world->getCurrentPlayer() : nullptr;
        mHoverText.clear();

        if (inGame)
        {
            // In a game with no current player nothing is drawn, and the input block is left as it
            // was.
            if (!mPlayer)
            {
                ImGui::PopFont();
                return;
            }
            if (paused)
            {
                // Pausing opens the pause menu only when no screen is showing or queued; unpausing
                // disables whatever menu was up.
                if (!mMenuHandler->hasActiveScreen() && !mMenuHandler->hasNextScreen())
                    mMenuHandler->setNextScreen<PauseMenuScreen>(*this);
                mMenuHandler->update();
            }
            else if (mMenuHandler->hasActiveScreen() || mMenuHandler->hasNextScreen())
            {
                mMenuHandler->disable();
            }

            updateAnimations();

            inventoryPanel();
            spellsPanel();
            questsPanel();
            characterPanel();
            bottomMenu(hover);
            spellSelectionMenu();
            mDialogManager.update();
        }
        else if (mDialogManager.empty())
        {
            mMenuHandler->update();
        }
        else
        {
            // A message over the menus (a save that would not load) is modal:
            // the screen beneath is drawn but sees no click until it is gone.
            ImGuiIO& io = ImGui::GetIO();
            // Clicks are saved, cleared while the menus update, then restored so updateTop below
            // still hands them to the message box.
            const auto clicked = std::to_array(io.MouseClicked);
            const auto doubleClicked = std::to_array(io.MouseDoubleClicked);
            std::fill(std::begin(io.MouseClicked), std::end(io.MouseClicked), false);
            std::fill(std::begin(io.MouseDoubleClicked), std::end(io.MouseDoubleClicked), false);
            mMenuHandler->update();
            std::copy(clicked.begin(), clicked.end(), std::begin(io.MouseClicked));
            std::copy(doubleClicked.begin(), doubleClicked.end(), std::begin(io.MouseDoubleClicked));
            mDialogManager.updateTop();
        }

        if (Engine::LocalInputHandler* input = mEngine.localInputHandler())
        {
            // Checked after the updates above, so a dialog closed in this frame unblocks input at
            // once.
            if (!mDialogManager.empty() || mMenuHandler->hasActiveScreen() || mMenuHandler->hasNextScreen())
                input->blockInput();
            else
                input->unblockInput();
        }

        ImGui::PopFont();
    }

    bool GuiManagerImpl::anyPanelIsOpen() const
    {
        return mLeftPanel != PanelType::none || mRightPanel != PanelType::none || mShowSpellSelectionMenu;
    }

    void GuiManagerImpl::closeAllPanels()
    {
        mLeftPanel = PanelType::none;
        mRightPanel = PanelType::none;
        mShowSpellSelectionMenu = false;
        // Closing every panel also cancels any gold split in progress.
        mGoldSplitTarget = nullptr;
    }

    bool GuiManagerImpl::hotkeysEnabled() const
    {
        // Panel hotkeys need a running game, no gold split in progress and an empty dialog stack.
        return mEngine.isInGame() && !mGoldSplitTarget && mDialogManager.empty();
    }

    PanelType& GuiManagerImpl::getPanelAtLocation(PanelPlacement placement)
    {
        // Any placement other than left, including none, selects the right slot, so
        // togglePanel(PanelType::none) always leaves the right slot empty.
        return placement == PanelPlacement::left ? mLeftPanel : mRightPanel;
    }

    const PanelType& GuiManagerImpl::getPanelAtLocation(PanelPlacement placement) const
    {
        return placement == PanelPlacement::left ? mLeftPanel : mRightPanel;
    }

    void GuiManagerImpl::togglePanel(PanelType type)
    {
        PanelType& slot = getPanelAtLocation(panelPlacementByType(type));
        // Toggling the open type closes it; another type on the same side replaces it.
        slot = slot == type ? PanelType::none : type;
        // Any change that leaves the right slot without the inventory cancels the gold split.
        if (mRightPanel != PanelType::inventory)
            mGoldSplitTarget = nullptr;
    }

    void GuiManagerImpl::drawPanel(PanelType type, const std::function<void()>& content)
    {
        const PanelPlacement placement = panelPlacementByType(type);
        if (getPanelAtLocation(placement) != type)
            return;
        KzRender::Renderer* renderer = KzRender::Renderer::get();
        if (!renderer)
            return;
        KzRender::KzSpriteGroup* background = renderer->loadImage(bgImgPath(type));
        const Render::GuiImage frame = background->getGuiImage(0);
        int32_t windowWidth = 0;
        int32_t windowHeight = 0;
        renderer->getWindowDimensions(windowWidth, windowHeight);
        const int32_t x = placement == PanelPlacement::right ? windowWidth - frame.width : 0;
        // Left panels sit at x 0 and right ones flush with the right edge. Vertically the frame is
        // centred in the height above a 125-pixel band, e.g. (600 - 125 - 352) / 2 = 61 with
        // integer division.
        const int32_t y = (windowHeight - 125 - frame.height) / 2;
        beginImageWindow(panelName(type), Rect{float(x), float(y), float(frame.width), float(frame.height)},
                         ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                             ImGuiWindowFlags_NoBringToFrontOnFocus,
                         frame, content, false);
    }

    void GuiManagerImpl::beginWindow(const char* name, const Rect& bounds, ImGuiWindowFlags flags,
                                     const std::function<void()>& content, bool isModal)
    {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        // Non-modal windows take no input while a dialog is open or the game is paused; panels
        // pass false, so a dialog covers them.
        if (mEngine.isPaused() || (!mDialogManager.empty() && !isModal))
            flags |= ImGuiWindowFlags_NoInputs;
        ImGui::SetNextWindowPos(bounds.min(), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(bounds.w, bounds.h), ImGuiCond_Always);
        // End and the style pop run even when Begin reports the window hidden, as ImGui's pairing
        // requires.
        if (ImGui::Begin(name, nullptr, flags | baseWindowFlags))
            content();
        ImGui::End();
        ImGui::PopStyleVar();
    }

    void GuiManagerImpl::beginImageWindow(const char* name, const Rect& bounds, ImGuiWindowFlags flags,
                                          const Render::GuiImage& background, const std::function<void()>& content,
                                          bool isModal)
    {
        beginWindow(
            name, bounds, flags | ImGuiWindowFlags_NoBackground,
            [&]()
            {
                const ImVec2 origin = ImGui::GetWindowPos();
                const ImVec2 size = ImGui::GetWindowSize();
                // ImGui's own background is turned off and the image is stretched over the whole
                // window first, so the content draws on top of it.
                Render::addGuiImage(*ImGui::GetWindowDrawList(), background, origin,
                                    ImVec2(origin.x + size.x, origin.y + size.y));
                content();
            },
            isModal);
    }

    void GuiManagerImpl::smallText(const char* text, TextColor color, TextAlignment alignment)
    {
        KzRender::Renderer* renderer = KzRender::Renderer::get();
        ImGui::PushFont(renderer ? renderer->smallFont() : nullptr);
        ImGui::PushStyleColor(ImGuiCol_Text, getGuiColor(color));
        label(text, alignment);
        ImGui::PopStyleColor();
        ImGui::PopFont();
    }

    void GuiManagerImpl::fillTextField(float x, float y, float width, const char* text, TextColor color)
    {
        KzRender::Renderer* renderer = KzRender::Renderer::get();
        ImFont* font = renderer ? renderer->smallFont() : nullptr;
        // The field's height is the small font's size even if another font is current, matching
        // the font smallText pushes.
        const float height = font ? font->FontSize : ImGui::GetFontSize();
        // Outside a layout the field ignores x, y and width and flows at the cursor.
        if (SpaceLayout* layout = SpaceLayout::active())
            layout->push(Rect{x, y, width, height});
        smallText(text, color);
    }

    float GuiManagerImpl::smallTextWidth(const char* text) const
    {
        KzRender::Renderer* renderer = KzRender::Renderer::get();
        ImFont* font = renderer ? renderer->smallFont() : nullptr;
        if (!font)
            return 0;
        const std::string utf8 = KzRender::gameTextToUtf8(text);
        // A wrap width of 0 and an unbounded maximum give the single-line width of the whole text.
        return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, utf8.c_str()).x;
    }

    bool GuiManagerImpl::isLastWidgetHovered() const
    {
        // Tests the rectangle the next widget would take, which inside a layout is the last pushed
        // one; outside a layout it is a row of the font's height at the cursor. While paused,
        // nothing counts as hovered.
        return !mEngine.isPaused() && isRectHoveredInactive(nextWidgetRect(ImGui::GetFontSize()));
    }

    void GuiManagerImpl::notify(Engine::KeyboardInputAction action)
    {
        using Engine::KeyboardInputAction;
        // Inputs are dropped when there is no current player or input handler; otherwise they are
        // tagged with the player's id.
        auto addInput = [&](const auto& data)
        {
            if (!mPlayer)
                return;
            if (Engine::LocalInputHandler* input = mEngine.localInputHandler())
                input->addInput(KzWorld::PlayerInput(data, mPlayer->getId()));
        };
        // Returns false when hotkeys are off, and the caller then returns before the menu handler
        // sees the action.
        auto toggle = [&](auto&& change)
        {
            if (!hotkeysEnabled())
                return false;
            change();
            return true;
        };

        switch (action)
        {
            case KeyboardInputAction::Accept:
                if (mGoldSplitTarget)
                {
                    // A count of 0 closes the split without sending anything; otherwise the chosen
                    // amount goes from the target's inventory cell to the cursor.
                    if (mGoldSplitCount > 0)
                    {
                        const auto [column, row] = mGoldSplitTarget->getInvCoords();
                        addInput(KzWorld::PlayerInput::SplitGoldStackIntoCursorData{column, row, mGoldSplitCount});
                    }
                    mGoldSplitTarget = nullptr;
                }
                break;
            case KeyboardInputAction::Reject: mGoldSplitTarget = nullptr; break;
            case KeyboardInputAction::ToggleInventory:
                if (!toggle([&] { togglePanel(PanelType::inventory); }))
                    return;
                break;
            case KeyboardInputAction::ToggleQuests:
                if (!toggle([&] { togglePanel(PanelType::quests); }))
                    return;
                break;
            case KeyboardInputAction::ToggleCharacterInfo:
                if (!toggle([&] { togglePanel(PanelType::character); }))
                    return;
                break;
            case KeyboardInputAction::ToggleSpellbook:
                if (!toggle([&] { togglePanel(PanelType::spells); }))
                    return;
                break;
            case KeyboardInputAction::ToggleSpellSelection:
                if (!toggle([&] { mShowSpellSelectionMenu = !mShowSpellSelectionMenu; }))
                    return;
                break;
            case KeyboardInputAction::SpellHotkeyF5:
            case KeyboardInputAction::SpellHotkeyF6:
            case KeyboardInputAction::SpellHotkeyF7:
            case KeyboardInputAction::SpellHotkeyF8:
                if (mShowSpellSelectionMenu && mHoveredSpell != 0)
                {
                    // F5 to F8 become hotkeys 0 to 3, which needs the four actions to be
                    // consecutive in the enumeration. Nothing is set unless the spell selection is
                    // open and mHoveredSpell is non-zero.
                    const int32_t hotkey = int32_t(action) - int32_t(KeyboardInputAction::SpellHotkeyF5);
                    addInput(KzWorld::PlayerInput::ConfigureSpellHotkeyData{hotkey, mHoveredSpell});
                }
                break;
            default: break;
        }
        // Outside a game a message box over the menus takes the keys alone.
        if (!mEngine.isInGame() && !mDialogManager.empty())
            return;
        // Every action not returned above reaches the menu handler, even those already handled
        // here.
        mMenuHandler->notify(action);
    }

    void GuiManagerImpl::keyPress(const Input::Hotkey& hotkey)
    {
        // Keys only edit the count while a split target is set, and a key with any modifier is
        // ignored.
        if (!mGoldSplitTarget || hotkey.has_modifiers())
            return;
        if (hotkey.key >= '0' && hotkey.key <= '9')
        {
            // Computed in 64 bits so the append cannot overflow, and a digit is kept only if the
            // result fits the stack. A count of 7 on a stack of 100 becomes 75 after 5, and a
            // further 5 (755) is refused.
            const int64_t value = int64_t(mGoldSplitCount) * 10 + (hotkey.key - '0');
            if (value <= mGoldSplitTarget->mCount)
                mGoldSplitCount = int32_t(value);
        }
        else if (hotkey.key == 8)
        {
            // Key code 8 drops the last digit: 75 becomes 7, and 0 stays 0.
            mGoldSplitCount /= 10;
        }
    }
}
