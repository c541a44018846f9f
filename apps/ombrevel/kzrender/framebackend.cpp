/*
 * Forwards each drawing and cursor call of the backend to the render component's window functions.
 * The only state it keeps is mCursor, which holds the window-system cursor for as long as it stays
 * current.
 */
#include <apps/ombrevel/kzrender/framebackend.h>

#include <components/render/gui_gl3.h>
#include <components/render/render.h>

namespace KzRender
{
    void GlFrameBackend::drawSprite(void* const& sprite, int32_t x, int32_t y, std::optional<Cel::Colour> highlight)
    {
        Render::drawSprite(sprite, x, y, highlight);
    }

    void GlFrameBackend::spriteSize(void* const& sprite, int32_t& width, int32_t& height)
    {
        Render::spriteSize(sprite, width, height);
    }

    void GlFrameBackend::clear()
    {
        Render::clear(0, 0, 0);
    }

    void GlFrameBackend::present()
    {
        Render::draw();
    }

    bool GlFrameBackend::setCursor(const Cel::CelFrame& frame, int32_t hotX, int32_t hotY)
    {
        // The new cursor is current before the old one goes, so the window
        // never points at a released cursor.
        Render::CursorPtr cursor = Render::createCursor(frame, hotX, hotY);
        Render::drawCursor(cursor.get());
        // Checked after drawCursor has run, so a cursor that could not be made still leaves the
        // window on the default cursor while the call reports false.
        const bool made = cursor != nullptr;
        mCursor = std::move(cursor);
        return made;
    }

    void GlFrameBackend::setDefaultCursor()
    {
        Render::drawCursor(nullptr);
        // Dropped only after the window has switched to the default cursor.
        mCursor.reset();
    }

    void GlFrameBackend::drawGui(const Render::GuiFrameDump& dump, Render::SpriteCacheBase& sprites)
    {
        Render::drawGui(dump, sprites);
    }

    void GlFrameBackend::releaseCursor()
    {
        // Called while tearing down, before the render component quits, so the cursor is freed
        // while its window exists.
        setDefaultCursor();
    }
}
