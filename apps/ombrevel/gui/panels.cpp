/*
 * Draws the character, quests and spells panels, the bottom control panel and the spell-selection
 * menu for GuiManagerImpl. Sprites are fetched from the renderer by path on every draw. In each
 * panel a SpaceLayout push names the rectangle that the following image, text or button uses. A
 * chosen spell is sent through the local input handler as a PlayerInput rather than written into
 * the behaviour. The bottom panel's current-spell button toggles mShowSpellSelectionMenu, which
 * spellSelectionMenu reads and clears; that menu also records mHoveredSpell.
 */
#include <apps/ombrevel/gui/guimanagerimpl.h>

#include <apps/ombrevel/engine/localinputhandler.h>
#include <apps/ombrevel/gui/panelcharacter.h>
#include <apps/ombrevel/gui/panelgeometry.h>
#include <apps/ombrevel/gui/panelspells.h>
#include <apps/ombrevel/gui/panelwidgets.h>
#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <apps/ombrevel/kzworld/spelldata.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>

#include <cstdio>
#include <string>

namespace KzGui
{
    namespace
    {
        using KzWorld::SpellData;
        using KzWorld::SpellId;

        // Tint for spells that are not enabled.
        const ImVec4 dimmed(64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1.0f);

        constexpr int32_t activeSpellMarker = 42;
        constexpr int32_t hoveredSpellMarker = 46;
        // Hotkey n uses marker frame 47 + n, for n from 0 to 3.
        constexpr int32_t firstHotkeyMarker = 47;

        const std::map<uint8_t, DiabloExe::SpellData>& spellTable(Engine::EngineMain& engine)
        {
            // Without an executable the lookups see this empty map; being static, the reference
            // returned stays valid.
            static const std::map<uint8_t, DiabloExe::SpellData> none;
            const DiabloExe::DiabloExe* exe = engine.exe();
            return exe ? exe->getSpellsTable() : none;
        }

        const KzWorld::PlayerBehaviour* behaviourOf(KzWorld::Player& player)
        {
            // Null when the behaviour is not a PlayerBehaviour, and callers then draw nothing that
            // needs it.
            return dynamic_cast<const KzWorld::PlayerBehaviour*>(player.getBehaviour());
        }

        void setActiveSpell(GuiManagerImpl& gui, SpellId spell)
        {
            KzWorld::Player* player = gui.player();
            Engine::LocalInputHandler* input = gui.engine().localInputHandler();
            // Does nothing without a player or an input handler.
            if (player && input)
                input->addInput(KzWorld::PlayerInput(
                    KzWorld::PlayerInput::SetActiveSpellData{static_cast<int32_t>(spell)}, player->getId()));
        }

        /// Frame 0's size of a sprite; (0, 0) for a sprite without frames.
        Rect frameSize(KzRender::KzSpriteGroup& sprite)
        {
            const Render::GuiImage first = sprite.getGuiImage(0);
            return Rect{0, 0, float(first.width), float(first.height)};
        }

        float smallFontHeight()
        {
            KzRender::Renderer* renderer = KzRender::Renderer::get();
            ImFont* font = renderer ? renderer->smallFont() : nullptr;
            // Falls back to the current ImGui font size when there is no renderer or no small
            // font.
            return font ? font->FontSize : ImGui::GetFontSize();
        }

        std::string numbered(const char* prefix, int32_t i)
        {
            return prefix + std::to_string(i);
        }

        /// The markers for the hotkeys that hold the spell, over the last rectangle.
        void hotkeyMarkers(KzRender::KzSpriteGroup& icons, const KzWorld::PlayerBehaviour& behaviour, SpellId spell)
        {
            // One marker for each hotkey that holds the spell, so a spell on two hotkeys gets two
            // markers over the same rectangle.
            for (int32_t hotkey = 0; hotkey < 4; hotkey++)
                if (behaviour.mSpellHotkey[size_t(hotkey)] == spell)
                    image(icons.getGuiImage(firstHotkeyMarker + hotkey));
        }
    }

    void GuiManagerImpl::characterPanel()
    {
        drawPanel(PanelType::character,
                  [this]
                  {
                      if (!mPlayer)
                          return;
                      SpaceLayout layout;
                      const CharacterFieldRecorder& recorder = characterFieldRecorder();
                      // Each field is handed to the recorder after it is drawn, in the order
                      // characterFields returned.
                      for (const CharacterField& field : characterFields(*mPlayer))
                      {
                          fillTextField(field.x, field.y, field.width, field.text.c_str(), field.color);
                          if (recorder)
                              recorder(field);
                      }
                  });
    }

