#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <apps/ombrevel/kzworld/actoranimationmanager.h>
#include <apps/ombrevel/kzworld/actorstats.h>
#include <apps/ombrevel/kzworld/characterinventory.h>
#include <apps/ombrevel/kzworld/movementhandler.h>
#include <apps/ombrevel/kzworld/spellids.h>
#include <apps/ombrevel/kzworld/target.h>
#include <components/diabloexe/npc.h>
#include <components/fixedpoint/vec2.h>

namespace DiabloExe
{
    class DiabloExe;
}

namespace KzSaveGame
{
    class GameLoader;
    class GameSaver;
}

namespace KzWorld
{
    class Actor;
    class GameLevel;
    class StateMachine;
    class World;

    namespace Missile
    {
        class Missile;
    }

    /// The side an actor fights for; actors attack only across sides. Saved as
    /// its one byte.
    class Faction
    {
    public:
        constexpr explicit Faction(uint8_t value) : mValue(value) {}

        static constexpr Faction monsters() { return Faction(0); }
        /// Heroes and town NPCs.
        static constexpr Faction heroes() { return Faction(1); }

        constexpr bool canAttack(const Faction& other) const { return mValue != other.mValue; }
        constexpr uint8_t value() const { return mValue; }
        constexpr bool operator==(const Faction&) const = default;

    private:
        uint8_t mValue;
    };

    /// The kind of a hit; selects the damage modifiers of the monster types.
    enum class DamageType : int32_t
    {
        sword = 0,
        mace = 1,
        axe = 2,
        /// Bows, and every missile.
        bow = 3,
        staff = 4,
        /// Unarmed, monsters and town NPCs.
        none = 5,
    };

    /// The controller of an actor: what it wants (its AI, or its player's
    /// commands). Owned by its actor; saved by type id and rebuilt by the
    /// world's type registry, then re-attached to its actor. Game thread only.
    class Behaviour
    {
    public:
        virtual const std::string& getTypeId() const = 0;
        virtual void save(KzSaveGame::GameSaver& saver) const = 0;
        /// Once per tick of a living actor, after its state machine.
        virtual void update() = 0;
        virtual ~Behaviour() = default;
        virtual void reAttach(Actor* actor) { mActor = actor; }

    protected:
        Behaviour() = default;
        explicit Behaviour(Actor* actor) : mActor(actor) {}

        /// The actor it drives; not owned.
        Actor* mActor = nullptr;
    };

    /// A behaviour that does nothing; only the loader makes one.
    class NullBehaviour final : public Behaviour
    {
    public:
        static const std::string typeId;

        const std::string& getTypeId() const override { return typeId; }
        void save(KzSaveGame::GameSaver&) const override {}
        void update() override {}
    };

    /// Every creature of the world: heroes and monsters derive from it, town
    /// NPCs are plain actors. Holds its movement, animation, statistics,
    /// inventory, target, behaviour and state machine, and owns the missiles it
    /// fired. Owned by the level whose actor list holds it (an actor not on any
    /// level yet belongs to whoever made it, until its first teleport hands it
    /// to a level); it keeps a reference to its world, which outlives it. All
    /// combat draws come from the world's main generator in a fixed order.
    /// Game thread only.
    class Actor : public ActorStatsOwner
    {
    public:
        /// The save-game type id of a plain actor (town NPCs).
        static const std::string typeId;

        /// An actor with 10 life, faction 1, the sprites of the non-empty paths
        /// and a base state, taking the world's next actor id.
        Actor(World& world, const std::string& walkAnimPath, const std::string& idleAnimPath,
              const std::string& dieAnimPath);
        /// A town NPC from its executable record: its sprite, idle sequence,
        /// texts, name and id; it passes everywhere.
        Actor(World& world, const DiabloExe::Npc& npc, const DiabloExe::DiabloExe& exe);
        /// Reads what save() wrote (Serial::LoadError when it cannot, or when
        /// a waiting spell is one the tables cannot cast). A town NPC's gossip,
        /// quest and before-dungeon texts, which the save does not hold, come
        /// again from its executable record.
        Actor(World& world, KzSaveGame::GameLoader& loader);

        Actor(const Actor&) = delete;
        Actor& operator=(const Actor&) = delete;

        virtual const std::string& getTypeId() const { return typeId; }
        virtual ~Actor();
        /// The body, inside the category "Actor"; the owner writes the type id.
        /// It holds everything a tick reads that cannot be worked out again,
        /// the waiting attack and spell and the invulnerability included.
        virtual void save(KzSaveGame::GameSaver& saver) const;
        virtual int32_t getOnKilledExperience() const { return 0; }
        /// Picks the sprites that fit the actor's state; a plain actor keeps its own.
        virtual void updateSprites() {}
        virtual bool canCriticalHit() const { return false; }
        /// One tick: statistics, state machine and behaviour while alive, leaving
        /// the tile map once after death, animation, missiles.
        virtual void update(bool noclip);
        /// Stops where it stands, plays the death animation held on its last
        /// frame, sets life to 0 and plays the death sound.
        virtual void die();
        /// The plain actor's rule: 10 life, no mana, everything else default.
        void calculateStats(LiveActorStats& out, const ActorStats& stats) const override;
        /// Asks for the spell at the tile; the base state starts it. A spell the
        /// tables cannot cast (unknown, or with a missile that has no rules or
        /// too few graphics files) is refused with false on every peer alike.
        virtual bool castSpell(SpellId spell, Vec2<int32_t> tile);
        /// The spell's sound and its missiles. Does nothing for a spell that
        /// castSpell would refuse.
        virtual void doSpellEffect(SpellId spell, Vec2<int32_t> tile);
        virtual void onEnemyKilled(Actor* enemy);
        virtual DamageType getMeleeDamageType() const { return DamageType::none; }

