/*
 * The base world actor combines movement, animation, stats, faction, inventory, a state machine,
 * an optional behaviour and owned missiles. It can be built fresh, from an NPC record, or from a
 * save stream, which the loading constructor reads in exactly the order save writes. update is the
 * per-tick step. It recalculates stats, runs the state machine and behaviour while alive, and
 * takes a dead actor off the level's actor map once. In combat, doMeleeHit rolls to hit and for
 * damage, and takeDamage rolls a block, then applies the damage and plays the hit or the death.
 * castSpell only queues a spell; doSpellEffect launches its missiles.
 */
#include <apps/ombrevel/kzworld/actor.h>

#include <algorithm>
#include <array>
#include <map>

#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/actorstates.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/missile/missile.h>
#include <apps/ombrevel/kzworld/statemachine.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <components/misc/assert.h>
#include <components/random/rng.h>

namespace KzWorld
{
    const std::string Actor::typeId = "base_actor";
    const std::string NullBehaviour::typeId = "null-behaviour";

    namespace
    {
        using AnimationType = KzRender::AnimationPlayer::AnimationType;

        /// Replaces the first "{}" at or after `from` by `text`; returns where the
        /// search for the next one goes on (the end when there was none).
        size_t fillPlaceholder(std::string& pattern, size_t from, const std::string& text)
        {
            // Example: pattern "x{}{}.wav", from 0, text "h". The search finds at = 1, giving
            // "x{}{}"→"xh{}.wav", and returns 2. A second call from 2 with "2" gives "xh2.wav".
            // Resuming after the inserted text keeps a "{}" inside that text from being filled.
            size_t at = pattern.find("{}", from);
            if (at == std::string::npos)
                return pattern.size();
            pattern.replace(at, 2, text);
            return at + text.size();
        }

        /// Sprite paths come from the executable; an empty one means none.
        void setSprite(ActorAnimationManager& animation, AnimState state, const std::string& path)
        {
            if (path.empty())
                return;
            // A program without a renderer draws nothing and keeps the default.
            if (KzRender::Renderer* renderer = KzRender::Renderer::get())
                animation.setAnimationSprites(state, renderer->loadImage(path));
        }

        int64_t applyDamageModifier(int64_t amount, uint8_t monsterType, DamageType type)
        {
            // Integer division toward zero: for 7, half is 3, so the reduced amount is 4 and the
            // increased amount is 10.
            int64_t half = amount / 2;
            // Monster type 0 takes half less from swords and half more from maces. Type 2 is the
            // reverse, and every other pairing is unchanged.
            if ((monsterType == 0 && type == DamageType::sword) || (monsterType == 2 && type == DamageType::mace))
                return amount - half;
            if ((monsterType == 0 && type == DamageType::mace) || (monsterType == 2 && type == DamageType::sword))
                return amount + half;
            return amount;
        }
    }

    Actor::Actor(World& world, const std::string& walkAnimPath, const std::string& idleAnimPath,
                 const std::string& dieAnimPath)
        : mStats(*this), mWorld(world)
    {
        setNoOpInventoryCallback();
        // Runs this class's calculateStats: a subclass is not built yet.
        mStats.initialise(BaseStats());
        mFaction = Faction::heroes();
        setSprite(mAnimation, AnimState::dead, dieAnimPath);
        setSprite(mAnimation, AnimState::walk, walkAnimPath);
        setSprite(mAnimation, AnimState::idle, idleAnimPath);
        // The state machine starts in BaseState.
        mActorStateMachine = std::make_unique<StateMachine>(this, std::make_unique<ActorState::BaseState>());
        // A fresh actor takes the next id from the world; a loaded one reads its saved id instead.
        mId = mWorld.takeNextActorId();
    }

    Actor::Actor(World& world, const DiabloExe::Npc& npc, const DiabloExe::DiabloExe& exe)
        : Actor(world, npc.celPath, npc.celPath, "")
    {
        if (npc.animationSequenceId)
        {
            const auto& sequences = exe.getTownerAnimation();
            size_t index = size_t(*npc.animationSequenceId);
            // An id past the end of the table leaves the default idle sequence in place.
            if (index < sequences.size())
                mAnimation.setIdleFrameSequence(sequences[index]);
        }
        mTalkData = npc.talkData;
        mGossipData = npc.gossipData;
        mQuestTalkData = npc.questTalkData;
        mBeforeDungeonTalkData = npc.beforeDungeonTalkData;
        mNpcId = npc.id;
        mName = npc.name;
        // NPCs are built with noclip set.
        mNoclip = true;
    }