    void GuiManagerImpl::questsPanel()
    {
        // The quests panel has no content.
        drawPanel(PanelType::quests, [] {});
    }

    void GuiManagerImpl::spellsPanel()
    {
        drawPanel(
            PanelType::spells,
            [this]
            {
                KzRender::Renderer* renderer = KzRender::Renderer::get();
                const KzWorld::PlayerBehaviour* behaviour = mPlayer ? behaviourOf(*mPlayer) : nullptr;
                if (!renderer || !behaviour)
                    return;
                SpaceLayout layout;
                KzRender::KzSpriteGroup& tabs = *renderer->loadImage("data/spellbkb.cel");
                KzRender::KzSpriteGroup& icons = *renderer->loadImage("data/spelli2.cel");
                const Rect iconSize = frameSize(icons);
                const float lineHeight = smallFontHeight();
                const auto& table = spellTable(mEngine);

                for (int32_t row = 0; row < SpellData::spellbookRowsPerPage; row++)
                {
                    // Rows are 43 pixels apart from y 22; the icon is pushed 3 pixels higher than
                    // the name.
                    const float y = 22.0f + 43.0f * float(row);
                    // The first row of the first page shows the class's default skill; every other
                    // row reads the table at page * rowsPerPage + row.
                    const SpellId spell =
                        mSpellbookPage == 0 && row == 0
                            ? mPlayer->defaultSkill()
                            : SpellData::spellbookLUT[size_t(mSpellbookPage * SpellData::spellbookRowsPerPage + row)];
                    const SpellEntry entry = lookupSpell(table, spell);
                    const Render::GuiImage icon = icons.getGuiImage(entry.iconFrame);

                    layout.push(Rect{10, y - 3, iconSize.w, iconSize.h});
                    // A disabled spell is drawn dimmed with no button, so it cannot be chosen.
                    if (entry.enabled)
                    {
                        image(icon);
                        // Button ids differ by row only, so every page reuses the same ids.
                        if (PanelWidgets::pressButton(numbered("##bookspell", row).c_str(), layout.current()))
                            setActiveSpell(*this, spell);
                        // Drawn after the button, on the same rectangle.
                        if (spell == behaviour->mActiveSpell)
                            image(icons.getGuiImage(activeSpellMarker));
                    }
                    else
                    {
                        image(icon, dimmed);
                    }

                    layout.push(Rect{65, y, 131, lineHeight});
                    smallText(entry.name.c_str(), TextColor::white, textAlignLeft);
                    layout.push(Rect{65, y + 11, 131, lineHeight});
                    smallText("Skill", TextColor::white, textAlignLeft);
                }

                const Rect tabSize = frameSize(tabs);
                for (int32_t tab = 0; tab < SpellData::spellbookPages; tab++)
                {
                    // Tabs sit 76 pixels apart from x 8 at y 320.
                    layout.push(Rect{8 + 76.0f * float(tab), 320, tabSize.w, tabSize.h});
                    const Render::GuiImage picture = tabs.getGuiImage(tab);
                    bool shown = tab == mSpellbookPage;
                    if (shown)
                        image(picture);
                    const bool clicked =
                        PanelWidgets::pressButton(numbered("##booktab", tab).c_str(), layout.current());
                    // Another tab's picture appears only on the frame it is clicked or while it is
                    // held.
                    if (!shown && (clicked || ImGui::IsItemActive()))
                        image(picture);
                    // The rows for this frame are already drawn, so the new page shows from the
                    // next frame.
                    if (clicked)
                        mSpellbookPage = tab;
                }
            });
    }

