/*
 * Maps between tiles and window pixels and draws the level in two walks over the visible tiles.
 * The first walk draws every pillar's bottom part. The second walks tile by tile in depth order
 * and draws the top part, the pillar's special sprite, the items and the objects, so later tiles
 * cover earlier ones. Every sprite goes through the SpriteSink, and every group the cache gives
 * and every frame index is checked before use.
 */
#include <components/render/leveldrawing.h>

#include <components/level/level.h>
#include <components/render/render.h>
#include <components/render/spritecachebase.h>
#include <components/render/spritegroup.h>

namespace Render
{
    namespace
    {
        // A pillar is 64 x 256 with the diamond's top corner 32 pixels in from
        // its left and 224 down from its top; its texture may hold only part
        // of it, at the group's offset.
        constexpr int32_t pillarLeft = 32;
        // Anchor minus (32, 224) is the pillar's top-left corner: anchor (400, 300) gives (368,
        // 76).
        constexpr int32_t pillarUp = 224;

        // Multiplied in fixed point before flooring, so fractions count: 16 times 2.5 gives 40,
        // where flooring first would give 32.
        int32_t floorTimes(int32_t factor, FixedPoint value)
        {
            return int32_t((FixedPoint(factor) * value).floor());
        }

        /// The texture of a pillar, null when the group or the frame does not
        /// exist or the pillar has nothing visible; `at` moves from the
        /// pillar's top-left corner to the texture's.
        void* pillarOf(SpriteGroup* group, int64_t frame, Vec2<int32_t>& at)
        {
            if (!group || frame < 0 || uint64_t(frame) >= group->size())
                return nullptr;
            FrameOffset offset;
            void* sprite = group->placedFrame(size_t(frame), offset);
            // Example: corner (368, 76) with the frame offset (0, 160) moves to (368, 236).
            at = Vec2<int32_t>(at.x + offset.x, at.y + offset.y);
            return sprite;
        }

        /// The frame of the group, when both exist.
        void* const* frameOf(const SpriteGroup* group, int64_t frame)
        {
            if (!group || frame < 0 || uint64_t(frame) >= group->size())
                return nullptr;
            // Points into the group, so it is valid only while the cache keeps that group.
            return &(*group)[size_t(frame)];
        }

        /// Draws the sprite with its bottom centre 32 pixels below `point`.
        void drawStanding(SpriteSink& sink, void* const& sprite, const Vec2<int32_t>& point,
                          const std::optional<Cel::Colour>& highlight)
        {
            int32_t width = 0;
            int32_t height = 0;
            sink.spriteSize(sprite, width, height);
            // A 96 x 128 sprite at point (400, 300) goes to (352, 204); its bottom edge lands at
            // 332, the diamond's bottom corner.
            sink.drawSprite(sprite, point.x - width / 2, point.y + 32 - height, highlight);
        }

        /// Walks every tile whose pillar can reach the window, row by row
        /// downward and each half-row left to right: the screen's depth order.
        template <typename Visit> void walkTiles(const Vec2<int32_t>& offset, Visit&& visit)
        {
            const int32_t width = WIDTH;
            const int32_t height = HEIGHT;
            // Starts from the tile under a point above and left of the window, so pillars that
            // begin off-screen but reach into it are walked.
            const Vec2<int32_t> start = getTileFromScreenCoords(Vec2<int32_t>(-128, -64), offset).tile;
            // The first tile's anchor x; each row adds 1 to both coordinates, which keeps x - y
            // and so this x.
            const int32_t rowX = (start.x - start.y) * 32 + offset.x;
            for (int32_t r = 0;; r++)
            {
                const Vec2<int32_t> first(start.x + r, start.y + r);
                // Row r's first tile has its anchor 32 pixels lower than row r - 1's.
                const int32_t rowY = (first.x + first.y) * 16 + offset.y;
                // Past this, even the pillar tops (anchor y - 224) of the row lie below the
                // window.
                if (rowY > height + 223)
                    break;
                for (int32_t half = 0; half < 2; half++)
                {
                    for (int32_t k = 0;; k++)
                    {
                        // Tile (first.x + 1 + half + k, first.y - k) has its anchor 32 or 64 right
                        // of rowX and 16 or 32 below rowY, plus 64 right for each k.
                        const Vec2<int32_t> anchor(rowX + 32 * (half + 1) + 64 * k, rowY + 16 * (half + 1));
                        // Ends a half-row once the pillar's left edge (anchor x - 32) is past
                        // width + 63.
                        if (anchor.x - 64 > width + 31)
                            break;
                        visit(Vec2<int32_t>(first.x + 1 + half + k, first.y - k), anchor);
                    }
                }
            }
        }
    }

    void snapshotLevel(const Level::Level& level, LevelPillars& pillars)
    {
        // Cells are overwritten below, so the fill value matters only while resizing.
        pillars.resize(level.width(), level.height(), -1);
        for (int32_t y = 0; y < pillars.height(); y++)
            for (int32_t x = 0; x < pillars.width(); x++)
                pillars.get(x, y) = level.get(Vec2<int>(x, y)).index();
    }

    void GlSpriteSink::drawSprite(void* const& sprite, int32_t x, int32_t y, std::optional<Cel::Colour> highlight)
    {
        Render::drawSprite(sprite, x, y, highlight);
    }

    void GlSpriteSink::spriteSize(void* const& sprite, int32_t& width, int32_t& height)
    {
        Render::spriteSize(sprite, width, height);
    }

