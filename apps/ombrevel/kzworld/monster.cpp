/*
 * Monster actors built from records of the executable's monster table, and the controller that
 * drives them each tick. A fresh monster loads its sprites, draws its life and takes its level,
 * speed and type from the record. A loaded monster checks its name against the table and, once the
 * world is read, that it stands on a level. Both constructors end in commonInit, which fills the
 * hit frame and sound template and lets calculateStats run. On death the monster rolls a drop and
 * places it beside itself. Every random draw uses the world's main generator, so the order of
 * draws matters.
 */
#include <apps/ombrevel/kzworld/monster.h>

#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <components/diabloexe/monster.h>
#include <components/misc/assert.h>
#include <components/random/rng.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace KzWorld
{
    const std::string Monster::typeId = "monster";
    const std::string BasicMonsterBehaviour::typeId = "basic-monster-behaviour";

    namespace
    {
        // One past lastDroppableId, so spawnItem drops nothing for it.
        constexpr ItemId noDrop = ItemId(157);
        constexpr int32_t lastDroppableId = 156;

        /// Every occurrence of `pattern` replaced, searching again from the start
        /// each time. The texts come from the executable, so they are never used
        /// as format strings.
        std::string replaceAll(std::string text, const std::string& pattern, const std::string& replacement)
        {
            // Each search restarts at 0, after the previous replacement. For example, "m%c.cl2"
            // with "%c" replaced by "w" gives "mw.cl2".
            for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern))
                text.replace(at, pattern.size(), replacement);
            return text;
        }

        int32_t toInt32(uint32_t value)
        {
            // Values above INT32_MAX are clamped instead of wrapping negative: 0x80000000 becomes
            // 2147483647.
            return static_cast<int32_t>(std::min<uint32_t>(value, std::numeric_limits<int32_t>::max()));
        }

        struct NearestPlayer
        {
            Player* player = nullptr;
            int64_t distanceSquared = 0;
        };

        // Differences are taken in 64 bits so they cannot overflow 32 bits. Because the comparison
        // is strict, the first player on a tie is kept. Players at a squared distance of 99999999
        // or more are never chosen; with none chosen, the player is null and the distance 0.
        NearestPlayer nearestPlayer(const Actor& actor)
        {
            const Vec2<int32_t>& own = actor.mMoveHandler.getCurrentPosition().current();
            NearestPlayer nearest;
            int64_t best = 99999999;
            for (Player* player : actor.getWorld().getPlayers())
            {
                if (player->isDead())
                    continue;
                const Vec2<int32_t>& other = player->mMoveHandler.getCurrentPosition().current();
                int64_t dx = int64_t(other.x) - own.x;
                int64_t dy = int64_t(other.y) - own.y;
                int64_t distanceSquared = dx * dx + dy * dy;
                if (distanceSquared < best)
                {
                    best = distanceSquared;
                    nearest = {player, distanceSquared};
                }
            }
            return nearest;
        }
    }

    Player* findNearestPlayer(const Actor* actor)
    {
        return nearestPlayer(*actor).player;
    }

    BasicMonsterBehaviour::BasicMonsterBehaviour(KzSaveGame::GameLoader& loader)
    {
        mTicksSinceLastAction = loader.load<int64_t>();
        // Every tick without a target counts one more.
        if (mTicksSinceLastAction < 0 || mTicksSinceLastAction > World::maxSavedTickCount)
            throw Serial::LoadError("monster behaviour tick counter in [0, 2^62)");
    }

    void BasicMonsterBehaviour::save(KzSaveGame::GameSaver& saver) const
    {
        Serial::ScopedCategory<Serial::Saver> category("BasicMonsterBehaviour", saver);
        saver.save(mTicksSinceLastAction);
    }

    void BasicMonsterBehaviour::update()
    {
        Actor& monster = *mActor;
        // While a target is set the counter stays where it is; it counts only idle ticks.
        if (monster.hasTarget())
            return;

        // The counter counts before the death check, so it advances for a dead monster too.
        mTicksSinceLastAction++;
        if (monster.isDead())
            return;

        // For a player at an offset of (3, 4), the squared distance is 25 and the monster engages;
        // at (4, 4) it is 32 and it does not.
        NearestPlayer nearest = nearestPlayer(monster);
        const Vec2<int32_t> own = monster.mMoveHandler.getCurrentPosition().current();
        if (nearest.player && nearest.distanceSquared <= 25)
        {
            // The monster chases only after a full period without action. Resetting the counter
            // makes the next chase or wander wait again.
            if (mTicksSinceLastAction >= World::getTicksInPeriod(1))
            {
                monster.mTarget = Target(static_cast<Actor*>(nearest.player));
                mTicksSinceLastAction = 0;
            }
            else
            {
                // The base state clears a target on the own tile: the monster stands.
                monster.mTarget = Target(own);
            }
            return;
        }
        // A player 100 or more tiles away stops wandering entirely. With no living player,
        // nearest.player is null and wandering goes on.
        if (nearest.player && nearest.distanceSquared >= 10000)
            return;

        // Wandering needs more than half a period idle, no target and no step in progress.
        if (mTicksSinceLastAction <= World::getTicksInPeriod(FixedPoint("0.5")) || monster.hasTarget() ||
            monster.mMoveHandler.moving())
            return;
        Random::Rng& rng = monster.getWorld().getRng();
        // Only draws above 80 go on to pick a tile.
        if (rng.randomInRange(0, 100) <= 80)
            return;

        GameLevel* level = monster.getLevel();
        // Both offsets are drawn before the attempt check, so every attempt uses two draws.
        // Offsets run from -5 to 5 on each axis.
        for (int32_t attempt = 0; attempt < 10; attempt++)
        {
            int32_t dx = rng.randomInRange(-5, 5);
            int32_t dy = rng.randomInRange(-5, 5);
            // The last pair is drawn but never tried.
            if (attempt == 9)
                break;
            Vec2<int32_t> candidate(own.x + dx, own.y + dy);
            // Without a level the monster does not move, and its own tile is never a destination.
            if (level && candidate != own && level->isPassable(candidate, &monster))
            {
                monster.mMoveHandler.setDestination(candidate, false);
                break;
            }
        }
        // The reset happens even when no tile was found, so a failed search waits another half
        // period.
        mTicksSinceLastAction = 0;
    }

    Monster::Monster(World& world, const DiabloExe::Monster& record) : Actor(world, "", "", "")
    {
        mStatsReady = false;
        // Until commonInit, calculateStats returns at once; record() looks the monster up by
        // mName, which is still empty here.
        mStats.initialise(BaseStats());

        // With no renderer, no sprites are loaded and the rest of the construction is the same.
        if (KzRender::Renderer* renderer = KzRender::Renderer::get())
        {
            const std::pair<AnimState, char> letters[] = {{AnimState::walk, 'w'},
                                                          {AnimState::idle, 'n'},
                                                          {AnimState::dead, 'd'},
                                                          {AnimState::attack, 'a'},
                                                          {AnimState::hit, 'h'}};
            for (const auto& [state, letter] : letters)
                mAnimation.setAnimationSprites(state, renderer->loadImage(spritePath(record.cl2Path, letter)));
        }

        setBehaviour(std::make_unique<BasicMonsterBehaviour>(this));
        mFaction = Faction::monsters();
        mName = record.monsterName;
        mStats.mLevel = record.level;
        // Only the low byte of the record's type is kept.
        mMonsterType = static_cast<uint8_t>(record.type & 0xff);

        // Bounds in the wrong order draw over the same range instead.
        int32_t minHp = toInt32(record.minHp);
        int32_t maxHp = toInt32(record.maxHp);
        int32_t life = world.getRng().randomInRange(std::min(minHp, maxHp), std::max(minHp, maxHp));
        // The drawn life is set after recalculation, so recalculation does not replace it here.
        mStats.recalculateStats();
        mStats.mHp.max = life;
        mStats.mHp.current = life;

        mMoveHandler.setSpeed(DiabloExe::getSpeedByMonsterAttackType(record.attackType));
        commonInit();
    }

    Monster::Monster(World& world, KzSaveGame::GameLoader& loader) : Actor(world, loader)
    {
        try
        {
            // The lookup only validates the name, and its result is discarded; an unknown name
            // becomes a load error.
            world.getExe().getMonster(mName);
        }
        catch (const std::out_of_range&)
        {
            throw Serial::LoadError("unknown monster \"" + mName + "\"");
        }
        // commonInit needs only the name, so it can run before the level is linked.
        commonInit();

        // A monster is only ever made onto a level, and its statistics cannot be
        // worked out anywhere else.
        loader.addFunctionToRunAtEnd(
            [this]
            {
                // This runs after the whole world is read, when level links have been fixed up.
                if (!getLevel())
                    throw Serial::LoadError("a monster stands on no level");
            });
    }

    void Monster::commonInit()
    {
        const DiabloExe::Monster& monster = record();
        mMeleeAttackFrame = monster.hitFrame;
        // "%c" is replaced before "%i". For example, "m%c%i.wav" becomes "m{}{}.wav".
        mSoundPath = soundTemplate(monster.soundPath);
        mStatsReady = true;
    }

    const DiabloExe::Monster& Monster::record() const
    {
        // Looked up on every call, so mName must stay a key of the monster table.
        return mWorld.getExe().getMonster(mName);
    }

    std::string Monster::soundTemplate(const std::string& soundPath)
    {
        return replaceAll(replaceAll(soundPath, "%c", "{}"), "%i", "{}");
    }

    std::string Monster::spritePath(const std::string& cl2Path, char letter)
    {
        return replaceAll(cl2Path, "%c", std::string(1, letter));
    }

    void Monster::save(KzSaveGame::GameSaver& saver) const
    {
        Serial::ScopedCategory<Serial::Saver> category("Monster", saver);
        Actor::save(saver);
    }

    int32_t Monster::getOnKilledExperience() const
    {
        return toInt32(record().exp);
    }

    void Monster::die()
    {
        Actor::die();
        spawnItem();
    }

    void Monster::calculateStats(LiveActorStats& out, const ActorStats& stats) const
    {
        if (!mStatsReady)
            return;
        const GameLevel* dungeonLevel = getLevel();
        // When no input changed, out is left untouched. The cache fields are mutable because this
        // method is const.
        if (stats.mBaseStats == mCachedBaseStats && dungeonLevel == mCachedLevel &&
            stats.mLevel == mCachedCharacterLevel)
            return;
        // Once statistics are ready, the monster must be on a level, or the assertion fails.
        release_assert(dungeonLevel);
        mCachedBaseStats = stats.mBaseStats;
        mCachedLevel = dungeonLevel;
        mCachedCharacterLevel = stats.mLevel;

        const DiabloExe::Monster& monster = record();
        out = LiveActorStats();
        out.maxLife = -1;
        out.maxMana = 0;
        out.armorClass = monster.armourClass;
        // For example, toHit 30 at monster level 5 gives 40.
        out.meleeToHit = monster.toHit + 2 * monster.level;
        out.meleeToHitBonus = 30;

        int32_t levelIndex = dungeonLevel->getLevelIndex();
        // Level index 13 or below gives a floor of 15, index 14 gives 20, index 15 gives 25, and
        // 16 or above gives 30.
        if (levelIndex <= 13)
            out.minHitChance = 15;
        else if (levelIndex == 14)
            out.minHitChance = 20;
        else if (levelIndex == 15)
            out.minHitChance = 25;
        else
            out.minHitChance = 30;
        out.maxHitChance = 100;

        out.meleeDamageMin = monster.minDamage;
        out.meleeDamageMax = monster.maxDamage;
        // For example, character level 10 gives 13.
        out.hitRecoveryDamage = stats.mLevel + 3;
    }

    ItemId Monster::randomItem()
    {
        Random::Rng& rng = mWorld.getRng();
        if (rng.randomInRange(0, 99) > 40)
            return noDrop;
        if (rng.randomInRange(0, 99) > 25)
            return ItemId::gold;
        // The factory draws from the same main generator; with no base item of
        // the monster's level there is nothing to draw over.
        std::optional<ItemId> id = mWorld.getItemFactory().randomItemId(ItemFilter::maxQLvl(mStats.mLevel));
        return id.value_or(noDrop);
    }

    void Monster::spawnItem()
    {
        ItemId id = randomItem();
        GameLevel* level = getLevel();
        // Gold (0) and base items pass; noDrop is above the limit. A monster with no level drops
        // nothing.
        if (static_cast<int32_t>(id) > lastDroppableId || !level)
            return;
        Item item = mWorld.getItemFactory().generateBaseItem(id);
        // The item goes to the empty tile closest to the monster's current tile, with no direction
        // given.
        level->dropItemClosestEmptyTile(item, *this, mMoveHandler.getCurrentPosition().current(),
                                        Misc::Direction(Misc::Direction8::none));
    }
}
