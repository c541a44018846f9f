#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include <apps/ombrevel/kzrender/animationplayer.h>
#include <apps/ombrevel/kzworld/item.h>
#include <components/fixedpoint/vec2.h>

namespace KzSaveGame
{
    class GameLoader;
    class GameSaver;
}

namespace KzRender
{
    struct KzSpriteGroup;
}

namespace KzWorld
{
    class Actor;
    class GameLevel;

    /// A tile of a level as an ordered value (x first, then y): the key of the
    /// floor items and of floor-item targets. Saved as its two coordinates.
    struct Tile
    {
        Tile() = default;
        explicit Tile(const Vec2<int32_t>& position) : pos(position) {}
        explicit Tile(KzSaveGame::GameLoader& loader);

        void save(KzSaveGame::GameSaver& saver) const;

        bool operator==(const Tile& other) const { return pos == other.pos; }
        bool operator<(const Tile& other) const { return pos < other.pos; }

        Vec2<int32_t> pos;
    };

    /// One item lying on the floor, with the short animation in which it flips
    /// onto the ground. Owns its item and its animation; moved into and out of
    /// its level's item map, never copied. Game thread only.
    class PlacedItemData
    {
    public:
        /// Takes the item and starts the drop animation: 3 ticks per frame, the
        /// last frame held.
        PlacedItemData(Item item, const Tile& tile);
        /// Reads what save() wrote: a failed load (Serial::LoadError) for a bad
        /// item or animation.
        explicit PlacedItemData(KzSaveGame::GameLoader& loader);

        PlacedItemData(PlacedItemData&&) = default;
        PlacedItemData& operator=(PlacedItemData&&) = default;
        PlacedItemData(const PlacedItemData&) = delete;
        PlacedItemData& operator=(const PlacedItemData&) = delete;

        void save(KzSaveGame::GameSaver& saver) const;

        /// Advances the drop animation by one tick.
        void update() { mAnimation.update(); }
        /// The drop animation's current group and frame.
        std::pair<KzRender::KzSpriteGroup*, int32_t> getSpriteFrame() const;
        /// The drop animation shows its last frame: from then on the item lies on
        /// its tile. An item without a drop sprite (a world without a renderer)
        /// lies there at once.
        bool onGround() const;

        const Item& getItem() const { return mItem; }
        const Tile& getTile() const { return mTile; }
        /// Hands the item over; the placed item is left without one.
        Item takeItem() { return std::move(mItem); }

    private:
        Item mItem;
        // Asking a finished Once animation for its frame stops it, so the
        // questions of const readers go to the player as it is.
        mutable KzRender::AnimationPlayer mAnimation;
        Tile mTile;
    };

    /// The items lying on one level's floor, at most one per tile, ordered by
    /// tile so that drawing and saving list them in a stable order. Part of its
    /// level, which must outlive it; owns its placed items. Game thread only.
    class ItemMap
    {
    public:
        /// Empty, sized to the level.
        explicit ItemMap(const GameLevel* level);
        /// Reads what save() wrote. A repeated tile keeps the first item read; a
        /// key outside the level, or one that differs from its item's own tile,
        /// is a failed load (Serial::LoadError).
        ItemMap(KzSaveGame::GameLoader& loader, const GameLevel* level);

        ItemMap(const ItemMap&) = delete;
        ItemMap& operator=(const ItemMap&) = delete;

        void save(KzSaveGame::GameSaver& saver) const;

        /// Puts the item on the tile when the tile is passable for the dropping
        /// actor and holds no item yet (falling or lying); then plays the drop
        /// sound, starts the drop animation and takes the item. Otherwise returns
        /// false and leaves the item with the caller.
        bool dropItem(Item&& item, const Actor& actor, const Tile& tile);
        /// Puts an item taken from this tile back there, whoever stands on it now,
        /// as a drop does (sound, animation); false only when the tile already
        /// holds an item, and then the item stays with the caller.
        bool returnItem(Item&& item, const Tile& tile);

        /// The item lying on the tile, or null when there is none or it is still
        /// falling.
        PlacedItemData* getItemAt(const Tile& tile);
        const PlacedItemData* getItemAt(const Tile& tile) const;
        PlacedItemData* getItemAt(const Vec2<int32_t>& tile) { return getItemAt(Tile(tile)); }
        const PlacedItemData* getItemAt(const Vec2<int32_t>& tile) const { return getItemAt(Tile(tile)); }
        /// Removes the tile's item, falling or lying, and hands it over; empty
        /// when the tile holds none.
        std::optional<Item> takeItemAt(const Tile& tile);

        /// Every placed item in tile order, falling ones included.
        const std::map<Tile, PlacedItemData>& getItems() const { return mItems; }
        /// Advances every drop animation by one tick, in tile order.
        void update();

    private:
        bool insideLevel(const Tile& tile) const;
        void place(Item&& item, const Tile& tile);

        int32_t mWidth;
        int32_t mHeight;
        std::map<Tile, PlacedItemData> mItems;
        const GameLevel* mLevel;
    };
}
