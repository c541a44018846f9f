#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzrender/renderstate.h>

namespace TestDoubles
{
    /// A sprite registry with no files behind it: every new request string gets
    /// the next cache index (from 1) and a group of the animation length set for
    /// it (1 by default). Its render states are a pool of two that nobody draws:
    /// handed-over states stay claimed until the test frees them. Owns its
    /// groups and states. Test thread only.
    class FakeRendererServices : public KzRender::RendererServices
    {
    public:
        /// The animation length that `request` gets when it is first requested.
        void setAnimLength(const std::string& request, int32_t animLength) { mAnimLengths[request] = animLength; }
        /// Sets the animation length of every sprite file among `files` (archive
        /// names to bytes) to the one its bytes hold: the frame count of one
        /// facing, that is of its first group, or of the file when it has none.
        void setAnimLengths(const std::map<std::string, std::string>& files);

        KzRender::KzSpriteGroup* loadImage(const std::string& request) override;
        std::string getPathForIndex(uint32_t spriteCacheIndex) override;
        KzRender::TileUnderPoint getTileByScreenPos(size_t x, size_t y, const KzWorld::Position& camera) override;
        KzRender::RenderState* getFreeState() override;
        void setCurrentState(KzRender::RenderState* state) override { handedOver.push_back(state); }
        bool getAndClearSpritesNeedingPreloading(std::vector<uint32_t>& out) override;
        KzRender::TilesetSprites getTileset(const KzWorld::GameLevel& level) override
        {
            tilesetRequests.push_back(&level);
            return tileset;
        }
        void getWindowDimensions(int32_t& width, int32_t& height) override
        {
            width = windowWidth;
            height = windowHeight;
        }
        void stop() override { stopped = true; }
        void waitUntilDone() override {}
        KzRender::KzSpriteGroup* loadServerImage(uint32_t serverIndex) override;
        void fillServerSprite(uint32_t serverIndex, const std::string& request) override;
        /// No GUI: no context, no fonts; the PCX fonts throw as before they are loaded.
        ImGuiContext* getGuiContext() override { return nullptr; }
        void loadFonts(const DiabloExe::DiabloExe&) override { fontsLoaded = true; }
        ImFont* smallFont() override { return nullptr; }
        ImFont* bigTGoldFont() override { return nullptr; }
        ImFont* goldFont(int32_t size) override { return mNoFonts.at(size); }
        ImFont* silverFont(int32_t size) override { return mNoFonts.at(size); }

        /// Every loadImage call, in order.
        std::vector<std::string> requests;
        /// What getTileByScreenPos answers.
        KzRender::TileUnderPoint tileUnderPoint;
        /// The pool; a test frees a state by setting its `ready`.
        KzRender::RenderState states[2];
        /// Every state given to setCurrentState, in order.
        std::vector<KzRender::RenderState*> handedOver;
        /// Indices of groups made since the last fetch, in order.
        std::vector<uint32_t> pendingPreloads;
        /// What getTileset answers.
        KzRender::TilesetSprites tileset;
        /// The level of every getTileset call, in order.
        std::vector<const KzWorld::GameLevel*> tilesetRequests;
        int32_t windowWidth = 0;
        int32_t windowHeight = 0;
        bool stopped = false;
        bool fontsLoaded = false;

    private:
        std::map<int32_t, ImFont*> mNoFonts;
        std::map<std::string, int32_t> mAnimLengths;
        std::map<std::string, std::unique_ptr<KzRender::KzSpriteGroup>> mGroups;
        std::map<uint32_t, std::string> mPaths;
        std::map<uint32_t, std::unique_ptr<KzRender::KzSpriteGroup>> mServerGroups;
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
