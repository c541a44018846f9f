/*
 * Scripts a hero's inputs tick by tick for each role, and records which kinds of play a game has
 * shown. heroCommands reads the world's current player and the first living monster on that
 * player's level, then picks at most one input for the tick from the role's fixed schedule. The
 * returned inputs are meant to be applied before the world runs that tick. Activity is given the
 * world through observe. It keeps the last tile of each player and a set of sticky flags, and
 * describe turns those flags into text.
 */
#include <tests/net/heroscript.h>

#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/monster.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/world.h>

namespace NetTest
{
    namespace
    {
        using KzWorld::EquipTarget;
        using KzWorld::EquipTargetType;
        using KzWorld::PlayerInput;

        // Returns the first Monster with stored life, in the order the level's getActors lists
        // them, not the closest one. Returns null when the actor has no level or no such monster
        // exists, and the callers then fall back to a fixed tile or a stroll.
        const KzWorld::Actor* firstLivingMonsterNear(const KzWorld::Actor& actor)
        {
            const KzWorld::GameLevel* level = actor.getLevel();
            if (!level)
                return nullptr;
            std::vector<KzWorld::Actor*> actors;
            level->getActors(actors);
            for (const KzWorld::Actor* other : actors)
                if (other->getTypeId() == KzWorld::Monster::typeId && other->hasStoredLife())
                    return other;
            return nullptr;
        }

        // The tile the move handler reports as current, which is the same tile for a hero and for
        // a monster target.
        Vec2<int32_t> tileOf(const KzWorld::Actor& actor)
        {
            return actor.mMoveHandler.getCurrentPosition().current();
        }

        /// A few tiles from where the hero stands, different every `period` ticks.
        PlayerInput stroll(const KzWorld::Actor& hero, int64_t tick, int64_t period)
        {
            // The step changes once per period. For example, with tick 50 and period 45 the step
            // is 1, so the target is 2 tiles left of and 1 tile above the hero's current tile.
            // Offsets stay within -3..3 on x and -2..2 on y.
            const int32_t step = int32_t(tick / period);
            const Vec2<int32_t> here = tileOf(hero);
            return PlayerInput(PlayerInput::TargetTileData{here.x + step % 7 - 3, here.y + step % 5 - 2}, hero.getId());
        }
    }

    // An exact, case-sensitive match. Any other spelling, including an empty string, gives none.
    HeroRole heroRoleFromString(const std::string& text)
    {
        if (text == "host")
            return HeroRole::host;
        if (text == "first")
            return HeroRole::first;
        if (text == "second")
            return HeroRole::second;
        return HeroRole::none;
    }

