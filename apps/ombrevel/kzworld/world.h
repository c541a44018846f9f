#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzsavegame/objectidmapper.h>
#include <apps/ombrevel/kzworld/actor.h>
#include <apps/ombrevel/kzworld/levelgenerator.h>
#include <apps/ombrevel/kzworld/playerclass.h>
#include <components/fixedpoint/fixedpoint.h>
#include <components/fixedpoint/vec2.h>

namespace DiabloExe
{
    class DiabloExe;
}

namespace Random
{
    class Rng;
}

namespace KzRender
{
    struct RenderState;
}

namespace KzSaveGame
{
    class GameLoader;
    class GameSaver;
}

namespace KzWorld
{
    class GameLevel;
    class ItemFactory;
    class PlacedItemData;
    class Player;
    class PlayerInput;
    class StoreData;
    struct HoverStatus;

    /// The town's files cannot make a town: a sector file that is not a grid
    /// (a damaged or foreign DUN). World::generateLevels raises it for the
    /// world's maker, which reports what() as one line and gives up the game;
    /// nothing has changed in the world. what() names the file and its fault.
    class TownDataError : public std::runtime_error
    {
    public:
        TownDataError(std::string path, const std::string& fault)
            : std::runtime_error("The town cannot be built: " + fault), mPath(std::move(path))
        {
        }

        /// The damaged file, as the world asked for it.
        const std::string& path() const { return mPath; }

    private:
        std::string mPath;
    };

    /// The root of one game: the seventeen level slots (the town in slot 0), the
    /// registry of players, the tick counter, the main and the level generators,
    /// the item factory, the smith's stock and the registry of save-game type
    /// ids. Owns its levels (and through them every actor), its generators, the
    /// factory and the stock; the executable tables outlive it. Deterministic:
    /// every draw of play comes from the main generator in a fixed order, and
    /// nothing that only draws (render states, music, hover texts) changes it.
    /// Actors and levels keep a reference to their world, so a world is never
    /// moved or swapped: a game is replaced by replacing the whole object (see
    /// loadReplacement). Game thread only.
    class World
    {
    public:
        /// The number of level slots of a game: the town and sixteen dungeon levels.
        static constexpr int32_t levelSlotCount = 17;
        /// Width and height, in DUN cells, of the map a dungeon level is made on.
        static constexpr int32_t dungeonMapSize = 100;
        /// The largest value a saved tick counter may hold: from it a counter can
        /// count one tick at a time for billions of years without overflowing,
        /// where INT64_MAX would overflow on the next tick.
        static constexpr int64_t maxSavedTickCount = INT64_MAX / 2;

        /// A world with no levels, no players and tick 0, its main generator
        /// seeded with `seed` and its level generator with the main one's first
        /// draw; when the tables are loaded the smith's stock is generated.
        /// `levelGenerator` makes the dungeon levels (none without it).
        World(const DiabloExe::DiabloExe& exe, uint32_t seed, LevelGenerator levelGenerator = {});
        /// A world over generators of the caller's (tests and tools that script
        /// the draws): nothing is drawn while it is built, so the level generator
        /// is not seeded from the main one and the smith's stock starts empty.
        World(const DiabloExe::DiabloExe& exe, std::unique_ptr<Random::Rng> rng, std::unique_ptr<Random::Rng> levelRng,
              LevelGenerator levelGenerator = {});
        World(const World&) = delete;
        World& operator=(const World&) = delete;
        /// Deletes every level with its actors (players included), the stock, the
        /// factory and the generators.
        ~World();

        /// A new game: the town, assembled from its four sectors with its NPCs,
        /// in slot 0 and slots 1 to 16 empty. Any level held before is deleted.
        /// A damaged sector file throws TownDataError before anything changes.
        void generateLevels();

        /// The level in the slot, made first when the slot is empty and a level
        /// generator can make it (dungeon slots 1 to 16); null when there is no
        /// such slot or nothing made its level.
        GameLevel* getLevel(size_t levelIndex);
        /// Puts the level into the slot (made when missing), taking it over; a
        /// level that was there is deleted.
        void insertLevel(size_t levelIndex, std::unique_ptr<GameLevel> level);
        /// Moves the current player onto the level's up stairs, facing south
        /// (no free tile is searched). Nothing for an index outside the slots,
        /// a level that cannot be made, no current player, or the level the
        /// current player already stands on.
        void setLevel(int32_t levelIndex);
        /// The current player's level; null without a current player or when it
        /// is on no level.
        GameLevel* getCurrentLevel();
        /// That level's index (0 the town, 1 to 16 the dungeon); -1 when there is
        /// no current level.
        int32_t getCurrentLevelIndex();

        /// One tick: the counter first, then every input in list order, then
        /// every level a player stands on, once each, in the order of the
        /// players' actor ids. Levels without players stay as they are.
        void update(bool noclip, const std::vector<PlayerInput>& inputs);

        int64_t getCurrentTick() const { return mTicksPassed; }
        /// Counts one more tick without running anything (tests of parts of the
        /// tick); update does it as its first step.
        void advanceTick() { mTicksPassed++; }
        /// The nearest whole number of ticks to 60 x seconds, at least 1.
        static int64_t getTicksInPeriod(FixedPoint seconds);
        static FixedPoint getSecondsPerTick();

