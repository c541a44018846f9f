#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <apps/ombrevel/kzsavegame/objectidmapper.h>
#include <apps/ombrevel/kzworld/actor.h>
#include <components/fixedpoint/fixedpoint.h>

namespace DiabloExe
{
    class DiabloExe;
}

namespace Random
{
    class Rng;
}

namespace KzWorld
{
    class GameLevel;
    class ItemFactory;
    class Player;
    class StoreData;

    /// The root of one game: the seventeen level slots (the town in slot 0), the
    /// registry of players, the tick counter, the main and the level generators,
    /// the item factory, the smith's stock and the registry of save-game type
    /// ids. Owns its levels (and through them every actor), its generators, the
    /// factory and the stock; the executable tables outlive it. Deterministic:
    /// every draw of play comes from the main generator in a fixed order. Game
    /// thread only.
    class World
    {
    public:
        /// A world with no levels, no players and tick 0, its main generator
        /// seeded with `seed` and its level generator with the main one's first
        /// draw; when the tables are loaded the smith's stock is generated.
        World(const DiabloExe::DiabloExe& exe, uint32_t seed);
        /// A world over generators of the caller's (tests and tools that script
        /// the draws): nothing is drawn while it is built, so the level generator
        /// is not seeded from the main one and the smith's stock starts empty.
        World(const DiabloExe::DiabloExe& exe, std::unique_ptr<Random::Rng> rng, std::unique_ptr<Random::Rng> levelRng);
        World(const World&) = delete;
        World& operator=(const World&) = delete;
        /// Deletes every level with its actors (players included), the stock, the
        /// factory and the generators.
        ~World();

        /// The level in the slot, or null when there is no such slot or its level
        /// is not made yet.
        GameLevel* getLevel(size_t levelIndex);
        /// Puts the level into the slot (made when missing), taking it over; a
        /// level that was there is deleted.
        void insertLevel(size_t levelIndex, std::unique_ptr<GameLevel> level);

        int64_t getCurrentTick() const { return mTicksPassed; }
        /// Counts one more tick; the tick's first step, before anything runs in it.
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

        /// The actor id the next new actor takes; the counter then moves on.
        int32_t takeNextActorId() { return mNextId++; }
        int32_t getNextActorId() const { return mNextId; }

        /// The main generator: every draw of play.
        Random::Rng& getRng() { return *mRng; }
        const ItemFactory& getItemFactory() const { return *mItemFactory; }
        StoreData& getStoreData() { return *mStoreData; }
        const KzSaveGame::ObjectIdMapper& getObjectIdMapper() const { return mObjectIdMapper; }
        const DiabloExe::DiabloExe& getExe() const { return mDiabloExe; }

    private:
        void setupObjectIdMappers();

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
        /// The class of the next player that joins over the network, cycling 0, 1, 2.
        int32_t mNextPlayerClass = 0;
    };
}
