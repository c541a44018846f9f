#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <apps/ombrevel/kzrender/animationplayer.h>

namespace KzSaveGame
{
    class GameLoader;
    class GameSaver;
}

namespace KzRender
{
    struct KzSpriteGroup;
}

namespace KzWorld
{
    /// An actor's animation slot; the values are saved.
    enum class AnimState : uint8_t
    {
        walk = 0,
        idle = 1,
        attack = 2,
        dead = 3,
        hit = 4,
        block = 5,
        none = 6,
        lightningSpell = 7,
        fireSpell = 8,
        otherSpell = 9,
    };
    constexpr size_t animStateCount = 10;

    /// Which of an actor's sprite groups plays and how: one group and one frame
    /// duration per AnimState, short animations (hit, block) interrupting a
    /// running one and resuming it, and the idle animation whenever nothing else
    /// plays. Part of its actor, advanced once per tick by it and saved with it;
    /// it does not own the groups (they live for the whole run). Game thread only.
    class ActorAnimationManager
    {
    public:
        using AnimationType = KzRender::AnimationPlayer::AnimationType;

        ActorAnimationManager();
        /// Refuses a slot index, state or play type outside its range, a slot
        /// count other than the ten slots, ticks per frame outside [1, 2^31] and a
        /// negative interrupted frame (Serial::LoadError).
        explicit ActorAnimationManager(KzSaveGame::GameLoader& loader);

        /// Every slot back to the default sprite at the default speed.
        void initAnimMaps();
        /// A player showing this slot's group switches to the new one in place.
        void setAnimationSprites(AnimState state, KzRender::KzSpriteGroup* group);
        void playAnimation(AnimState state, AnimationType type);
        void playAnimation(AnimState state, std::vector<int32_t> sequence);
        /// Plays `state` from its first frame, remembering what played (unless it
        /// was an attack or this same state) to resume it when `state` ends.
        void interruptAnimation(AnimState state, AnimationType type);
        void setIdleFrameSequence(const std::vector<int32_t>& sequence) { mIdleFrameSequence = sequence; }

        /// One tick: advances the player; when its animation has ended (by the same
        /// rule that getCurrentRealFrame applies, asked before advancing, so a
        /// Once animation's last frame lasts its full ticks and drawing or not
        /// drawing a frame never changes the outcome), resumes the interrupted
        /// animation or idles.
        void update();

        /// The group and frame to show; a null group when nothing plays.
        std::pair<KzRender::KzSpriteGroup*, int32_t> getCurrentRealFrame();
        /// -1 when nothing plays.
        int32_t getCurrentAnimationLength() const { return mAnimationPlayer.getAnimLength(); }

        void save(KzSaveGame::GameSaver& saver) const;

        /// The state last started; the actor and its states read it.
        AnimState mPlayingAnim = AnimState::none;

    private:
        static size_t index(AnimState state) { return static_cast<size_t>(state); }
        /// Asks the player for its frame, which ends a Once animation that has
        /// run out (also one of a group without frames, such as the default
        /// sprite, which runs out as it starts). Every change ends with it, so
        /// what the manager holds between changes, and saves, is the same
        /// whether a render state asks for the frame or not.
        void settle();
        void playFrom(AnimState state, AnimationType type, int32_t frame);

        KzRender::AnimationPlayer mAnimationPlayer;
        std::array<KzRender::KzSpriteGroup*, animStateCount> mAnimations;
        /// Ticks per frame, per slot.
        std::array<int64_t, animStateCount> mAnimTimeMap;
        /// Custom frame order of the idle animation (town NPCs); empty for none.
        std::vector<int32_t> mIdleFrameSequence;
        AnimState mInterruptedAnimationState = AnimState::none;
        AnimationType mInterruptedAnimationType = AnimationType::Once;
        int32_t mInterruptedAnimationFrame = 0;
    };
}