    Vec2<int32_t> worldToScreenVector(const Vec2<FixedPoint>& camera)
    {
        // Camera (10, 10) in a 1280 x 960 window gives (640, 88); tile (10, 10)'s anchor is then
        // (640, 408), at the centre across and (HEIGHT - 144) / 2 down.
        return Vec2<int32_t>(WIDTH / 2 - floorTimes(32, camera.x - camera.y),
                             (HEIGHT - 144) / 2 - floorTimes(16, camera.x + camera.y));
    }

    TileUnderPoint getTileFromScreenCoords(const Vec2<int32_t>& screen, const Vec2<int32_t>& offset)
    {
        // 64 bits: a point far outside the window must not overflow.
        const int64_t a = int64_t(screen.x) - offset.x;
        const int64_t b = int64_t(screen.y) - offset.y;
        // Rotates into tile axes at 64 units per tile: with offset (0, 0), point (40, 20) gives u
        // = 80, v = 0, tile (1, 0).
        const int64_t u = a + 2 * b;
        const int64_t v = 2 * b - a;
        TileUnderPoint result;
        result.tile = Vec2<int32_t>(int32_t(u / 64), int32_t(v / 64));
        // In the example, 16 > 0 gives Right: the point is 8 pixels right of tile (1, 0)'s anchor
        // at x 32.
        result.side = u % 64 > v % 64 ? DiamondSide::Right : DiamondSide::Left;
        return result;
    }

    TileUnderPoint getTileByScreenPos(size_t x, size_t y, const Vec2<FixedPoint>& camera)
    {
        return getTileFromScreenCoords(Vec2<int32_t>(int32_t(x), int32_t(y)), worldToScreenVector(camera));
    }

    void drawLevel(const LevelPillars& level, size_t minTops, size_t minBottoms, size_t specialSprites,
                   const std::map<int32_t, int32_t>& specialSpritesMap, SpriteCacheBase& cache, SpriteSink& sink,
                   LevelObjects& objects, LevelObjects& items, const Vec2<FixedPoint>& camera)
    {
        const Vec2<int32_t> offset = worldToScreenVector(camera);
        const auto pillarAnchor = [](const Vec2<int32_t>& anchor)
        { return Vec2<int32_t>(anchor.x - pillarLeft, anchor.y - pillarUp); };

        SpriteGroup* bottoms = cache.get(uint32_t(minBottoms));
        walkTiles(offset,
                  [&](const Vec2<int32_t>& tile, const Vec2<int32_t>& anchor)
                  {
                      // A cell without a pillar holds -1, which pillarOf rejects, so it draws no
                      // bottom.
                      const int64_t pillar = level.contains(tile.x, tile.y) ? level.get(tile.x, tile.y) : 0;
                      Vec2<int32_t> at = pillarAnchor(anchor);
                      if (void* sprite = pillarOf(bottoms, pillar, at))
                          sink.drawSprite(sprite, at.x, at.y, std::nullopt);
                  });

        SpriteGroup* tops = cache.get(uint32_t(minTops));
        cache.setImmortal(uint32_t(minTops), true);
        walkTiles(
            offset,
            [&](const Vec2<int32_t>& tile, const Vec2<int32_t>& anchor)
            {
                if (!level.contains(tile.x, tile.y))
                    return;
                const int32_t pillar = level.get(tile.x, tile.y);
                // Without a usable top, only the top and the special are left out; the tile's
                // items and objects are still drawn.
                if (tops && pillar >= 0 && size_t(pillar) < tops->size())
                {
                    Vec2<int32_t> at = pillarAnchor(anchor);
                    if (void* sprite = pillarOf(tops, pillar, at))
                        sink.drawSprite(sprite, at.x, at.y, std::nullopt);
                    auto special = specialSpritesMap.find(pillar);
                    if (special != specialSpritesMap.end())
                    {
                        if (void* const* frame = frameOf(cache.get(uint32_t(specialSprites)), special->second))
                            drawStanding(sink, *frame, anchor, std::nullopt);
                    }
                }

                // Checked with contains: object grids smaller than the level simply have nothing
                // outside them.
                if (items.contains(tile.x, tile.y))
                {
                    for (const LevelObject& item : items.get(tile.x, tile.y))
                    {
                        if (void* const* frame = frameOf(cache.get(uint32_t(item.spriteCacheIndex)), item.spriteFrame))
                            drawStanding(sink, *frame, anchor, item.hoverColour);
                    }
                }

                if (objects.contains(tile.x, tile.y))
                {
                    for (const LevelObject& object : objects.get(tile.x, tile.y))
                    {
                        if (!object.valid)
                            continue;
                        void* const* frame = frameOf(cache.get(uint32_t(object.spriteCacheIndex)), object.spriteFrame);
                        if (!frame)
                            continue;
                        // The tile anchor formula with fractional coordinates: an object at (3.5,
                        // 2) stands at (48, 88) plus the offset, halfway between the anchors of
                        // tiles (3, 2) and (4, 2).
                        const Vec2<FixedPoint>& p = object.fractionalPos;
                        const Vec2<int32_t> standsOn(floorTimes(32, p.x - p.y) + offset.x,
                                                     floorTimes(16, p.x + p.y) + offset.y);
                        drawStanding(sink, *frame, standsOn, object.hoverColour);
                    }
                }
            });
        // Released only after the walk, because every tile of it reads tops.
        cache.setImmortal(uint32_t(minTops), false);
    }
}
