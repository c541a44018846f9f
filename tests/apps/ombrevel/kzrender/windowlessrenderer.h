#pragma once

#include <apps/ombrevel/kzrender/rendererimpl.h>
#include <components/render/render.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/apps/ombrevel/kzrender/recordingbackend.h>
#include <tests/apps/ombrevel/kzrender/stubloader.h>
#include <tests/components/render/rendertesting.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace KzRenderTesting
{
    /// The game's renderer without a window: its frames go to a recording
    /// backend, its sprites come from a stub loader, and the window is 1280 x
    /// 960 as the game thread sees it. Owns all of it; test thread.
    class WindowlessRendererTest : public testing::Test
    {
    protected:
        WindowlessRendererTest()
        {
            RenderTesting::useResources();
            Render::WIDTH = 1280;
            Render::HEIGHT = 960;
        }

        StubSpriteLoader loader;
        RecordingBackend backend{loader};
        TestDoubles::FakeThreadManager threads;
        KzRender::RendererImpl renderer{backend, loader};
        std::vector<uint32_t> noPreloads;
    };
}
