/*
 * These tests cover PanelGeometry's pure layout functions with fixed numbers and no drawing: which
 * grid cell a held item would take, the globe's fill ratio, where each spell-selection icon goes,
 * and how description lines divide their box. Most tests are tables of cases, each reported by its
 * own label or values.
 */
#include <apps/ombrevel/gui/panelgeometry.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using namespace KzGui::PanelGeometry;

    // The point is relative to the grid's top-left corner. The held size is in cells, with 0 for
    // nothing held. An empty cell means no valid cell.
    struct GridCase
    {
        const char* what;
        float x, y;
        int32_t heldWidth, heldHeight;
        std::optional<Cell> cell;
    };

    TEST(PanelGeometryTest, GridClicksNameTheCellUnderTheHeldItemsTopLeftCell)
    {
        const GridCase cases[] = {
            {"nothing held", 29 * 3 + 5, 29 + 2, 0, 0, Cell{3, 1}},
            {"the grid's first pixel", 0, 0, 0, 0, Cell{0, 0}},
            {"the grid's last pixel", 289.5f, 115.5f, 0, 0, Cell{9, 3}},
            {"a 2 x 3 item", 29 * 4 + 20, 29 * 2 + 10, 2, 3, Cell{4, 1}},
            {"a 1 x 1 item needs no offset", 29 * 4 + 1, 1, 1, 1, Cell{4, 0}},
            {"a 2 x 3 item at the left edge", 5, 60, 2, 3, std::nullopt},
            {"a 2 x 3 item at the top edge", 60, 10, 2, 3, std::nullopt},
            {"a point left of the grid", -0.5f, 10, 0, 0, std::nullopt},
            {"a point below the grid", 10, 116, 0, 0, std::nullopt},
            {"a point past the right edge", 290, 10, 0, 0, std::nullopt},
            {"a non-finite point", std::numeric_limits<float>::quiet_NaN(), 10, 0, 0, std::nullopt},
        };
        for (const GridCase& c : cases)
            EXPECT_EQ(gridCellAt(c.x, c.y, c.heldWidth, c.heldHeight, 10, 4), c.cell) << c.what;
    }

    // The ratio is clamped to 0 to 1. A maximum of zero or below gives 0 whatever the current
    // value: 5 of 0 and 5 of -3 both give 0.
    TEST(PanelGeometryTest, GlobeRatiosStayWithinZeroAndOne)
    {
        const struct
        {
            int32_t current, maximum;
            float ratio;
        } cases[] = {
            {40, 60, 40.0f / 60.0f}, {60, 60, 1.0f}, {0, 60, 0.0f},  {0, 0, 0.0f}, {5, 0, 0.0f},
            {5, -3, 0.0f},           {90, 60, 1.0f}, {-5, 60, 0.0f},
        };
        for (const auto& c : cases)
            EXPECT_FLOAT_EQ(globeRatio(c.current, c.maximum), c.ratio) << c.current << " of " << c.maximum;
    }

    TEST(PanelGeometryTest, SpellSelectionFillsRowsFromTheBottomRight)
    {
        // Icons of 40 x 40: the 11 columns start at (640 - 440) / 2 = 100.
        EXPECT_EQ(spellSelectionCell(0, 40, 40), (Rect{500, 80, 40, 40}));
        // Index 10 ends the bottom row at the left. Index 11 starts the next row up at the right,
        // and index 27 is 5 icons in from it: 500 - 5 * 40 = 300.
        EXPECT_EQ(spellSelectionCell(10, 40, 40), (Rect{100, 80, 40, 40}));
        EXPECT_EQ(spellSelectionCell(11, 40, 40), (Rect{500, 40, 40, 40}));
        EXPECT_EQ(spellSelectionCell(22, 40, 40), (Rect{500, 0, 40, 40}));
        EXPECT_EQ(spellSelectionCell(27, 40, 40), (Rect{300, 0, 40, 40}));
        // An odd width leaves the half pixel out of the margin.
        EXPECT_EQ(spellSelectionCell(10, 37, 37).x, float((640 - 407) / 2));
    }

    TEST(PanelGeometryTest, DescriptionLinesShareTheBoxEvenlyAndSkipEmptyLines)
    {
        std::vector<DescriptionLine> lines = descriptionLines("Short Bow\n\nDamage: 1-4");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].text, "Short Bow");
        EXPECT_EQ(lines[0].rect, (Rect{185, 66, 275, 27.5f}));
        EXPECT_EQ(lines[1].text, "Damage: 1-4");
        EXPECT_EQ(lines[1].rect, (Rect{185, 93.5f, 275, 27.5f}));

        EXPECT_TRUE(descriptionLines("").empty());
        EXPECT_TRUE(descriptionLines("\n\n").empty());
        EXPECT_EQ(descriptionLines("Town").at(0).rect.h, 55.0f);
    }
}
