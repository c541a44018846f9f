/*
 * Runs the states of an actor's state machine. The base state turns the actor's wishes (a forced
 * attack, a pending spell, a target) into a pushed attack state or into movement and walking or
 * idle animations. Each attack state turns the actor toward its tile, plays its animation once and
 * strikes when the playing frame reaches its attack frame. An attack state pops as soon as the
 * animation manager's last started state is no longer its own, whether the animation ended and the
 * manager idled or another animation replaced it. Attack states save their target tile and whether
 * they struck, and the spell state adds its spell.
 */
#include <apps/ombrevel/kzworld/actorstates.h>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/actor.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <components/diabloexe/spelldata.h>

namespace KzWorld::ActorState
{
    // Returned by getTypeId to tell the state kinds apart; each string differs from the others.
    const std::string BaseState::typeId = "actor-state-base-state";
    const std::string MeleeAttackState::typeId = "actorstate-melee-attack-state";
    const std::string RangedAttackState::typeId = "actorstate-ranged-attack-state";
    const std::string SpellAttackState::typeId = "actorstate-spell-attack-state";

    namespace
    {
        using AnimationType = KzRender::AnimationPlayer::AnimationType;

        // Turns the integer tile offset into fixed point so Vec2<FixedPoint>::getDirection can
        // pick the direction; equal tiles give a zero offset, and the direction for that is
        // getDirection's choice.
        Misc::Direction directionFromTo(const Vec2<int32_t>& from, const Vec2<int32_t>& to)
        {
            Vec2<int32_t> offset = to - from;
            return Vec2<FixedPoint>(FixedPoint(offset.x), FixedPoint(offset.y)).getDirection();
        }

        StateChange push(std::unique_ptr<AbstractState> state)
        {
            return StateChange{StateOperation::push, std::move(state)};
        }

        // Used for forced attacks: a ranged weapon gives a ranged attack, anything else a melee
        // swing at the tile.
        std::unique_ptr<AbstractState> attackOn(const Actor& actor, const Vec2<int32_t>& tile)
        {
            if (actor.hasRangedWeaponEquipped())
                return std::make_unique<RangedAttackState>(tile);
            return std::make_unique<MeleeAttackState>(tile);
        }

        // Builds a Position on the tile, facing south, so isNear can compare the actor's position
        // with a bare tile.
        Position standingOn(const Vec2<int32_t>& tile)
        {
            return Position(tile, Misc::Direction(Misc::Direction8::south));
        }

        /// What the base state does about the actor's target; a push when an
        /// attack starts.
        std::optional<StateChange> actOnTarget(Actor& actor)
        {
            const Position& here = actor.mMoveHandler.getCurrentPosition();
            GameLevel* level = actor.getLevel();

            switch (actor.mTarget.getType())
            {
                case Target::Type::None: return std::nullopt;

                // An item is picked up once the actor is near its tile; until then each tick walks
                // toward it with the second argument set to true.
                case Target::Type::Item:
                {
                    auto item = actor.mTarget.get<Target::ItemTarget>();
                    if (here.isNear(standingOn(item.tile.pos)))
                    {
                        actor.pickupItem(item);
                        actor.mTarget.clear();
                    }
                    else
                    {
                        actor.mMoveHandler.setDestination(item.tile.pos, true);
                    }
                    return std::nullopt;
                }

                // A tile that is not a door is dropped as a target without moving; a door is
                // activated once the actor is near it.
                case Target::Type::Tile:
                {
                    auto tile = actor.mTarget.get<Vec2<int32_t>>();
                    if (!level->isDoor(tile))
                    {
                        actor.mTarget.clear();
                    }
                    else if (here.isNear(standingOn(tile)))
                    {
                        level->activateDoor(tile);
                        actor.mTarget.clear();
                    }
                    else
                    {
                        actor.mMoveHandler.setDestination(tile, true);
                    }
                    return std::nullopt;
                }

                case Target::Type::Actor:
                {
                    Actor* other = actor.mTarget.get<Actor*>();
                    // A target that can no longer be interacted with is dropped, and nothing else
                    // happens this tick.
                    if (!actor.canInteractWith(other))
                    {
                        actor.mTarget.clear();
                        return std::nullopt;
                    }
                    const Position& there = other->mMoveHandler.getCurrentPosition();
                    // A ranged weapon fires from wherever the actor stands, so distance is not
                    // checked; clearing the target makes the attack start once.
                    if (actor.hasRangedWeaponEquipped() && actor.canIAttack(other))
                    {
                        actor.mTarget.clear();
                        return push(std::make_unique<RangedAttackState>(there.current()));
                    }
                    if (here.isNear(there))
                    {
                        // Near but not allowed to attack: the target is kept and the actor neither
                        // moves nor attacks, so the check repeats on the next tick.
                        if (!actor.canIAttack(other))
                            return std::nullopt;
                        actor.mTarget.clear();
                        return push(std::make_unique<MeleeAttackState>(there.current()));
                    }
                    actor.mMoveHandler.setDestination(there.current(), false);
                    return std::nullopt;
                }
            }
            // Reached only for a target type outside the listed ones.
            return std::nullopt;
        }
    }

