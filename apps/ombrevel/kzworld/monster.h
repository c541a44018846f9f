#pragma once

#include <cstdint>
#include <string>

#include <apps/ombrevel/kzworld/actor.h>
#include <apps/ombrevel/kzworld/item.h>

namespace DiabloExe
{
    class Monster;
}

namespace KzWorld
{
    class Player;

    /// A monster's controller: chase and attack the nearest hero within five
    /// tiles, otherwise wander now and then. Every draw comes from the world's
    /// main generator. Owned by its monster; game thread only.
    class BasicMonsterBehaviour : public Behaviour
    {
    public:
        static const std::string typeId;

        explicit BasicMonsterBehaviour(Actor* actor) : Behaviour(actor) {}
        /// Reads the tick counter (refused outside [0, World::maxSavedTickCount]);
        /// the monster is attached once loading has finished.
        explicit BasicMonsterBehaviour(KzSaveGame::GameLoader& loader);

        const std::string& getTypeId() const override { return typeId; }
        void save(KzSaveGame::GameSaver& saver) const override;
        void update() override;

        /// Ticks since the monster last chose a target or a wander destination.
        int64_t mTicksSinceLastAction = 0;
    };

    /// The nearest living registered player to the actor by squared tile
    /// distance, the first one on a tie; players on other levels are measured
    /// the same way. Null when there is none.
    Player* findNearestPlayer(const Actor* actor);

    /// An actor made from one record of the executable's monster table, which it
    /// finds again by its name: sprites, sounds, level, life, speed and combat
    /// values; it gives experience when killed and may drop an item when it
    /// dies. Owned like every actor by its level. Game thread only.
    class Monster : public Actor
    {
    public:
        static const std::string typeId;

        /// A new monster with its life drawn from the world's main generator; it
        /// is on no level until the caller teleports it.
        Monster(World& world, const DiabloExe::Monster& record);
        /// Reads what save() wrote. A name the monster table does not hold, or a
        /// monster on no level once loading has finished, is a failed load
        /// (Serial::LoadError).
        Monster(World& world, KzSaveGame::GameLoader& loader);

        const std::string& getTypeId() const override { return typeId; }
        /// Inside the category "Monster": the actor's body.
        void save(KzSaveGame::GameSaver& saver) const override;
        int32_t getOnKilledExperience() const override;
        /// The actor's death, then the drop.
        void die() override;
        /// The record's combat values, the hit chance floor of the level it is
        /// on; life stays as drawn. Recomputed only when the base statistics, the
        /// level or the character level changed.
        void calculateStats(LiveActorStats& out, const ActorStats& stats) const override;

        /// The drop roll: nothing (157) with 0.59, gold (0) with about 0.30,
        /// else a base item weighted by drop rate among those of the monster's
        /// level; nothing when no base item qualifies.
        ItemId randomItem();
        /// Drops the rolled item next to the monster.
        void spawnItem();

        /// The hit and death sound template of a record's sound path: "%c" and
        /// "%i" become the placeholders the actor fills.
        static std::string soundTemplate(const std::string& soundPath);
        /// The sprite path of a record's template for one animation letter.
        static std::string spritePath(const std::string& cl2Path, char letter);

    private:
        void commonInit();
        const DiabloExe::Monster& record() const;

        // The inputs of the last statistics calculation.
        mutable BaseStats mCachedBaseStats;
        mutable const GameLevel* mCachedLevel = nullptr;
        mutable int32_t mCachedCharacterLevel = 0;
        /// Before that the statistics are left as they are.
        bool mStatsReady = false;
    };
}