    Actor::Actor(World& world, KzSaveGame::GameLoader& loader)
        : mMoveHandler(loader), mAnimation(loader), mStats(*this, loader), mWorld(world)
    {
        setNoOpInventoryCallback();
        mFaction = Faction(loader.load<uint8_t>());

        // Presence flag, matching the one written in save.
        if (loader.load<bool>())
        {
            std::string behaviourType = loader.load<std::string>();
            mBehaviour = mWorld.getObjectIdMapper().construct<Behaviour>(behaviourType, loader);
            Behaviour* behaviour = mBehaviour.get();
            // reAttach waits until runFunctionsToRunAtEnd, after the rest of the world is read.
            // The lambda holds raw pointers, so this actor and its behaviour must still exist
            // then.
            loader.addFunctionToRunAtEnd([behaviour, this] { behaviour->reAttach(this); });
        }

        mId = loader.load<int32_t>();
        mNpcId = loader.load<std::string>();
        mName = loader.load<std::string>();
        mNoclip = loader.load<bool>();
        mDeadHandled = loader.load<bool>();

        // Entry by entry: a forged count runs out of stream, never of memory.
        uint32_t talkCount = loader.load<uint32_t>();
        for (uint32_t i = 0; i < talkCount; i++)
        {
            std::string key = loader.load<std::string>();
            mTalkData[key] = loader.load<std::string>();
        }

        mTarget.load(loader);
        mInventory.load(loader);

        // Built with no state, then given the saved one by load.
        mActorStateMachine = std::make_unique<StateMachine>(this, nullptr);
        mActorStateMachine->load(loader);

        uint32_t missileCount = loader.load<uint32_t>();
        for (uint32_t i = 0; i < missileCount; i++)
            mMissiles.push_back(std::make_unique<Missile::Missile>(loader));

        mMonsterType = loader.load<uint8_t>();

        mInvuln = loader.load<bool>();
        // Each optional is preceded by a flag written in save.
        if (loader.load<bool>())
            mForceAttack = Vec2<int32_t>(loader);
        if (loader.load<bool>())
        {
            auto spell = SpellId(loader.load<int32_t>());
            Vec2<int32_t> tile(loader);
            // castSpell keeps only spells the tables can cast, and the spell
            // state it turns into takes its casting animation from the row.
            if (!isSpellCastable(spell))
                throw Serial::LoadError("a waiting spell can be cast");
            mPendingSpell = std::pair(spell, tile);
        }

        // The save holds only the dialog menu texts; the rest comes again from
        // the NPC's record, so that a loaded game or a joining client's NPCs
        // still gossip.
        if (!mNpcId.empty())
        {
            Engine::EngineMain* engine = Engine::EngineMain::get();
            // With no engine, no executable data or no matching NPC, the actor keeps only the
            // saved talk texts.
            const DiabloExe::DiabloExe* exe = engine ? engine->exe() : nullptr;
            if (const DiabloExe::Npc* npc = exe ? exe->getNpc(mNpcId) : nullptr)
            {
                mGossipData = npc->gossipData;
                mQuestTalkData = npc->questTalkData;
                mBeforeDungeonTalkData = npc->beforeDungeonTalkData;
            }
        }
    }

    Actor::~Actor() = default;

    void Actor::setNoOpInventoryCallback()
    {
        // Only players act on inventory changes; they set their own callback.
        mInventory.setEquipChangedCallback([](EquipTargetType, const Item&, const Item&) {});
    }

    void Actor::save(KzSaveGame::GameSaver& saver) const
    {
        Serial::ScopedCategory<KzSaveGame::GameSaver> category("Actor", saver);
        // The write order here must match the loading constructor field by field.
        mMoveHandler.save(saver);
        mAnimation.save(saver);
        mStats.save(saver);
        saver.save(mFaction.value());

        saver.save(mBehaviour != nullptr);
        if (mBehaviour)
        {
            saver.save(mBehaviour->getTypeId());
            mBehaviour->save(saver);
        }

        saver.save(mId);
        saver.save(mNpcId);
        saver.save(mName);
        saver.save(mNoclip);
        saver.save(mDeadHandled);

        // In key order: every peer must write the same text.
        std::map<std::string, std::string> talk(mTalkData.begin(), mTalkData.end());
        saver.save(uint32_t(talk.size()));
        for (const auto& [key, text] : talk)
        {
            saver.save(key);
            saver.save(text);
        }

        mTarget.save(saver);
        mInventory.save(saver);
        mActorStateMachine->save(saver);

        saver.save(uint32_t(mMissiles.size()));
        for (const auto& missile : mMissiles)
            missile->save(saver);

        saver.save(mMonsterType);

        // What the base state has yet to start, and the engine's flag: a world
        // loaded while either waits (a joining peer's) must go on as this one.
        saver.save(mInvuln);
        // The flag comes before the value, as the loader expects.
        saver.save(mForceAttack.has_value());
        if (mForceAttack)
            mForceAttack->save(saver);
        saver.save(mPendingSpell.has_value());
        if (mPendingSpell)
        {
            saver.save(static_cast<int32_t>(mPendingSpell->first));
            mPendingSpell->second.save(saver);
        }
    }