        /// Inserts the player before the first one whose actor id is not smaller.
        template <std::derived_from<Actor> P = Player> void registerPlayer(P* player)
        {
            auto place = std::find_if(mPlayers.begin(), mPlayers.end(),
                                      [&](const P* other) { return !(other->getId() < player->getId()); });
            mPlayers.insert(place, player);
        }
        /// Removes the player's first entry; nothing for a player not registered.
        template <std::derived_from<Actor> P = Player> void deregisterPlayer(P* player)
        {
            auto it = std::find(mPlayers.begin(), mPlayers.end(), player);
            if (it != mPlayers.end())
                mPlayers.erase(it);
        }
        /// Sorted by actor id, ascending.
        const std::vector<Player*>& getPlayers() const { return mPlayers; }
        Player* getCurrentPlayer() const { return mCurrentPlayer; }
        /// Only sets the current player.
        void addCurrentPlayer(Player* player) { mCurrentPlayer = player; }
        /// The registered player with the lowest actor id; null when none is.
        void setFirstPlayerAsCurrent() { mCurrentPlayer = mPlayers.empty() ? nullptr : mPlayers.front(); }

        /// The actor with the id on any made level, searched in slot order.
        Actor* getActorById(int32_t id) const;
        /// Appends the actors of every made level, in slot order.
        void getAllActors(std::vector<Actor*>& actors) const;
        /// The actor registered on the tile of the current level, or null.
        Actor* getActorAt(const Vec2<int32_t>& tile);

        /// The tile under a window pixel and the half of its diamond hit, seen
        /// from the current player; an invalid tile without a renderer or a
        /// current player.
        KzRender::TileUnderPoint getTileByScreenPos(const Vec2<int32_t>& screenPosition);
        /// The living actor other than the current player that a click on the
        /// pixel aims at: the tile under it, the tile below it, then the
        /// neighbour on the side of the half that was hit. Null when none.
        Actor* targetedActor(const Vec2<int32_t>& screenPosition);
        /// The item lying on the current level's tile under the pixel, or null.
        PlacedItemData* targetedItem(const Vec2<int32_t>& screenPosition);

        /// Fills the state's actors, missiles and floor items from the current
        /// level; nothing without one. Changes nothing in the simulation.
        void fillRenderState(KzRender::RenderState* state, const HoverStatus& hover);
        /// Asks the engine to play the level's music; an index above 16 writes
        /// "Wrong level <index>" to standard output and plays nothing.
        static void playLevelMusic(size_t levelIndex);

        /// Refills the smith's basic stock from the main generator.
        void regenerateStoreItems();

        /// The whole world: generators, tick, level slots, next actor id, next
        /// joining class, smith's stock.
        void save(KzSaveGame::GameSaver& saver) const;
        /// Replaces the whole world by the saved one. Anything a save could not
        /// hold (a damaged or foreign stream) throws Serial::LoadError; this
        /// world is then left as a new, empty one (no levels, no players), not
        /// as it was before: to keep a game when a load fails, load into a new
        /// world with loadReplacement. The loader is spent either way. Pointers
        /// into the old world are invalid afterwards; there is no current player.
        void load(KzSaveGame::GameLoader& loader);
        /// A new world over the same tables and level generator, loaded from the
        /// stream; this world is untouched, whether the load works or throws
        /// Serial::LoadError. Its owner replaces the old world by it on success.
        std::unique_ptr<World> loadReplacement(KzSaveGame::GameLoader& loader) const;

        /// The actor id the next new actor takes; the counter then moves on.
        int32_t takeNextActorId() { return mNextId++; }
        int32_t getNextActorId() const { return mNextId; }
        /// The class of the next player that joins over the network.
        PlayerClass getNextPlayerClass() const { return mNextPlayerClass; }

        /// The main generator: every draw of play.
        Random::Rng& getRng() { return *mRng; }
        const ItemFactory& getItemFactory() const { return *mItemFactory; }
        StoreData& getStoreData() { return *mStoreData; }
        const KzSaveGame::ObjectIdMapper& getObjectIdMapper() const { return mObjectIdMapper; }
        const DiabloExe::DiabloExe& getExe() const { return mDiabloExe; }
        const LevelGenerator& getLevelGenerator() const { return mLevelGenerator; }

    private:
        void setupObjectIdMappers();
        /// Everything but the tables, the level generator and the type registry
        /// made anew, as by the seeded constructor with seed 0.
        void reset();
        void destroyContents();
        void loadContents(KzSaveGame::GameLoader& loader);
        /// Throws Serial::LoadError unless the loaded world holds together.
        void checkLoaded() const;
        void applyInput(const PlayerInput& input);
        void playerJoined(uint32_t peerId);

        KzSaveGame::ObjectIdMapper mObjectIdMapper;
        const DiabloExe::DiabloExe& mDiabloExe;
        std::unique_ptr<Random::Rng> mRng;
        std::unique_ptr<Random::Rng> mLevelRng;
        /// A null level is a slot whose level is not made yet.
        std::map<int32_t, std::unique_ptr<GameLevel>> mLevels;
        int64_t mTicksPassed = 0;
        /// The local player; not owned.
        Player* mCurrentPlayer = nullptr;
        /// Not owned: every player is owned by the level it stands on.
        std::vector<Player*> mPlayers;
        std::unique_ptr<ItemFactory> mItemFactory;
        std::unique_ptr<StoreData> mStoreData;
        int32_t mNextId = 1;
        /// Cycles Warrior, Rogue, Sorceror; saved as one byte.
        PlayerClass mNextPlayerClass = PlayerClass::warrior;
        LevelGenerator mLevelGenerator;
        /// Set while a save is read: no level is made then.
        bool mLoading = false;
    };
}
