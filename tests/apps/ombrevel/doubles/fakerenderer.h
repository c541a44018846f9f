#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderer.h>

namespace TestDoubles
{
    /// A sprite registry with no files behind it: every new request string gets
    /// the next cache index (from 1) and a group of the animation length set for
    /// it (1 by default). Owns its groups. Test thread only.
    class FakeRendererServices : public KzRender::RendererServices
    {
    public:
        /// The animation length that `request` gets when it is first requested.
        void setAnimLength(const std::string& request, int32_t animLength) { mAnimLengths[request] = animLength; }

        KzRender::KzSpriteGroup* loadImage(const std::string& request) override;
        std::string getPathForIndex(uint32_t spriteCacheIndex) override;
        KzRender::TileUnderPoint getTileByScreenPos(size_t x, size_t y, const KzWorld::Position& camera) override;

        /// Every loadImage call, in order.
        std::vector<std::string> requests;
        /// What getTileByScreenPos answers.
        KzRender::TileUnderPoint tileUnderPoint;

    private:
        std::map<std::string, int32_t> mAnimLengths;
        std::map<std::string, std::unique_ptr<KzRender::KzSpriteGroup>> mGroups;
        std::map<uint32_t, std::string> mPaths;
        uint32_t mNextIndex = 1;
    };

    /// Installs a FakeRendererServices as the one renderer for its lifetime.
    class ScopedFakeRenderer
    {
    public:
        FakeRendererServices services;
        KzRender::Renderer renderer{services};
    };
}