    // Wishes are taken in a fixed order: a forced attack wins over a pending spell, which wins
    // over the target, and each is reset before its state is pushed so it starts only one attack.
    // Target handling runs before the move handler's update, so a destination set here is in place
    // when the handler updates this tick.
    std::optional<StateChange> BaseState::update(Actor& actor, bool)
    {
        if (actor.mForceAttack)
        {
            Vec2<int32_t> tile = *actor.mForceAttack;
            actor.mForceAttack.reset();
            return push(attackOn(actor, tile));
        }

        if (actor.mPendingSpell)
        {
            auto [spell, tile] = *actor.mPendingSpell;
            actor.mPendingSpell.reset();
            return push(std::make_unique<SpellAttackState>(tile, spell));
        }

        std::optional<StateChange> change = actOnTarget(actor);

        actor.mMoveHandler.update(actor);
        bool moving = actor.mMoveHandler.moving();
        // Idle is started only when a walk stops, so an attack or hit animation that plays while
        // standing is never replaced by idle here.
        if (moving && actor.mAnimation.mPlayingAnim != AnimState::walk)
            actor.mAnimation.playAnimation(AnimState::walk, AnimationType::Looped);
        else if (!moving && actor.mAnimation.mPlayingAnim == AnimState::walk)
            actor.mAnimation.playAnimation(AnimState::idle, AnimationType::Looped);

        return change;
    }

    // Reads in the order save writes: the target tile, then the flag.
    BaseAttackState::BaseAttackState(KzSaveGame::GameLoader& loader) : mTargetTile(loader)
    {
        mAttackDone = loader.load<bool>();
    }

    void BaseAttackState::save(KzSaveGame::GameSaver& saver) const
    {
        mTargetTile.save(saver);
        saver.save(mAttackDone);
    }

    void BaseAttackState::onEnter(Actor& actor)
    {
        const Vec2<int32_t>& here = actor.mMoveHandler.getCurrentPosition().current();
        actor.stopMoving(directionFromTo(here, mTargetTile));
        actor.mAnimation.playAnimation(getAnimation(), AnimationType::Once);
    }

    // The flag keeps the strike to one even though a frame lasts several ticks: with 3 ticks per
    // frame and attack frame 5, frame 5 is seen on three ticks but only the first strikes.
    std::optional<StateChange> BaseAttackState::update(Actor& actor, bool)
    {
        if (actor.mAnimation.mPlayingAnim != getAnimation())
            return StateChange{StateOperation::pop, nullptr};

        if (!mAttackDone && actor.mAnimation.getCurrentRealFrame().second == getAttackFrame(actor))
        {
            doAttack(actor);
            mAttackDone = true;
        }
        return std::nullopt;
    }

    void MeleeAttackState::doAttack(Actor& actor)
    {
        const Vec2<int32_t>& here = actor.mMoveHandler.getCurrentPosition().current();
        // Strikes the adjacent tile in the target's direction, so a target several tiles away
        // still gives only the neighbouring tile.
        actor.doMeleeHit(Misc::getNextPosByDir(here, directionFromTo(here, mTargetTile)));
    }

    // Ranged attacks inherit this, so arrows leave on the melee attack frame too.
    int32_t MeleeAttackState::getAttackFrame(Actor& actor) const
    {
        return actor.mMeleeAttackFrame;
    }

    void RangedAttackState::doAttack(Actor& actor)
    {
        actor.doRangedAttack(mTargetTile);
    }

    SpellAttackState::SpellAttackState(KzSaveGame::GameLoader& loader)
        : BaseAttackState(loader), mSpell(SpellId(loader.load<int32_t>()))
    {
        // Its casting animation is chosen from the spell's row.
        if (!isSpellCastable(mSpell))
            throw Serial::LoadError("the spell of a spell attack can be cast");
    }

    void SpellAttackState::save(KzSaveGame::GameSaver& saver) const
    {
        BaseAttackState::save(saver);
        // Written after the base's fields, matching the loading constructor's order.
        saver.save(static_cast<int32_t>(mSpell));
    }

    void SpellAttackState::doAttack(Actor& actor)
    {
        actor.doSpellEffect(mSpell, mTargetTile);
    }

    AnimState SpellAttackState::getAnimation() const
    {
        // Only castable spells reach a spell state, so the row is there.
        const DiabloExe::SpellData* spell = findSpell(mSpell);
        // A spell with no row gives -1 and so the third casting animation.
        switch (spell ? spell->mType : -1)
        {
            case 0: return AnimState::fireSpell;
            case 1: return AnimState::lightningSpell;
            default: return AnimState::otherSpell;
        }
    }

    int32_t SpellAttackState::getAttackFrame(Actor& actor) const
    {
        // The state's update asks only while its own animation plays, so the
        // playing group is the slot's.
        return actor.mAnimation.getCurrentAnimationLength() - 1;
    }
}