    void Actor::setBehaviour(std::unique_ptr<Behaviour> behaviour)
    {
        // Replaces and destroys any previous behaviour. A null behaviour is allowed and attaches
        // nothing.
        mBehaviour = std::move(behaviour);
        if (mBehaviour)
            mBehaviour->reAttach(this);
    }

    void Actor::calculateStats(LiveActorStats& out, const ActorStats&) const
    {
        // The base actor ignores its stats: 10 maximum life and no mana.
        out = LiveActorStats();
        out.maxLife = 10;
        out.maxMana = 0;
    }

    void Actor::update(bool noclip)
    {
        mStats.recalculateStats();

        if (mStats.mHp.current > 0)
        {
            // The state machine runs only on a level and outside the hit and block animations, so
            // a hit or blocking actor stands still until the animation changes.
            if (getLevel() && !isRecoveringFromHit())
                mActorStateMachine->update(noclip);
            if (mBehaviour)
                mBehaviour->update();
        }
        else if (!mDeadHandled)
        {
            // A moving actor may be mapped at both its current and next tile, so both are cleared.
            // mDeadHandled is set even with no level, making this run once.
            if (GameLevel* level = getLevel())
            {
                const Position& position = mMoveHandler.getCurrentPosition();
                level->actorMapRemove(this, position.current());
                level->actorMapRemove(this, position.next());
            }
            mDeadHandled = true;
        }

        // Runs alive or dead, so the death animation plays out.
        mAnimation.update();

        // Missiles keep flying after their owner dies; finished ones are erased in the same tick.
        for (const auto& missile : mMissiles)
            missile->update();
        std::erase_if(mMissiles,
                      [](const std::unique_ptr<Missile::Missile>& missile) { return missile->isComplete(); });
    }

    void Actor::requestSound(const std::string& path)
    {
        if (Engine::ThreadManager* threads = Engine::ThreadManager::get())
            threads->playSound(path);
    }

    std::string Actor::soundFromTemplate(char letter) const
    {
        if (mSoundPath.empty())
            return {};
        // Sound variant 1 or 2.
        int32_t variant = mWorld.getRng().randomInRange(1, 2);
        // Plain substitution: the template comes from the executable, and a stray
        // brace in it must not be taken for formatting.
        std::string path = mSoundPath;
        // Example: template "x{}{}.wav", letter 'h', variant 2 gives "xh2.wav".
        size_t next = fillPlaceholder(path, 0, std::string(1, letter));
        fillPlaceholder(path, next, std::to_string(variant));
        return path;
    }

    std::string Actor::getHitWav() const
    {
        return soundFromTemplate('h');
    }

    std::string Actor::getDieWav() const
    {
        return soundFromTemplate('d');
    }

    void Actor::takeDamage(int32_t amount, Actor* attacker, DamageType type)
    {
        // An invulnerable actor rolls no block, loses no life and plays no sound.
        if (mInvuln)
            return;

        int32_t blockChance = mStats.getCalculatedStats().blockChance;
        int32_t ownLevel = mStats.mLevel;
        int32_t attackerLevel = attacker ? attacker->mStats.mLevel : ownLevel;

        // A block is possible only while standing still and not already in the hit animation.
        if (!mMoveHandler.moving() && mAnimation.mPlayingAnim != AnimState::hit)
        {
            int32_t roll = mWorld.getRng().randomInRange(0, 99);
            // Widened: levels from the tables may be anything.
            if (int64_t(blockChance) + 2 * (int64_t(ownLevel) - int64_t(attackerLevel)) > roll)
            {
                mAnimation.interruptAnimation(AnimState::block, AnimationType::Once);
                return;
            }
        }

        // Widened, and life clamped into [0, max]: no amount can overflow.
        int64_t damage = applyDamageModifier(amount, mMonsterType, type);
        // Example: life 30, maximum 50, damage 40 gives clamp(-10, 0, 50) = 0. A negative damage
        // heals, but no higher than the maximum: 45 - (-10) = 55 becomes 50.
        int64_t life = std::clamp<int64_t>(int64_t(mStats.mHp.current) - damage, 0, mStats.mHp.max);
        mStats.mHp.current = int32_t(life);

        mStats.recalculateStats();
        if (mStats.mHp.current > 0)
        {
            requestSound(getHitWav());
            // The hit animation plays only when the damage reaches hitRecoveryDamage.
            if (mStats.getCalculatedStats().hitRecoveryDamage <= damage)
                mAnimation.interruptAnimation(AnimState::hit, AnimationType::Once);
        }

        mStats.recalculateStats();
        // A hit that leaves no life ends in die().
        if (mStats.mHp.current <= 0)
            die();
    }