    void GuiManagerImpl::bottomMenu(const KzWorld::HoverStatus& hover)
    {
        KzRender::Renderer* renderer = KzRender::Renderer::get();
        if (!renderer || !mPlayer)
            return;
        KzRender::KzSpriteGroup& panelSprite = *renderer->loadImage("ctrlpan/panel8.cel");
        const Render::GuiImage panel = panelSprite.getGuiImage(0);
        int32_t windowWidth = 0;
        int32_t windowHeight = 0;
        renderer->getWindowDimensions(windowWidth, windowHeight);
        // Centred at the bottom: a 640 x 144 panel in a 1280 x 720 window goes at (320, 576).
        const Rect bounds{float(windowWidth / 2 - panel.width / 2), float(windowHeight - panel.height),
                          float(panel.width), float(panel.height)};

        // Pushed before the window and popped after it, in reverse order.
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
        beginWindow(
            "bottom_menu", bounds, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse,
            [&]
            {
                SpaceLayout layout;
                const ImVec2 origin = ImGui::GetWindowPos();
                KzRender::KzSpriteGroup& bulbs = *renderer->loadImage("ctrlpan/p8bulbs.cel");
                const Rect globe = frameSize(bulbs);
                const float pw = float(panel.width);
                const float ph = float(panel.height);

                // The panel around the two globes, whose squares are drawn
                // from the empty and the full globe below.
                const Rect parts[] = {
                    {0, 0, 96, ph},
                    {96, globe.h, globe.w, ph - globe.h},
                    {96 + globe.w, 0, 464 - 96 - globe.w, ph},
                    {464, globe.h, globe.w, ph - globe.h},
                    {464 + globe.w, 0, pw - 464 - globe.w, ph},
                };
                for (const Rect& part : parts)
                    PanelWidgets::subImage(panel, part, origin);

                // The bulbs sprite's frames 0 and 1 give the empty globes; the panel image drawn
                // over their lower part below gives the filled share.
                layout.push(Rect{96, 0, globe.w, globe.h});
                image(bulbs.getGuiImage(0));
                layout.push(Rect{464, 0, globe.w, globe.h});
                image(bulbs.getGuiImage(1));

                KzRender::KzSpriteGroup& pressed = *renderer->loadImage("ctrlpan/panel8bu.cel");
                const struct
                {
                    float x, y;
                } buttons[] = {{10, 25}, {10, 52}, {10, 92}, {10, 118}, {560, 25}, {560, 52}};
                for (int32_t i = 0; i < int32_t(std::size(buttons)); i++)
                {
                    // Each button is 71 x 19; while one is held, frame i of the pressed sprite is
                    // drawn over it.
                    layout.push(Rect{buttons[i].x, buttons[i].y, 71, 19});
                    const bool clicked =
                        PanelWidgets::pressButton(numbered("##panelbutton", i).c_str(), layout.current());
                    if (ImGui::IsItemActive())
                        image(pressed.getGuiImage(i));
                    if (!clicked)
                        continue;
                    // Indexes follow the buttons array: 0 character, 1 quests, 2 map, 3 menu, 4
                    // inventory, 5 spells.
                    switch (i)
                    {
                        case 0: togglePanel(PanelType::character); break;
                        case 1: togglePanel(PanelType::quests); break;
                        case 2:
                            std::printf("pressed MAP\n");
                            // Flushed so the line appears at once.
                            std::fflush(stdout);
                            break;
                        case 3:
                            std::printf("pressed MENU\n");
                            std::fflush(stdout);
                            break;
                        case 4: togglePanel(PanelType::inventory); break;
                        default: togglePanel(PanelType::spells); break;
                    }
                }

                const KzWorld::ActorStats& stats = mPlayer->mStats;
                // Called before mHp and mMana are read for the globes.
                stats.recalculateStats();
                const std::pair<float, float> globes[] = {
                    {96, PanelGeometry::globeRatio(stats.mHp.current, stats.mHp.max)},
                    {464, PanelGeometry::globeRatio(stats.mMana.current, stats.mMana.max)},
                };
                for (auto [x, ratio] : globes)
                {
                    // With a ratio of 0.25 and a globe 80 pixels high, the bottom 20 pixels, from
                    // y 60 to 80, are drawn from the panel.
                    const float filled = ratio * globe.h;
                    PanelWidgets::subImage(panel, Rect{x, globe.h - filled, globe.w, filled}, origin);
                }

                PanelWidgets::belt(*this);

                std::string description;
                KzWorld::World* world = mEngine.world();
                // A set hover text wins; otherwise the description comes from the world's current
                // level, and only when there is a world and the player is on a level.
                if (mHoverText.empty() && world && mPlayer->getLevel())
                    description = hover.getDescription(*world->getCurrentLevel());
                for (const PanelGeometry::DescriptionLine& line :
                     PanelGeometry::descriptionLines(mHoverText.empty() ? description : mHoverText))
                {
                    layout.push(Rect{line.rect.x, line.rect.y, line.rect.w, line.rect.h});
                    smallText(line.text.c_str(), TextColor::white, textCentered);
                }

                const KzWorld::PlayerBehaviour* behaviour = behaviourOf(*mPlayer);
                if (!behaviour)
                    return;
                KzRender::KzSpriteGroup& icons = *renderer->loadImage("ctrlpan/spelicon.cel");
                const SpellId active = behaviour->mActiveSpell;
                // No active spell shows the missing-spell frame; any other spell takes its frame
                // from the table.
                const int32_t frame = active == SpellId::none ? missingSpellIconFrame
                                                              : lookupSpell(spellTable(mEngine), active).iconFrame;
                const Rect iconSize = frameSize(icons);
                layout.push(Rect{565, 80, iconSize.w, iconSize.h});
                image(icons.getGuiImage(frame));
                // Also for a spell the tables lack, so that the player can replace it.
                if (PanelWidgets::pressButton("##currentspell", layout.current()))
                    mShowSpellSelectionMenu = !mShowSpellSelectionMenu;
                // No markers for an empty slot.
                if (active != SpellId::none)
                    hotkeyMarkers(icons, *behaviour, active);
            },
            false);
        ImGui::PopStyleVar();
        ImGui::PopStyleColor();
    }

