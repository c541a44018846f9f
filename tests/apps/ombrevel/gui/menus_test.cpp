#include <apps/ombrevel/gui/guimanagerimpl.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <tests/apps/ombrevel/guitest/guitest.h>

#include <gtest/gtest.h>

namespace
{
    using GuiTesting::DrawnImage;

    class MenusTest : public testing::Test
    {
    protected:
        void frame()
        {
            harness.frame([this] { gui.update(harness.engine.inGame, harness.engine.paused, hover); });
        }

        GuiTesting::GuiHarness harness;
        KzGui::GuiManagerImpl gui{harness.engine};
        KzWorld::HoverStatus hover;
    };

    TEST_F(MenusTest, theStartingMenuFillsTheCentredWindowAndMarksSinglePlayerAtBothEnds)
    {
        frame();
        std::vector<DrawnImage> background = harness.imagesOf("ui_art/mainmenu.pcx");
        ASSERT_EQ(background.size(), 1u);
        EXPECT_EQ(background[0].x1, 320);
        EXPECT_EQ(background[0].y1, 240);
        EXPECT_EQ(background[0].x2, 960);
        EXPECT_EQ(background[0].y2, 720);

        std::vector<DrawnImage> focus = harness.imagesOf("ui_art/focus42.pcx&trans=0,255,0&vanim=42");
        ASSERT_EQ(focus.size(), 2u);
        EXPECT_EQ(focus[0].x1, 385);
        EXPECT_EQ(focus[0].y1, 432);
        EXPECT_EQ(focus[1].x2, 385 + 510);
        EXPECT_EQ(focus[1].y2, 432 + 42);
    }
}
