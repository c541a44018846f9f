#pragma once

// The GL side of the render suites: a window for each test and the few GL
// reads that only tests need (looked up here, not in the product's list).

#include <components/render/render.h>
#include <components/render/spritegroup.h>

#include <tests/components/render/rendertesting.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace GlTesting
{
    /// The texels of a sprite's texture, rows in upload order (top first).
    RenderTesting::Picture readTexture(void* const& sprite);
    /// A block of the window's back buffer, rows top first.
    RenderTesting::Picture readWindow(int32_t x, int32_t y, int32_t width, int32_t height);
    /// The current value of a float uniform of the sprite program.
    float spriteUniform(const char* name);
    /// Whether a texture name still names a texture.
    bool isTexture(uint32_t texture);
    /// Whether a GL capability (GL_BLEND, GL_SCISSOR_TEST ...) is on.
    bool isEnabled(uint32_t capability);
    /// The oldest GL error not read yet, GL_NO_ERROR (0) when none.
    uint32_t takeGlError();
    /// The viewport as (x, y, width, height), and setting it.
    std::array<int32_t, 4> viewport();
    void setViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    /// A tile set's textures as they were made before pillars were cropped:
    /// every pillar but the last whole on its own 64 x 256 texture, drawn
    /// whether it shows anything or not. The reference cropped pillars match.
    std::unique_ptr<Render::SpriteGroup> wholePillars(const std::string& celPath, const std::string& minPath, bool top);

    /// A 64 x 48 window whose sprite program is built (one frame presented),
    /// closed after the test.
    class GlTest : public testing::Test
    {
    protected:
        static constexpr int32_t width = 64;
        static constexpr int32_t height = 48;

        void SetUp() override;
        void TearDown() override;
    };
}
