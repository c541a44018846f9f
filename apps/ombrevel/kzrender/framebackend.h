#pragma once

#include <components/render/guiframedump.h>
#include <components/render/leveldrawing.h>
#include <components/render/sdlhandles.h>

#include <cstdint>

namespace Cel
{
    struct CelFrame;
}

namespace KzRender
{
    /// What the renderer does to the window each frame: clear it, draw
    /// sprites, present it, and change the window-system cursor. The program
    /// draws into the window (GlFrameBackend); tests and the threads suite put
    /// a recorder in its place. Main thread only; the renderer does not own it.
    class FrameBackend : public Render::SpriteSink
    {
    public:
        virtual ~FrameBackend() = default;

        /// Black.
        virtual void clear() = 0;
        virtual void present() = 0;
        /// Makes a cursor of the frame with its hot spot at (hotX, hotY) the
        /// window's cursor and releases the previous one; when the cursor cannot
        /// be made the system's default cursor shows instead, and false.
        virtual bool setCursor(const Cel::CelFrame& frame, int32_t hotX, int32_t hotY) = 0;
        /// Shows the system's default cursor and releases the previous one.
        virtual void setDefaultCursor() = 0;
        /// Draws a frame of the interface, its images from `sprites`. A
        /// backend that does not show the interface ignores it.
        virtual void drawGui(const Render::GuiFrameDump&, Render::SpriteCacheBase&) {}
    };

    /// The window of the render component. Owns the current cursor.
    class GlFrameBackend final : public FrameBackend
    {
    public:
        GlFrameBackend() = default;
        GlFrameBackend(const GlFrameBackend&) = delete;
        GlFrameBackend& operator=(const GlFrameBackend&) = delete;

        void drawSprite(void* const& sprite, int32_t x, int32_t y, std::optional<Cel::Colour> highlight) override;
        void spriteSize(void* const& sprite, int32_t& width, int32_t& height) override;
        void clear() override;
        void present() override;
        bool setCursor(const Cel::CelFrame& frame, int32_t hotX, int32_t hotY) override;
        void setDefaultCursor() override;
        void drawGui(const Render::GuiFrameDump& dump, Render::SpriteCacheBase& sprites) override;

        /// Releases the cursor while the window still exists.
        void releaseCursor();

    private:
        Render::CursorPtr mCursor;
    };
}
