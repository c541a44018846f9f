/*
 * Keeps one sprite group and one ticks-per-frame value for each animation state, and drives the
 * animation player with them. Every play goes through playFrom or the sequence overload, which
 * record the playing state, start the player with that state's sprite and timing, then settle.
 * Each tick, update advances the player; once an animation has ended, it resumes an interrupted
 * animation once, or else falls back to idle, looped or by the idle frame sequence. save writes a
 * fixed order of fields, and the loading constructor reads them back in that order, checking each
 * value.
 */
#include <apps/ombrevel/kzworld/actoranimationmanager.h>

#include <string>

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <components/misc/assert.h>

namespace KzWorld
{
    namespace
    {
        // One frame per 1/20 s at the world's 60 ticks per second.
        constexpr int64_t defaultTicksPerFrame = 3;

        // Far beyond any real animation (over a year per frame), and small enough
        // that ticks per frame times any int32 frame stays inside 64 bits.
        constexpr int64_t maxTicksPerFrame = int64_t(1) << 31;

        // Any byte not below animStateCount is refused, so the cast always yields a valid state;
        // condition is the rule reported in the error.
        AnimState loadState(KzSaveGame::GameLoader& loader, const char* condition)
        {
            uint8_t value = loader.load<uint8_t>();
            if (value >= animStateCount)
                throw Serial::LoadError(condition);
            return static_cast<AnimState>(value);
        }

        // The index selects an entry of the fixed per-state arrays, so it gets the same bound as a
        // state.
        uint8_t loadSlotIndex(KzSaveGame::GameLoader& loader)
        {
            uint8_t value = loader.load<uint8_t>();
            if (value >= animStateCount)
                throw Serial::LoadError("animation slot index < 10");
            return value;
        }

        // The arrays have a fixed size, so a save that wrote a different count is refused rather
        // than read in part.
        void loadSlotCount(KzSaveGame::GameLoader& loader)
        {
            if (loader.load<uint32_t>() != animStateCount)
                throw Serial::LoadError("animation slot count == 10");
        }
    }

    // Every slot starts with the default sprite and 3 ticks per frame.
    ActorAnimationManager::ActorAnimationManager()
    {
        initAnimMaps();
    }

    // Delegating first fills those defaults, so a slot the save marks empty, or whose sprite this
    // program cannot load, keeps the default sprite.
    ActorAnimationManager::ActorAnimationManager(KzSaveGame::GameLoader& loader) : ActorAnimationManager()
    {
        mAnimationPlayer = KzRender::AnimationPlayer(loader);
        mPlayingAnim = loadState(loader, "playing animation state < 10");

        loadSlotCount(loader);
        for (size_t i = 0; i < animStateCount; i++)
        {
            // The flag written by save: false means the slot had no cached sprite.
            if (!loader.load<bool>())
                continue;
            uint8_t slot = loadSlotIndex(loader);
            std::string path = loader.load<std::string>();
            if (path.empty())
                throw Serial::LoadError("animation sprite path is not empty");
            // A program without a renderer draws nothing and keeps the default.
            if (KzRender::KzSpriteGroup* group =
                    KzRender::loadSavedSprite(path, "animation slot sprite path is a relative archive name"))
                mAnimations[slot] = group;
        }

        loadSlotCount(loader);
        // Exactly ten entries are read; a repeated slot index overwrites the earlier value, and a
        // slot never named keeps 3 ticks.
        for (size_t i = 0; i < animStateCount; i++)
        {
            uint8_t slot = loadSlotIndex(loader);
            int64_t ticks = loader.load<int64_t>();
            if (ticks < 1 || ticks > maxTicksPerFrame)
                throw Serial::LoadError("animation ticks per frame in [1, 2^31]");
            mAnimTimeMap[slot] = ticks;
        }

        // Entry by entry: a forged length runs out of stream, never of memory.
        uint32_t length = loader.load<uint32_t>();
        for (uint32_t i = 0; i < length; i++)
            mIdleFrameSequence.push_back(loader.load<int32_t>());

        // The interrupted record is validated like the playing state; a frame below 0 is refused,
        // so a resume never starts before the first frame.
        mInterruptedAnimationState = loadState(loader, "interrupted animation state < 10");
        uint8_t type = loader.load<uint8_t>();
        if (type > static_cast<uint8_t>(AnimationType::FrameSequence))
            throw Serial::LoadError("interrupted animation type <= 3");
        mInterruptedAnimationType = static_cast<AnimationType>(type);
        mInterruptedAnimationFrame = loader.load<int32_t>();
        if (mInterruptedAnimationFrame < 0)
            throw Serial::LoadError("interrupted animation frame >= 0");
    }

    void ActorAnimationManager::initAnimMaps()
    {
        mAnimations.fill(KzRender::getDefaultSprite());
        mAnimTimeMap.fill(defaultTicksPerFrame);
    }

    // The returned frame is discarded; only the call matters. It runs after every change to the
    // player, just as a drawn actor's render state would ask.
    void ActorAnimationManager::settle()
    {
        mAnimationPlayer.getCurrentFrame();
    }

