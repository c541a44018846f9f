// Cursors need a window system that has them: this program runs under Xvfb
// with the x11 driver (see CMakeLists.txt), and skips under any other.

#include <components/render/render.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    // Each test opens its own 64 by 48 window in SetUp and closes it in TearDown.
    class X11CursorTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(Render::init("cursor test", Render::RenderSettings{64, 48, false}));
            // The skip comes after init, so the driver SDL actually picked is known; TearDown
            // still calls quit.
            if (std::string(SDL_GetCurrentVideoDriver()) != "x11")
                GTEST_SKIP() << "cursors are tested under the x11 driver";
        }
        void TearDown() override { Render::quit(); }
    };

    TEST_F(X11CursorTest, aCursorMadeFromAFrameBecomesCurrentAndNullBringsBackTheDefault)
    {
        Cel::CelFrame frame;
        frame.width = 4;
        frame.height = 3;
        frame.pixels.assign(12, Cel::Colour(200, 30, 30, true));
        frame.pixels[0] = Cel::Colour::transparent();

        Render::CursorPtr cursor = Render::createCursor(frame, 2, 1);
        ASSERT_TRUE(cursor) << SDL_GetError();
        Render::drawCursor(cursor.get());
        // drawCursor makes the cursor SDL's current one and leaves it shown.
        EXPECT_EQ(SDL_GetCursor(), cursor.get());
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

        ASSERT_NE(SDL_GetDefaultCursor(), nullptr);
        Render::drawCursor(nullptr);
        // Null makes SDL's default cursor current again.
        EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());

        // A cursor replaced by another can go.
        Render::CursorPtr second = Render::createCursor(frame, 0, 0);
        ASSERT_TRUE(second);
        Render::drawCursor(second.get());
        // Freeing the first cursor once the second is current leaves the second in place.
        cursor.reset();
        EXPECT_EQ(SDL_GetCursor(), second.get());
        Render::drawCursor(nullptr);
    }

    TEST_F(X11CursorTest, aFrameWithoutPixelsMakesNoCursor)
    {
        // A default CelFrame has no pixels, so createCursor returns an empty CursorPtr.
        EXPECT_FALSE(Render::createCursor(Cel::CelFrame(), 0, 0));
    }
}