    void Actor::dealDamageToEnemy(Actor* enemy, uint32_t damage, DamageType type)
    {
        enemy->takeDamage(int32_t(damage), this, type);
        if (enemy->mStats.mHp.current <= 0)
            onEnemyKilled(enemy);
    }

    void Actor::doMeleeHit(Actor* enemy)
    {
        // One of the two swing sounds is chosen with equal chance.
        static const std::array<std::string, 2> swingSounds = {"sfx/misc/swing2.wav", "sfx/misc/swing.wav"};
        Random::Rng& rng = mWorld.getRng();
        requestSound(swingSounds[size_t(rng.randomInRange(0, 1))]);

        const LiveActorStats& stats = mStats.getCalculatedStats();
        const LiveActorStats& enemyStats = enemy->mStats.getCalculatedStats();
        int64_t toHit = int64_t(stats.meleeToHit) + stats.meleeToHitBonus - enemyStats.armorClass;
        // The chance is clamped into [minHitChance, maxHitChance]. Example: to-hit 120 with a
        // maximum of 95 gives 95; to-hit -5 with a minimum of 5 gives 5. The attack hits when the
        // 0..99 roll is below the chance.
        int64_t chance = toHit < stats.minHitChance ? stats.minHitChance : std::min<int64_t>(toHit, stats.maxHitChance);

        if (rng.randomInRange(0, 99) >= chance)
            return;

        // A range the wrong way round would be a programming error in the
        // generator; such a range rolls its minimum instead.
        int64_t damage = int64_t(stats.meleeDamageBonus) +
                         rng.randomInRange(stats.meleeDamageMin, std::max(stats.meleeDamageMin, stats.meleeDamageMax));
        // Example: at level 20, a roll of 0..19 doubles the damage, 20 in 100.
        if (canCriticalHit() && mStats.mLevel > rng.randomInRange(0, 99))
            damage *= 2;
        // Clamped into int32 range before the narrowing cast.
        damage = std::clamp<int64_t>(damage, INT32_MIN, INT32_MAX);

        enemy->takeDamage(int32_t(damage), this, getMeleeDamageType());
        // Stats are recalculated before the death check, so a kill is seen even if takeDamage's
        // figures have moved.
        enemy->mStats.recalculateStats();
        if (enemy->mStats.mHp.current <= 0)
            onEnemyKilled(enemy);
    }

    void Actor::doMeleeHit(const Vec2<int32_t>& tile)
    {
        GameLevel* level = getLevel();
        if (!level)
            return;
        Actor* enemy = level->getActorAt(tile);
        // Nothing happens with no actor there, with this actor, or with one its faction may not
        // attack.
        if (!enemy || enemy == this || !mFaction.canAttack(enemy->mFaction))
            return;
        enemy->mStats.recalculateStats();
        // Only a living enemy is hit.
        if (enemy->mStats.mHp.current > 0)
            doMeleeHit(enemy);
    }

    void Actor::doRangedAttack(Vec2<int32_t> tile)
    {
        requestSound("sfx/misc/bfire.wav");
        activateMissile(MissileId::arrow, tile);
    }

    bool Actor::activateMissile(MissileId id, Vec2<int32_t> tile)
    {
        // No missile is made off a level or for an id Missile::isUsable rejects.
        if (!getLevel() || !Missile::Missile::isUsable(id))
            return false;
        mMissiles.push_back(std::make_unique<Missile::Missile>(id, *this, tile));
        return true;
    }

    bool Actor::castSpell(SpellId spell, Vec2<int32_t> tile)
    {
        if (!isSpellCastable(spell))
            return false;
        // Only stored here; the base state starts the spell later.
        mPendingSpell = std::pair(spell, tile);
        return true;
    }