    // The comparison is by pointer: when the player is showing this group, whichever state started
    // it, the player switches to the new group at once. Otherwise only the slot changes, and the
    // new group is used the next time the state plays.
    void ActorAnimationManager::setAnimationSprites(AnimState state, KzRender::KzSpriteGroup* group)
    {
        if (mAnimationPlayer.getCurrentAnim() == mAnimations[index(state)])
            mAnimationPlayer.replaceAnimation(group);
        mAnimations[index(state)] = group;
        settle();
    }

    void ActorAnimationManager::playFrom(AnimState state, AnimationType type, int32_t frame)
    {
        mPlayingAnim = state;
        mAnimationPlayer.playAnimation(mAnimations[index(state)], mAnimTimeMap[index(state)], type, frame);
        settle();
    }

    void ActorAnimationManager::playAnimation(AnimState state, AnimationType type)
    {
        playFrom(state, type, 0);
    }

    void ActorAnimationManager::playAnimation(AnimState state, std::vector<int32_t> sequence)
    {
        mPlayingAnim = state;
        mAnimationPlayer.playAnimation(mAnimations[index(state)], mAnimTimeMap[index(state)], std::move(sequence));
        settle();
    }

    // For example, walk interrupted by hit saves walk with its frame and type, and update resumes
    // walk there once hit ends. Replaying the state that is already playing saves nothing and
    // keeps any earlier record.
    void ActorAnimationManager::interruptAnimation(AnimState state, AnimationType type)
    {
        // An interrupted attack is lost on purpose: it must not land afterwards.
        if (mPlayingAnim != state && mPlayingAnim != AnimState::attack)
        {
            mInterruptedAnimationState = mPlayingAnim;
            mInterruptedAnimationFrame = mAnimationPlayer.getCurrentFrame().second;
            mInterruptedAnimationType = mAnimationPlayer.getPlayingAnimType();
        }
        playFrom(state, type, 0);
    }

    void ActorAnimationManager::update()
    {
        // Asked before the player advances, the question finds the animation
        // that ended by the last tick, so the next one starts a tick after the
        // end, as it does for a drawn actor whose render state asked in between.
        const bool ended = !mAnimationPlayer.getCurrentFrame().first;
        mAnimationPlayer.update();
        settle();
        if (!ended)
            return;

        // The record is cleared after one use, so the resumed animation returns to idle when it
        // ends in turn.
        if (mInterruptedAnimationState != AnimState::none)
        {
            playFrom(mInterruptedAnimationState, mInterruptedAnimationType, mInterruptedAnimationFrame);
            mInterruptedAnimationState = AnimState::none;
            mInterruptedAnimationFrame = 0;
        }
        else if (mIdleFrameSequence.empty())
        {
            playAnimation(AnimState::idle, AnimationType::Looped);
        }
        else
        {
            playAnimation(AnimState::idle, mIdleFrameSequence);
        }
    }

    // Gives the player's current sprite group and frame.
    std::pair<KzRender::KzSpriteGroup*, int32_t> ActorAnimationManager::getCurrentRealFrame()
    {
        return mAnimationPlayer.getCurrentFrame();
    }

    void ActorAnimationManager::save(KzSaveGame::GameSaver& saver) const
    {
        Serial::ScopedCategory<KzSaveGame::GameSaver> category("ActorAnimationManager", saver);
        mAnimationPlayer.save(saver);
        saver.save(static_cast<uint8_t>(mPlayingAnim));

        saver.save(uint32_t(animStateCount));
        for (size_t i = 0; i < animStateCount; i++)
        {
            // A null slot, or one with cache index 0, is written as absent; the loader then keeps
            // the default sprite.
            bool hasSprite = mAnimations[i] && mAnimations[i]->spriteCacheIndex != 0;
            saver.save(hasSprite);
            if (hasSprite)
            {
                // A slot with a cached sprite needs a renderer to turn its index back into a path,
                // and that path must not be empty.
                KzRender::Renderer* renderer = KzRender::Renderer::get();
                release_assert(renderer);
                std::string animPath = renderer->getPathForIndex(mAnimations[i]->spriteCacheIndex);
                release_assert(animPath.size());
                saver.save(uint8_t(i));
                saver.save(animPath);
            }
        }

        // All ten timings are written with their indices, matching the loader's count check.
        saver.save(uint32_t(animStateCount));
        for (size_t i = 0; i < animStateCount; i++)
        {
            saver.save(uint8_t(i));
            saver.save(mAnimTimeMap[i]);
        }

        // The length comes first, then each frame; the loader reads them back entry by entry.
        saver.save(uint32_t(mIdleFrameSequence.size()));
        for (int32_t frame : mIdleFrameSequence)
            saver.save(frame);

        saver.save(static_cast<uint8_t>(mInterruptedAnimationState));
        saver.save(static_cast<uint8_t>(mInterruptedAnimationType));
        saver.save(mInterruptedAnimationFrame);
    }
}