    void GuiManagerImpl::spellSelectionMenu()
    {
        KzRender::Renderer* renderer = KzRender::Renderer::get();
        const KzWorld::PlayerBehaviour* behaviour = mPlayer ? behaviourOf(*mPlayer) : nullptr;
        if (!mShowSpellSelectionMenu || !renderer || !behaviour)
            return;
        KzRender::KzSpriteGroup& icons = *renderer->loadImage("ctrlpan/spelicon.cel");
        const Rect iconSize = frameSize(icons);
        const auto w = int32_t(iconSize.w);
        const auto h = int32_t(iconSize.h);
        int32_t windowWidth = 0;
        int32_t windowHeight = 0;
        renderer->getWindowDimensions(windowWidth, windowHeight);
        // 640 wide and three icon rows high, with its bottom 144 pixels above the game window's
        // bottom: 56-pixel rows give a height of 168 and a top at the window height minus 312.
        const Rect bounds{float(windowWidth / 2 - 320), float(windowHeight - 3 * h - 144), 640, float(3 * h)};

        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
        beginWindow(
            "spell_selection_menu", bounds,
            ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                ImGuiWindowFlags_NoBackground,
            [&]
            {
                SpaceLayout layout;
                const auto& table = spellTable(mEngine);
                const bool paused = mEngine.isPaused();
                for (int32_t i = 0; i < PanelGeometry::spellSelectionEntries; i++)
                {
                    // Entry 0 shows the default skill; entry i otherwise reads table index i, so
                    // table entry 0 is never shown.
                    const SpellId spell = i == 0 ? mPlayer->defaultSkill() : SpellData::spellbookLUT[size_t(i)];
                    const SpellEntry entry = lookupSpell(table, spell);
                    const PanelGeometry::Rect cell = PanelGeometry::spellSelectionCell(i, w, h);
                    layout.push(Rect{cell.x, cell.y, cell.w, cell.h});
                    const Render::GuiImage icon = icons.getGuiImage(entry.iconFrame);
                    // A disabled spell gets no hit area, no click and no markers.
                    if (!entry.enabled)
                    {
                        image(icon, dimmed);
                        continue;
                    }
                    image(icon);
                    const Rect area = layout.current();
                    PanelWidgets::hitArea(numbered("##selectspell", i).c_str(), area);
                    if (isRectClickedInactive(area, ImGuiMouseButton_Left))
                    {
                        // Choosing a spell also closes the menu.
                        setActiveSpell(*this, spell);
                        mShowSpellSelectionMenu = false;
                    }
                    // Hover is ignored while paused; mHoveredSpell keeps the last hovered spell
                    // and is not cleared here.
                    if (!paused && isRectHoveredInactive(area))
                    {
                        image(icons.getGuiImage(hoveredSpellMarker));
                        mHoveredSpell = static_cast<int32_t>(spell);
                    }
                    if (spell == behaviour->mActiveSpell)
                        image(icons.getGuiImage(activeSpellMarker));
                    hotkeyMarkers(icons, *behaviour, spell);
                }
            },
            false);
        ImGui::PopStyleVar();
    }
}
