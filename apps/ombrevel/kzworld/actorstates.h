#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <apps/ombrevel/kzworld/actoranimationmanager.h>
#include <apps/ombrevel/kzworld/spellids.h>
#include <apps/ombrevel/kzworld/statemachine.h>
#include <components/fixedpoint/vec2.h>

namespace KzSaveGame
{
    class GameLoader;
    class GameSaver;
}

// The states of an actor's state machine. The actor's behaviour only sets
// wishes on it (a target, a forced attack, a pending spell); these states turn
// them into movement, animations and, on the right animation frame, the hit,
// the shot or the spell. Game thread only.

namespace KzWorld::ActorState
{
    /// The bottom of every actor's stack, never popped: starts forced attacks
    /// and pending spells, walks to the target and acts on it, and keeps the
    /// walking and idle animations in step with movement.
    class BaseState final : public AbstractState
    {
    public:
        static const std::string typeId;

        void save(KzSaveGame::GameSaver&) const override {}
        const std::string& getTypeId() const override { return typeId; }
        std::optional<StateChange> update(Actor& actor, bool noclip) override;
    };

    /// An attack that plays its animation once and strikes on its attack frame,
    /// then pops when the animation is over (or was interrupted).
    class BaseAttackState : public AbstractState
    {
    public:
        explicit BaseAttackState(const Vec2<int32_t>& target) : mTargetTile(target) {}
        /// The target tile and whether the attack was done.
        explicit BaseAttackState(KzSaveGame::GameLoader& loader);

        void save(KzSaveGame::GameSaver& saver) const override;
        std::optional<StateChange> update(Actor& actor, bool noclip) override;
        /// Turns to the target, stands and starts the attack animation.
        void onEnter(Actor& actor) override;

        virtual void doAttack(Actor& actor) = 0;
        virtual AnimState getAnimation() const = 0;
        virtual int32_t getAttackFrame(Actor& actor) const = 0;

        const Vec2<int32_t>& getTargetTile() const { return mTargetTile; }
        bool isAttackDone() const { return mAttackDone; }

    protected:
        Vec2<int32_t> mTargetTile;
        bool mAttackDone = false;
    };

    /// A melee swing at the neighbouring tile toward the target tile, on the
    /// actor's melee attack frame.
    class MeleeAttackState : public BaseAttackState
    {
    public:
        static const std::string typeId;

        using BaseAttackState::BaseAttackState;

        const std::string& getTypeId() const override { return typeId; }
        void doAttack(Actor& actor) override;
        AnimState getAnimation() const override { return AnimState::attack; }
        int32_t getAttackFrame(Actor& actor) const override;
    };

    /// An arrow at the target tile, on the melee attack frame.
    class RangedAttackState final : public MeleeAttackState
    {
    public:
        static const std::string typeId;

        using MeleeAttackState::MeleeAttackState;

        const std::string& getTypeId() const override { return typeId; }
        void doAttack(Actor& actor) override;
    };

    /// A spell at the target tile, on the last frame of its casting animation.
    class SpellAttackState final : public BaseAttackState
    {
    public:
        static const std::string typeId;

        SpellAttackState(const Vec2<int32_t>& target, SpellId spell) : BaseAttackState(target), mSpell(spell) {}
        /// The base's body, then the spell, which the tables must be able to cast
        /// (Serial::LoadError otherwise).
        explicit SpellAttackState(KzSaveGame::GameLoader& loader);

        void save(KzSaveGame::GameSaver& saver) const override;
        const std::string& getTypeId() const override { return typeId; }
        void doAttack(Actor& actor) override;
        /// By the spell's kind: 0 fire, 1 lightning, any other the third casting
        /// animation.
        AnimState getAnimation() const override;
        /// The last frame of the casting animation.
        int32_t getAttackFrame(Actor& actor) const override;

        SpellId getSpell() const { return mSpell; }

    private:
        SpellId mSpell;
    };
}
