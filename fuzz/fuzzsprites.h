#pragma once

#include <apps/ombrevel/kzrender/renderer.h>
#include <tests/apps/ombrevel/doubles/fakerenderer.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Fuzz
{
    /// A sprite registry without files for the world's fuzz targets: every
    /// request gets a group of `minFrames + request.size() % spread` frames, so
    /// animation lengths vary with the request (the suites' fake renderer gives
    /// one frame unless told otherwise); the rest of the renderer is the
    /// suites' fake one. Fuzz thread only.
    class Sprites : public TestDoubles::FakeRendererServices
    {
    public:
        Sprites(int32_t minFrames, int32_t spread) : mMinFrames(minFrames), mSpread(spread) {}

        KzRender::KzSpriteGroup* loadImage(const std::string& request) override
        {
            auto& group = mGroups[request];
            if (!group)
            {
                group = std::make_unique<KzRender::KzSpriteGroup>();
                group->animLength = static_cast<int32_t>(mMinFrames + int32_t(request.size() % size_t(mSpread)));
                group->spriteCacheIndex = static_cast<uint32_t>(mGroups.size());
                mPaths[group->spriteCacheIndex] = request;
            }
            return group.get();
        }

        std::string getPathForIndex(uint32_t index) override
        {
            auto it = mPaths.find(index);
            return it == mPaths.end() ? std::string() : it->second;
        }

        KzRender::TileUnderPoint getTileByScreenPos(size_t, size_t, const KzWorld::Position&) override { return {}; }

    private:
        int32_t mMinFrames;
        int32_t mSpread;
        std::map<std::string, std::unique_ptr<KzRender::KzSpriteGroup>> mGroups;
        std::map<uint32_t, std::string> mPaths;
    };
}
