#include <tests/apps/ombrevel/doubles/fakerenderer.h>

namespace TestDoubles
{
    KzRender::KzSpriteGroup* FakeRendererServices::loadImage(const std::string& request)
    {
        requests.push_back(request);
        auto& group = mGroups[request];
        if (!group)
        {
            group = std::make_unique<KzRender::KzSpriteGroup>();
            auto length = mAnimLengths.find(request);
            group->animLength = length == mAnimLengths.end() ? 1 : length->second;
            group->spriteCacheIndex = mNextIndex++;
            for (int32_t frame = 0; frame < group->animLength; frame++)
            {
                group->frameWidths.push_back(1);
                group->frameHeights.push_back(1);
                group->frameHandles.emplace_back(group->spriteCacheIndex, uint32_t(frame));
            }
            mPaths[group->spriteCacheIndex] = request;
        }
        return group.get();
    }

    std::string FakeRendererServices::getPathForIndex(uint32_t spriteCacheIndex)
    {
        auto it = mPaths.find(spriteCacheIndex);
        return it == mPaths.end() ? std::string() : it->second;
    }

    KzRender::TileUnderPoint FakeRendererServices::getTileByScreenPos(size_t, size_t, const KzWorld::Position&)
    {
        return tileUnderPoint;
    }
}