    void Actor::doSpellEffect(SpellId spell, Vec2<int32_t> tile)
    {
        // Checked again at effect time, so an uncastable spell does nothing.
        if (!isSpellCastable(spell))
            return;
        const DiabloExe::SpellData& data = *findSpell(spell);
        if (!data.mSoundEffect.empty())
            requestSound(data.mSoundEffect);
        // The row holds three missile ids.
        for (int32_t missile : data.mMissiles)
        {
            // A zero entry means no missile in that slot.
            if (missile != 0)
                activateMissile(MissileId(missile), tile);
        }
    }

    void Actor::onEnemyKilled(Actor*) {}

    void Actor::die()
    {
        // die stops at the current tile and holds the last death frame. Life is forced to 0 after
        // recalculating, so the recalculation cannot leave it above zero.
        mMoveHandler.setDestination(mMoveHandler.getCurrentPosition().current(), false);
        mAnimation.playAnimation(AnimState::dead, AnimationType::FreezeAtEnd);
        mStats.recalculateStats();
        mStats.mHp.current = 0;
        requestSound(getDieWav());
    }

    void Actor::heal()
    {
        mStats.recalculateStats();
        // The maximum is read after a recalculation, then current life is set to it.
        int32_t max = mStats.mHp.max;
        mStats.recalculateStats();
        mStats.mHp.current = max;
    }

    void Actor::restoreMana()
    {
        mStats.recalculateStats();
        // Same as heal, for mana.
        int32_t max = mStats.mMana.max;
        mStats.recalculateStats();
        mStats.mMana.current = max;
    }

    bool Actor::isDead() const
    {
        // Recalculates before reading, so a const query sees up-to-date life.
        mStats.recalculateStats();
        return mStats.mHp.current <= 0;
    }

    bool Actor::isEnemy(const Actor* other) const
    {
        // other must be non-null; canIAttack is the checked form.
        return mFaction.canAttack(other->mFaction);
    }

    bool Actor::canIAttack(const Actor* other) const
    {
        if (!other || other == this || !mFaction.canAttack(other->mFaction))
            return false;
        other->mStats.recalculateStats();
        return other->mStats.mHp.current > 0;
    }

    bool Actor::canInteractWith(const Actor* other) const
    {
        if (!other || other == this)
            return false;
        // Unlike canIAttack, this checks no faction and does not recalculate: it reads life as
        // last computed.
        return other->mStats.mHp.current > 0;
    }

    bool Actor::isRecoveringFromHit() const
    {
        // A block counts as recovering, just like a hit.
        return mAnimation.mPlayingAnim == AnimState::hit || mAnimation.mPlayingAnim == AnimState::block;
    }

    bool Actor::hasRangedWeaponEquipped() const
    {
        return mInventory.isRangedWeaponEquipped();
    }

    void Actor::stopMoving(std::optional<Misc::Direction> direction)
    {
        mMoveHandler.stopMoving(*this, direction);
    }

    void Actor::pickupItem(Target::ItemTarget target)
    {
        GameLevel* level = getLevel();
        if (!level)
            return;
        ItemMap& items = level->getItemMap();
        // Only an item lying there is picked up; another actor may have taken it.
        if (!items.getItemAt(target.tile))
            return;
        // The item is taken off the tile first and then either kept or returned.
        Item item = *items.takeItemAt(target.tile);

        bool kept = false;
        // The inventory action places the item automatically. The cursor action takes it only into
        // an empty cursor. Any other action keeps nothing.
        if (target.action == Target::ItemAction::inventory)
        {
            kept = mInventory.autoPlaceItem(item, PlacementCheckOrder::automatic);
        }
        else if (target.action == Target::ItemAction::cursor && mInventory.getCursorHeld().isEmpty())
        {
            mInventory.setCursorHeld(item);
            kept = true;
        }

        // The tile was emptied just above and nothing dropped since: the item
        // always goes back, even under an actor that stands there now.
        if (!kept)
        {
            bool returned = items.returnItem(std::move(item), target.tile);
            release_assert(returned);
        }
    }

    void Actor::teleport(GameLevel* level, Position position)
    {
        // A level is required. The actor leaves its old level before moving, and the new level
        // receives it only after teleport has set its position.
        release_assert(level);
        if (GameLevel* old = getLevel())
            old->removeActor(this);
        mMoveHandler.teleport(level, position);
        // Out of its old level it occupies no tile map any more; a dead actor is
        // never entered into one again.
        if (mStats.mHp.current <= 0)
            mDeadHandled = true;
        level->insertActor(this);
        // The sprites are refreshed for the new level.
        updateSprites();
    }
}