        /// Blocking, damage modifiers, hit sound and recovery, death; see the
        /// definition for the order of draws.
        void takeDamage(int32_t amount, Actor* attacker, DamageType type);
        void dealDamageToEnemy(Actor* enemy, uint32_t damage, DamageType type);
        /// One melee swing: sound, hit roll, damage roll, critical roll (when the
        /// actor can deal critical hits), then the enemy's block roll.
        void doMeleeHit(Actor* enemy);
        /// A swing at whoever stands on the tile and may be attacked; an empty
        /// tile is a miss without sound or draw.
        void doMeleeHit(const Vec2<int32_t>& tile);
        void doRangedAttack(Vec2<int32_t> tile);
        /// Fires a missile from the actor's tile toward the tile. A missile the
        /// tables cannot make, or an actor on no level, fires nothing (false).
        bool activateMissile(MissileId id, Vec2<int32_t> tile);

        /// The hit and death sound paths: the template with its first "{}"
        /// replaced by 'h' or 'd' and its second by a drawn 1 or 2. Empty, and no
        /// draw, when the actor has no template.
        std::string getHitWav() const;
        std::string getDieWav() const;

        void heal();
        void restoreMana();
        bool isDead() const;
        bool isEnemy(const Actor* other) const;
        /// Another actor of the other side with life left.
        bool canIAttack(const Actor* other) const;
        /// Another actor with life left.
        bool canInteractWith(const Actor* other) const;
        bool isRecoveringFromHit() const;
        void forceAttack(const Vec2<int32_t>& tile) { mForceAttack = tile; }
        bool hasRangedWeaponEquipped() const;
        bool hasTarget() const { return !mTarget.isEmpty(); }
        void stopMoving(std::optional<Misc::Direction> direction = std::nullopt);
        /// Takes the item lying on the target's tile into the inventory or onto
        /// the cursor. When it does not fit there it goes back onto its tile,
        /// whoever stands there now: a pickup never destroys an item.
        void pickupItem(Target::ItemTarget target);
        /// Moves the actor onto the level at the position: out of its old level
        /// (whose ownership passes to the new level), into the new level's list
        /// and, while alive, its tile map.
        void teleport(GameLevel* level, Position position);

        GameLevel* getLevel() { return mMoveHandler.getLevel(); }
        const GameLevel* getLevel() const { return mMoveHandler.getLevel(); }
        World& getWorld() { return mWorld; }
        const World& getWorld() const { return mWorld; }
        int32_t getId() const { return mId; }
        const std::string& getName() const { return mName; }
        /// A dead actor that has left its level's tile map.
        bool isDeadHandled() const { return mDeadHandled; }
        /// The life held now, without a refresh of the statistics.
        bool hasStoredLife() const { return mStats.mHp.current > 0; }
        StateMachine& getStateMachine() { return *mActorStateMachine; }
        const StateMachine& getStateMachine() const { return *mActorStateMachine; }
        /// In creation order.
        const std::vector<std::unique_ptr<Missile::Missile>>& getMissiles() const { return mMissiles; }
        Behaviour* getBehaviour() { return mBehaviour.get(); }
        /// Takes the behaviour and attaches it to this actor.
        void setBehaviour(std::unique_ptr<Behaviour> behaviour);

        MovementHandler mMoveHandler;
        Target mTarget;
        ActorAnimationManager mAnimation;
        /// Takes no damage at all (the engine's invulnerability option).
        bool mInvuln = false;
        CharacterInventory mInventory;
        /// The tile of an attack asked for, not started yet.
        std::optional<Vec2<int32_t>> mForceAttack;
        /// The spell asked for, not started yet.
        std::optional<std::pair<SpellId, Vec2<int32_t>>> mPendingSpell;
        /// Passes everywhere (town NPCs).
        bool mNoclip = false;
        ActorStats mStats;
        /// The hit and death sound template with two "{}" (monsters only).
        std::string mSoundPath;
        Faction mFaction = Faction::heroes();
        /// Display name.
        std::string mName;
        /// NPC dialog menu texts.
        std::unordered_map<std::string, std::string> mTalkData;
        std::unordered_map<std::string, DiabloExe::TalkData> mGossipData;
        std::unordered_map<std::string, DiabloExe::QuestTalkData> mQuestTalkData;
        DiabloExe::TalkData mBeforeDungeonTalkData;
        /// The monster record's type, 3 for other actors; selects damage modifiers.
        uint8_t mMonsterType = 3;
        /// The attack animation's frame on which melee and ranged attacks land;
        /// set by the subclasses, not saved.
        int32_t mMeleeAttackFrame = 0;
        /// The NPC record of a town NPC; the dialogs are chosen by it.
        std::string mNpcId;

    protected:
        World& mWorld;

    private:
        /// Plays a sound through the engine when one is there.
        static void requestSound(const std::string& path);
        /// The template filled with the letter and a drawn 1 or 2.
        std::string soundFromTemplate(char letter) const;
        void setNoOpInventoryCallback();

        std::unique_ptr<StateMachine> mActorStateMachine;
        std::unique_ptr<Behaviour> mBehaviour;
        int32_t mId = -1;
        bool mDeadHandled = false;
        std::vector<std::unique_ptr<Missile::Missile>> mMissiles;
    };
}
