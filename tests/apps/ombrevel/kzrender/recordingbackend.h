#pragma once

#include <apps/ombrevel/kzrender/framebackend.h>
#include <components/cel/celframe.h>
#include <tests/apps/ombrevel/kzrender/stubloader.h>

#include <atomic>
#include <optional>
#include <tuple>
#include <vector>

namespace KzRenderTesting
{
    /// A frame backend that records instead of drawing: every sprite drawn,
    /// every clear and present, every cursor asked for. Sprite sizes come from
    /// the stub loader that made the handles. Main thread of the test.
    class RecordingBackend final : public KzRender::FrameBackend
    {
    public:
        struct Draw
        {
            void* sprite = nullptr;
            int32_t x = 0;
            int32_t y = 0;
            std::optional<Cel::Colour> highlight;
        };
        struct Cursor
        {
            int32_t width = 0; ///< of the frame; 0 for the default cursor
            int32_t height = 0;
            int32_t hotX = 0;
            int32_t hotY = 0;
            bool made = false; ///< false: the default cursor shows
        };

        explicit RecordingBackend(const StubSpriteLoader& loader) : mLoader(loader) {}

        void drawSprite(void* const& sprite, int32_t x, int32_t y, std::optional<Cel::Colour> highlight) override
        {
            draws.push_back(Draw{sprite, x, y, highlight});
        }
        void spriteSize(void* const& sprite, int32_t& width, int32_t& height) override
        {
            std::tie(width, height) = mLoader.sizeOf(sprite);
        }
        void clear() override
        {
            clears++;
            draws.clear();
        }
        void present() override { presents++; }
        bool setCursor(const Cel::CelFrame& frame, int32_t hotX, int32_t hotY) override
        {
            cursors.push_back(Cursor{frame.width, frame.height, hotX, hotY, !failCursors});
            return !failCursors;
        }
        void setDefaultCursor() override { cursors.push_back(Cursor{}); }
        void drawGui(const Render::GuiFrameDump& dump, Render::SpriteCacheBase&) override
        {
            guiFrames.push_back(GuiFrame{&dump, draws.size(), cursors.size()});
        }

        struct GuiFrame
        {
            const Render::GuiFrameDump* dump = nullptr;
            size_t drawsBefore = 0;   ///< sprites drawn before it in its frame
            size_t cursorsBefore = 0; ///< cursors asked for before it, in all
        };

        /// Draws since the last clear.
        std::vector<Draw> draws;
        /// Every interface frame drawn.
        std::vector<GuiFrame> guiFrames;
        std::vector<Cursor> cursors;
        int clears = 0;
        /// Atomic so that a thread feeding states can wait for the first frame.
        std::atomic<int> presents = 0;
        /// The window system refuses every cursor.
        bool failCursors = false;

    private:
        const StubSpriteLoader& mLoader;
    };
}
