#pragma once

// The isometric level on screen: the geometry between tiles and window
// pixels, and one frame of the level drawn from a camera position.
//
// A tile (x, y) is a diamond 64 pixels wide and 32 high whose top corner,
// its anchor, lies at ((x - y) * 32 + tx, (x + y) * 16 + ty), (tx, ty) being
// the camera's screen offset (worldToScreenVector). The geometry reads only
// WIDTH and HEIGHT (atomic) and its arguments: any thread. drawLevel draws on
// the thread that owns the GL context, through the sink it is given.

#include <components/cel/colour.h>
#include <components/fixedpoint/fixedpoint.h>
#include <components/fixedpoint/vec2.h>
#include <components/misc/array2d.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace Level
{
    class Level;
}

namespace Render
{
    class SpriteCacheBase;

    enum class DiamondSide : int32_t
    {
        Left = 0,
        Right = 1, ///< strictly right of the vertical axis through the anchor
    };

    /// The tile under a screen point; it may lie outside the level.
    struct TileUnderPoint
    {
        Vec2<int32_t> tile;
        DiamondSide side = DiamondSide::Left;
    };

    /// One sprite standing on a tile of the level.
    struct LevelObject
    {
        bool valid = false; ///< objects not in use are skipped
        int32_t spriteCacheIndex = 0;
        int32_t spriteFrame = 0;        ///< any value: frames the group lacks draw nothing
        Vec2<FixedPoint> fractionalPos; ///< tiles; where an object stands (items stand on their tile)
        std::optional<Cel::Colour> hoverColour;
    };

    /// One list of objects per tile, the list of (x, y) at x + y * width; the
    /// grid has the level's size.
    using LevelObjects = Misc::Array2D<std::vector<LevelObject>>;

    /// What the drawing reads of a level: its size in pillar units and each
    /// cell's pillar index (-1 for a cell without one). A copy rather than the
    /// level itself, so that the thread that draws never reads what the
    /// simulation changes (doors) or frees (a replaced world).
    using LevelPillars = Misc::Array2D<int32_t>;

    /// Refreshes `pillars` from the level in place: no allocation unless the
    /// level is larger than any it held before. Any thread that may read the level.
    void snapshotLevel(const Level::Level& level, LevelPillars& pillars);

    /// Where the level drawing's sprites go: the window (GlSpriteSink) or a
    /// recorder in tests. Handles are the sprite group's frame handles.
    class SpriteSink
    {
    public:
        virtual void drawSprite(void* const& sprite, int32_t x, int32_t y, std::optional<Cel::Colour> highlight) = 0;
        /// The texture's size in pixels.
        virtual void spriteSize(void* const& sprite, int32_t& width, int32_t& height) = 0;

    protected:
        SpriteSink() = default;
        ~SpriteSink() = default;
        SpriteSink(const SpriteSink&) = default;
        SpriteSink& operator=(const SpriteSink&) = default;
    };

    /// The window: Render::drawSprite and Render::spriteSize. GL thread.
    class GlSpriteSink final : public SpriteSink
    {
    public:
        void drawSprite(void* const& sprite, int32_t x, int32_t y, std::optional<Cel::Colour> highlight) override;
        void spriteSize(void* const& sprite, int32_t& width, int32_t& height) override;
    };

    /// (tx, ty): WIDTH / 2 - floor(32 * (cx - cy)), (HEIGHT - 144) / 2 - floor(16 * (cx + cy)).
    Vec2<int32_t> worldToScreenVector(const Vec2<FixedPoint>& camera);
    /// The tile under a screen point for the screen offset (tx, ty). Always
    /// answers; quotients truncate toward zero, so points just left of or
    /// above the level origin report tile 0 on that axis.
    TileUnderPoint getTileFromScreenCoords(const Vec2<int32_t>& screen, const Vec2<int32_t>& offset);
    /// The tile under window pixel (x, y) seen from the camera (tiles).
    TileUnderPoint getTileByScreenPos(size_t x, size_t y, const Vec2<FixedPoint>& camera);

    /// Draws the level seen from `camera`: the floor part (minBottoms) of
    /// every pillar reaching the window, then tile by tile in screen order the
    /// upper part (minTops) with the special sprite its pillar has in
    /// specialSpritesMap (frames of specialSprites), the items of the tile
    /// standing on its anchor and its valid objects standing where they are.
    /// Tiles outside the level show frame 0 of the bottoms. The three
    /// arguments of size_t are sprite cache indices (0 for none). No group or
    /// frame is trusted: a group the cache cannot give and a frame it lacks
    /// draw nothing. The object grids should have the level's size; cells
    /// outside them hold nothing. The tops are pinned in the cache while the
    /// second pass asks it for other groups.
    void drawLevel(const LevelPillars& level, size_t minTops, size_t minBottoms, size_t specialSprites,
                   const std::map<int32_t, int32_t>& specialSpritesMap, SpriteCacheBase& cache, SpriteSink& sink,
                   LevelObjects& objects, LevelObjects& items, const Vec2<FixedPoint>& camera);
}
