/*
 * Draws the inventory side panel: the seven equipment slots, the item grid and the gold-split
 * prompt, plus the belt on the control panel. Each build walks the slot rectangles and the grid
 * cells and draws every item through PanelWidgets::item, which places the picture, highlights the
 * hovered item, fills the hover text and reacts to a right-click. Left-clicks on a slot, the grid
 * or the belt change nothing here; they become inventory-slot-click player inputs, tagged with the
 * player's id, for the engine's local input handler. While a gold pile is the split target, grid
 * and belt clicks send nothing, and the prompt is drawn last, over the grid.
 */
#include <apps/ombrevel/gui/guimanagerimpl.h>

#include <apps/ombrevel/engine/localinputhandler.h>
#include <apps/ombrevel/gui/panelgeometry.h>
#include <apps/ombrevel/gui/panelwidgets.h>
#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/item.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerinput.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace KzGui
{
    namespace
    {
        using KzWorld::EquipTarget;
        using KzWorld::EquipTargetType;
        using PanelWidgets::ItemHighlightInfo;

        // Top-left corners of the item grid and of the first belt cell; the cells follow at
        // PanelGeometry::cellSize steps.
        constexpr float gridX = 17;
        constexpr float gridY = 222;
        constexpr float beltX = 205;
        constexpr float beltY = 21;
        /// Item type of gold, the one usable item that opens the split prompt.
        constexpr int32_t goldType = 11;
        // Equip location value of a weapon held in both hands, compared with getEquipLoc in
        // item().
        constexpr int32_t twoHanded = 2;

        // Each equipment slot with the rectangle that holds both its click area and its centred
        // item. Built once, on the first call; the list order numbers the "##slotN" ids in
        // inventoryPanel.
        const std::vector<std::pair<EquipTarget, Rect>>& slotRectangles()
        {
            static const std::vector<std::pair<EquipTarget, Rect>> slots = {
                {{EquipTargetType::head, 0, 0}, {133, 3, 56, 56}},
                {{EquipTargetType::amulet, 0, 0}, {205, 32, 28, 28}},
                {{EquipTargetType::body, 0, 0}, {133, 75, 58, 87}},
                {{EquipTargetType::leftHand, 0, 0}, {18, 75, 56, 84}},
                {{EquipTargetType::rightHand, 0, 0}, {249, 75, 56, 84}},
                {{EquipTargetType::leftRing, 0, 0}, {47, 178, 28, 28}},
                {{EquipTargetType::rightRing, 0, 0}, {248, 178, 28, 28}},
            };
            return slots;
        }

        // The click is queued for the world, not applied here; without a player or an input
        // handler nothing is sent.
        void addSlotClick(GuiManagerImpl& gui, const EquipTarget& target)
        {
            KzWorld::Player* player = gui.player();
            Engine::LocalInputHandler* input = gui.engine().localInputHandler();
            if (player && input)
                input->addInput(
                    KzWorld::PlayerInput(KzWorld::PlayerInput::InventorySlotClickedData{target}, player->getId()));
        }

        // While the cursor carries an item, items are not highlighted and right-clicks on them do
        // nothing.
        bool holdsItem(const KzWorld::Player& player)
        {
            return !player.mInventory.getCursorHeld().isEmpty();
        }

        /// The right-click on an item: a gold pile opens the split prompt on
        /// itself, any other usable item closes it.
        void triggerItem(GuiManagerImpl& gui, const EquipTarget& target)
        {
            // Called only from item(), which has already returned when there is no player.
            KzWorld::Player* player = gui.player();
            const KzWorld::Item& item = player->mInventory.getItemAt(target);
            if (!item.isUsable())
                return;
            // Any usable item clears the prompt first and only gold reopens it, so right-clicking
            // a second pile moves the prompt there and resets the typed count to zero.
            gui.openGoldSplit(nullptr);
            if (int32_t(item.getType()) == goldType)
            {
                // The prompt names the pile's cell of the grid, which never
                // moves, and reads its count whenever it is drawn or answered.
                gui.openGoldSplit(const_cast<KzWorld::Item*>(&item));
            }
        }

        // ImGui id unique per cell: the target type's integer value, then column and row, so
        // column 2, row 1 ends in ".2.1".
        std::string itemId(const EquipTarget& target)
        {
            return "##item" + std::to_string(int32_t(target.type)) + "." + std::to_string(target.posX) + "." +
                   std::to_string(target.posY);
        }

        void goldSplitPrompt(GuiManagerImpl& gui, KzRender::Renderer& renderer, SpaceLayout& layout)
        {
            // Needs a split target; inventoryPanel calls this only while one is set.
            const KzWorld::Item& pile = *gui.goldSplitTarget();
            const Render::GuiImage box = renderer.loadImage("ctrlpan/golddrop.cel")->getGuiImage(0);
            layout.push(Rect{31, 42, float(box.width), float(box.height)});
            image(box);

            ImFont* font = renderer.smallFont();
            // Without a small font the line height falls back to the current ImGui font size.
            const float lineHeight = font ? font->FontSize : ImGui::GetFontSize();
            // Text fields are the box width less 56: a box 200 wide gives fields 144 wide.
            const float fieldWidth = float(box.width - 56);
            // The pile's count is read on every build, so the wording follows changes to the pile.
            const std::array<std::string, 3> lines = PanelWidgets::goldSplitLines(pile.mCount);
            const float lineY[] = {76, 92, 110};
            for (size_t i = 0; i < std::size(lines); i++)
            {
                layout.push(Rect{59, lineY[i], fieldWidth, lineHeight});
                gui.smallText(lines[i].c_str(), TextColor::golden, textAlignCentered);
            }

            // A count of zero shows an empty field rather than "0".
            const std::string amount = gui.goldSplitCount() == 0 ? "" : std::to_string(gui.goldSplitCount());
            layout.push(Rect{65, 129, fieldWidth, lineHeight});
            gui.smallText(amount.c_str(), TextColor::white, textAlignLeft);

            const Render::GuiImage cursor = gui.pentagram().getCurrentGuiImage();
            // The width is cut to whole units so the pentagram cursor sits right after the typed
            // digits; with no digits it sits at x 65.
            const float textWidth = float(int32_t(gui.smallTextWidth(amount.c_str())));
            layout.push(Rect{65 + textWidth, 129, float(cursor.width), float(cursor.height)});
            image(cursor);
        }
    }

    namespace PanelWidgets
    {
        // Wording split over the prompt's three lines; "pieces" only from 2 up, so 1, 0 or a
        // negative count read "piece".
        std::array<std::string, 3> goldSplitLines(int32_t count)
        {
            return {"You have " + std::to_string(count) + " gold",
                    std::string(count >= 2 ? "pieces" : "piece") + ".  How many do", "you want to remove?"};
        }

        // Draws one cell's item. A Rect in where centres the picture in it with no hover test (the
        // caller chooses the highlight); an ImVec2 places it at that corner at natural size and,
        // for highlightIfHover, makes its own hit area and hover test.
        void item(GuiManagerImpl& gui, EquipTarget target, const ItemPlace& where, ItemHighlightInfo highlight)
        {
            KzWorld::Player* player = gui.player();
            KzRender::Renderer* renderer = KzRender::Renderer::get();
            SpaceLayout* layout = SpaceLayout::active();
            if (!player || !renderer || !layout)
                return;

            // Holding an item turns every highlight off.
            ItemHighlightInfo mode = holdsItem(*player) ? ItemHighlightInfo::notHighlighted : highlight;
            const KzWorld::Item& cell = player->mInventory.getItemAt(target);
            if (cell.isEmpty())
                return;
            // A two-handed weapon fills both hands; the right hand shows its
            // shadow, which is neither highlighted nor described.
            const bool ghost = target.type == EquipTargetType::rightHand && cell.getEquipLoc() == twoHanded;
            // Cells whose item is not real draw nothing, except the right-hand shadow of a
            // two-handed weapon.
            if (!cell.mIsReal && !ghost)
                return;
            if (ghost)
                mode = ItemHighlightInfo::notHighlighted;

            // Item pictures are frames of the cursor sprite chosen by the item's graphic value; a
            // frame out of range or an empty picture draws nothing.
            KzRender::KzSpriteGroup* sprite = renderer->loadImage(cursorPath);
            const int32_t frame = cell.getGraphicValue();
            if (frame < 0 || frame >= int32_t(sprite->frameWidths.size()))
                return;
            const Render::GuiImage picture = sprite->getGuiImage(frame);
            if (picture.width <= 0 || picture.height <= 0)
                return;
            const Rect size{0, 0, float(picture.width), float(picture.height)};

            const std::string id = itemId(target);
            if (const Rect* container = std::get_if<Rect>(&where))
            {
                layout->push(alignRect(size, *container, halign_t::center, valign_t::center));
            }
            else
            {
                const ImVec2 corner = std::get<ImVec2>(where);
                layout->push(Rect{corner.x, corner.y, size.w, size.h});
                if (mode == ItemHighlightInfo::highlightIfHover)
                {
                    PanelWidgets::hitArea(id.c_str(), layout->current());
                    // A paused game never highlights.
                    mode = !gui.engine().isPaused() && isRectHoveredInactive(layout->current())
                               ? ItemHighlightInfo::highlighted
                               : ItemHighlightInfo::notHighlighted;
                }
            }

            // The shadow is checkerboarded; since its mode was forced to not highlighted, the
            // highlight effect can never replace it.
            Render::ImageEffect effect = ghost ? Render::ImageEffect::Checkerboard : Render::ImageEffect::None;
            if (mode == ItemHighlightInfo::highlighted)
            {
                effect = Render::ImageEffect::Highlight;
                // The highlighted item's full description becomes the hover text.
                gui.hoverText() = cell.getFullDescription();
            }
            {
                // The effect is scoped to this one picture.
                ScopedGuiImageEffect scoped(effect);
                image(picture);
            }
            // A right-click while the cursor carries an item is ignored.
            if (isRectClickedInactive(layout->current(), ImGuiMouseButton_Right) && !holdsItem(*player))
                triggerItem(gui, target);
        }

        void belt(GuiManagerImpl& gui)
        {
            KzWorld::Player* player = gui.player();
            SpaceLayout* layout = SpaceLayout::active();
            if (!player || !layout)
                return;
            // The belt is one cell high and 232 wide, in the active layout's coordinates.
            layout->push(Rect{beltX, beltY, 232, PanelGeometry::cellSize});
            const Rect area = layout->current();
            hitArea("##belt", area);
            // Ignored while the gold-split prompt is open.
            if (isRectClickedInactive(area, ImGuiMouseButton_Left) && !gui.goldSplitTarget())
            {
                // The column is the whole number of cells left of the mouse: an offset of 3.5
                // cells gives column 3.
                const float x = ImGui::GetIO().MousePos.x - area.x;
                const auto column = int32_t(std::floor(x / PanelGeometry::cellSize));
                addSlotClick(gui, EquipTarget{EquipTargetType::belt, column, 0});
            }
            // Every belt cell is drawn at its corner and highlighted when hovered.
            const int32_t width = player->mInventory.getInv(EquipTargetType::belt).width();
            for (int32_t i = 0; i < width; i++)
                item(gui, EquipTarget{EquipTargetType::belt, i, 0},
                     ImVec2(beltX + PanelGeometry::cellSize * float(i), beltY), ItemHighlightInfo::highlightIfHover);
        }
    }

    void GuiManagerImpl::inventoryPanel()
    {
        drawPanel(PanelType::inventory,
                  [this]
                  {
                      KzRender::Renderer* renderer = KzRender::Renderer::get();
                      // Without a player or a renderer the panel is left empty.
                      if (!mPlayer || !renderer)
                          return;
                      SpaceLayout layout;
                      const bool paused = mEngine.isPaused();

                      int32_t slot = 0;
                      for (const auto& [target, rect] : slotRectangles())
                      {
                          layout.push(rect);
                          const Rect area = layout.current();
                          PanelWidgets::hitArea(("##slot" + std::to_string(slot++)).c_str(), area);
                          // Slot clicks are sent even while the split prompt is open, unlike grid
                          // and belt clicks.
                          if (isRectClickedInactive(area, ImGuiMouseButton_Left))
                              addSlotClick(*this, target);
                          // Slot hover is tested here because item() does no hover test for a
                          // container rectangle.
                          const bool hovered = !paused && isRectHoveredInactive(area);
                          PanelWidgets::item(*this, target, rect,
                                             hovered ? ItemHighlightInfo::highlighted
                                                     : ItemHighlightInfo::notHighlighted);
                      }

                      const KzWorld::BasicInventory& grid = mPlayer->mInventory.getInv(EquipTargetType::inventory);
                      layout.push(Rect{gridX, gridY, PanelGeometry::cellSize * float(grid.width()),
                                       PanelGeometry::cellSize * float(grid.height())});
                      const Rect gridArea = layout.current();
                      PanelWidgets::hitArea("##grid", gridArea);
                      if (isRectClickedInactive(gridArea, ImGuiMouseButton_Left) && !mGoldSplitTarget)
                      {
                          const KzWorld::Item& held = mPlayer->mInventory.getCursorHeld();
                          // The held item's size lets gridCellAt pick the cell for a multi-cell
                          // item; an empty cursor counts as 0 by 0.
                          const auto [heldWidth, heldHeight] =
                              held.isEmpty() ? std::pair<int32_t, int32_t>{0, 0} : held.getInvSize();
                          const ImVec2 mouse = ImGui::GetIO().MousePos;
                          // A cell off the grid never reaches the world.
                          if (std::optional<PanelGeometry::Cell> cell =
                                  PanelGeometry::gridCellAt(mouse.x - gridArea.x, mouse.y - gridArea.y, heldWidth,
                                                            heldHeight, grid.width(), grid.height()))
                              addSlotClick(*this, EquipTarget{EquipTargetType::inventory, cell->column, cell->row});
                      }

                      // Every grid cell is drawn, row by row.
                      for (int32_t row = 0; row < grid.height(); row++)
                          for (int32_t column = 0; column < grid.width(); column++)
                              PanelWidgets::item(*this, EquipTarget{EquipTargetType::inventory, column, row},
                                                 ImVec2(gridX + PanelGeometry::cellSize * float(column),
                                                        gridY + PanelGeometry::cellSize * float(row)),
                                                 ItemHighlightInfo::highlightIfHover);

                      // Drawn after the grid so the prompt covers it.
                      if (mGoldSplitTarget)
                          goldSplitPrompt(*this, *renderer, layout);
                  });
    }
}