    std::vector<PlayerInput> heroCommands(HeroRole role, KzWorld::World& world, int64_t tick)
    {
        std::vector<PlayerInput> inputs;
        const KzWorld::Player* hero = world.getCurrentPlayer();
        // With no current player or the none role, the result is empty, so the caller sends
        // nothing for this tick.
        if (!hero || role == HeroRole::none)
            return inputs;
        const int32_t id = hero->getId();
        // May be null. Every use below either checks it or falls back.
        const KzWorld::Actor* monster = firstLivingMonsterNear(*hero);

        switch (role)
        {
            case HeroRole::host:
                // The else-if chain yields at most one input per tick. The hero strolls until tick
                // 600, goes to level 1, and selects spell 1 at tick 610. Until tick 2400 it casts
                // every 60 ticks and retargets a tile in between. At tick 2400 it returns to level
                // 0 and strolls every 50 ticks.
                if (tick < 600 && tick % 45 == 5)
                    inputs.push_back(stroll(*hero, tick, 45));
                else if (tick == 600)
                    inputs.emplace_back(PlayerInput::ChangeLevelData{1}, id);
                else if (tick == 610)
                    inputs.emplace_back(PlayerInput::SetActiveSpellData{1}, id);
                else if (tick > 610 && tick < 2400 && tick % 60 == 0)
                {
                    // Without a living monster the spell still goes to tile (20, 20), so casting
                    // never depends on a monster being present.
                    Vec2<int32_t> aim = monster ? tileOf(*monster) : Vec2<int32_t>(20, 20);
                    inputs.emplace_back(PlayerInput::CastSpellData{aim.x, aim.y}, id);
                }
                else if (tick > 610 && tick < 2400 && tick % 60 == 30)
                    inputs.emplace_back(PlayerInput::TargetTileData{10 + int32_t(tick % 17), 12 + int32_t(tick % 13)},
                                        id);
                else if (tick == 2400)
                    inputs.emplace_back(PlayerInput::ChangeLevelData{0}, id);
                else if (tick > 2400 && tick % 50 == 0)
                    inputs.push_back(stroll(*hero, tick, 50));
                break;
            case HeroRole::first:
                // The hero strolls until tick 900, goes down at tick 900, and returns at tick
                // 2600. In between, a tick that is a multiple of 30 but has no monster falls
                // through to the force-attack check.
                if (tick < 900 && tick % 35 == 3)
                    inputs.push_back(stroll(*hero, tick, 35));
                else if (tick == 900)
                    inputs.emplace_back(PlayerInput::ChangeLevelData{1}, id);
                else if (tick > 900 && tick < 2600)
                {
                    // Forced attacks two ticks running: the second waits for
                    // the first swing to end, so a client that joins meanwhile
                    // (the late joiner comes in a few ticks after 1,000) has
                    // to take it over from the map.
                    if (tick % 30 == 0 && monster)
                        inputs.emplace_back(PlayerInput::TargetActorData{monster->getId()}, id);
                    else if (tick % 45 == 7 || tick % 45 == 8)
                    {
                        const Vec2<int32_t> here = tileOf(*hero);
                        // Aims one tile in +x from the hero, whether or not anything stands there.
                        inputs.emplace_back(PlayerInput::ForceAttackData{Vec2<int32_t>(here.x + 1, here.y)}, id);
                    }
                    else if (tick % 30 == 15 && !monster)
                        inputs.push_back(stroll(*hero, tick, 30));
                }
                else if (tick == 2600)
                    inputs.emplace_back(PlayerInput::ChangeLevelData{0}, id);
                break;
            case HeroRole::second:
            {
                // The weapon goes from the hand onto the cursor, into the pack,
                // and back, again and again. Each click is chosen from what the
                // hero holds now, so that one lost on the way (two clicks in one
                // update keep only the last) is made up by the next.
                const EquipTarget hand{EquipTargetType::leftHand, 0, 0};
                // Slot (4, 0) of the inventory is where the weapon is put down and picked up
                // again.
                const EquipTarget pack{EquipTargetType::inventory, 4, 0};
                if (tick % 40 == 0)
                {
                    EquipTarget click = hand;
                    // With an empty cursor, the click goes to the hand if it still holds the item,
                    // otherwise to the pack to pick the item up. With a full cursor, even values
                    // of tick/40 drop the item in the pack and odd values drop it in the hand. For
                    // example, tick 80 gives 2, so the click goes to the pack.
                    if (hero->mInventory.getCursorHeld().isEmpty())
                        click = hero->mInventory.getItemAt(hand).isEmpty() ? pack : hand;
                    else if ((tick / 40) % 2 == 0)
                        click = pack;
                    inputs.emplace_back(PlayerInput::InventorySlotClickedData{click}, id);
                }
                else if (tick % 40 == 20)
                    inputs.push_back(stroll(*hero, tick, 40));
                break;
            }
            case HeroRole::none: break;
        }
        return inputs;
    }

    void Activity::observe(const KzWorld::World& world)
    {
        for (const KzWorld::Player* player : world.getPlayers())
        {
            const Vec2<int32_t> tile = tileOf(*player);
            // emplace leaves an existing entry untouched and reports added as false. A player seen
            // for the first time is therefore never counted as walking.
            auto [last, added] = mLastTile.emplace(player->getId(), tile);
            // The flags only ever go from false to true, so a single tick with the sign is enough
            // for the whole game.
            mWalked |= !added && last->second != tile;
            last->second = tile;
            mCastSpell |= !player->getMissiles().empty();
            // Any level index other than 0 counts, and so does a player without a level only if
            // its level exists, which it then does not.
            mChangedLevel |= player->getLevel() && player->getLevel()->getLevelIndex() != 0;
            mMovedInventory |= !player->mInventory.getCursorHeld().isEmpty();
        }
        // A Monster without stored life anywhere in the world counts as a fight having happened.
        std::vector<KzWorld::Actor*> actors;
        world.getAllActors(actors);
        for (const KzWorld::Actor* actor : actors)
            mFought |= actor->getTypeId() == KzWorld::Monster::typeId && !actor->hasStoredLife();
    }

    std::string Activity::describe() const
    {
        std::string text;
        // Appends each seen kind, separated by single spaces, with no leading space. If nothing
        // was seen, the result is empty.
        auto add = [&](bool seen, const char* name)
        {
            if (!seen)
                return;
            if (!text.empty())
                text += ' ';
            text += name;
        };
        add(mWalked, "walks");
        add(mFought, "fights");
        add(mCastSpell, "spells");
        add(mChangedLevel, "levels");
        add(mMovedInventory, "inventory");
        return text;
    }
}
