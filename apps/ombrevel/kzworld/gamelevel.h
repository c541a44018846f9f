#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <apps/ombrevel/kzworld/gamelevelimpl.h>
#include <apps/ombrevel/kzworld/itemmap.h>
#include <components/fixedpoint/direction.h>
#include <components/fixedpoint/vec2.h>
#include <components/level/level.h>

namespace KzSaveGame
{
    class GameLoader;
    class GameSaver;
}

namespace KzRender
{
    struct RenderState;
}

namespace KzWorld
{
    class Actor;
    class Item;
    class World;
    struct HoverStatus;

    /// One level of the world, the town (index 0) or a dungeon level (1 to 16):
    /// its map, the actors on it with a tile map of which actor occupies which
    /// tile, and the items on its floor. Owned by its world's level slot; owns
    /// its map, its actors (deleted in list order) and its item map. The game
    /// thread runs it; the main thread only reads its map to draw it.
    class GameLevel : public GameLevelImpl
    {
    public:
        GameLevel(World& world, Level::Level level, size_t levelIndex);
        /// Reads what save() wrote and rebuilds the tile map of actors as it was
        /// (Serial::LoadError when anything does not read).
        GameLevel(World& world, KzSaveGame::GameLoader& loader);
        GameLevel(const GameLevel&) = delete;
        GameLevel& operator=(const GameLevel&) = delete;
        ~GameLevel() override;

        /// Inside the category "GameLevel": the map, the index, the floor items,
        /// then every actor's type id and body in list order.
        void save(KzSaveGame::GameSaver& saver) const;

        int32_t width() const override { return mLevel.width(); }
        int32_t height() const override { return mLevel.height(); }
        /// Always for a noclip actor; else inside the level, on a passable pillar,
        /// and no other actor occupying the tile. A null actor is blocked by every
        /// actor.
        bool isPassable(const Vec2<int32_t>& tile, const Actor* actor) const override;
        Level::MinPillar getTile(const Vec2<int32_t>& tile) const { return mLevel.get(tile); }
        bool isDoor(const Vec2<int32_t>& tile) const { return mLevel.isDoor(tile); }
        /// Opens or closes the door; false when an actor stands in it.
        bool activateDoor(const Vec2<int32_t>& tile);
        const Vec2<int32_t>& upStairsPos() const { return mLevel.upStairsPos(); }
        const Vec2<int32_t>& downStairsPos() const { return mLevel.downStairsPos(); }
        int32_t getNextLevel() const { return mLevel.mNext; }
        int32_t getPreviousLevel() const { return mLevel.mPrevious; }
        bool isTown() const { return mLevelIndex == 0; }
        int32_t getLevelIndex() const { return mLevelIndex; }
        World& getWorld() const { return *mWorld; }
        const Level::Level& getLevelMap() const { return mLevel; }

        /// One tick: every actor in list order, then every floor item's drop
        /// animation in tile order.
        void update(bool noclip);

        /// Adopts the actor (see Actor::teleport): appends it unless it is
        /// already in the list and, when it is alive, registers it in the tile map.
        void insertActor(Actor* actor);
        /// Takes the actor out of the list and the tile map and gives up its
        /// ownership without deleting it; nothing for an actor not in the list.
        void removeActor(Actor* actor);
        /// Registers the actor on its tile, and on the tile it steps into.
        void actorMapInsert(Actor* actor);
        /// Erases the tile's entry, whichever actor it names.
        void actorMapRemove(const Actor* actor, const Vec2<int32_t>& tile);
        void actorMapClear();
        /// Registers again, in list order, every actor that occupies tiles (alive,
        /// or dead and not yet gone from the map), judged by the life it holds.
        void actorMapRefresh();

        Actor* getActorAt(const Vec2<int32_t>& tile) const;
        /// The first actor of the list with the id, dead or alive.
        Actor* getActorById(int32_t id) const;
        /// Appends every actor, in list order.
        void getActors(std::vector<Actor*>& actors) const;

        /// The nearest tile, by the rings of a square spiral, that lies inside the
        /// level with a passable pillar and no actor; at most `radius` rings out.
        /// Vec2<int>::invalid() when the radius is negative or no tile of the
        /// level within it is free (the search stops once it has covered the
        /// level, whatever the radius).
        Vec2<int32_t> getFreeSpotNear(const Vec2<int32_t>& start, int32_t radius) const;

        ItemMap& getItemMap() { return *mItemMap; }
        const ItemMap& getItemMap() const { return *mItemMap; }
        bool dropItem(Item&& item, const Actor& actor, const Tile& tile);
        /// Drops a copy of the item on the first usable tile of: the tile itself
        /// when there is no direction, the three tiles ahead in the direction
        /// (straight, 45 degrees left, 45 degrees right), the tile itself. The
        /// caller's item is left as it was.
        bool dropItemClosestEmptyTile(const Item& item, const Actor& actor, const Vec2<int32_t>& tile,
                                      Misc::Direction direction);

        /// Empties the state's object and item lists and fills them with the
        /// actors, their missiles on this level and the floor items, outlined
        /// where the hover record points.
        void fillRenderState(KzRender::RenderState* state, const Actor* displayedActor, const HoverStatus& hover);

    private:
        bool tryDrop(const Item& item, const Actor& actor, const Vec2<int32_t>& tile);
        /// The tile map's entry for a tile; null when no actor is registered there.
        Actor* actorEntry(const Vec2<int32_t>& tile) const;
        void setActorEntry(const Vec2<int32_t>& tile, Actor* actor);
        /// Reads the pillars' passability from the map again, for the tiles in
        /// [first, last] that lie inside the level.
        void refreshPassablePillars(const Vec2<int32_t>& first, const Vec2<int32_t>& last);

        World* mWorld;
        Level::Level mLevel;
        int32_t mLevelIndex;
        std::vector<std::unique_ptr<Actor>> mActors;
        // The tile map of actors: a grid over the level, asked for every tile a
        // path search looks at, and a map for the rare actor outside it (a
        // town NPC placed beyond the map passes everywhere).
        std::vector<Actor*> mActorGrid;
        std::map<Vec2<int32_t>, Actor*> mActorsOutside;
        // Whether each tile's pillar is passable, as the map says, one byte per
        // tile in the layout of mActorGrid: path searches ask for every tile
        // they look at, and the map's own answer goes through its tile tables.
        // The map changes only in activateDoor, which refreshes it.
        std::vector<uint8_t> mPassablePillars;
        std::unique_ptr<ItemMap> mItemMap;
    };
}
