#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <components/render/guiimage.h>

namespace KzSaveGame
{
    class GameLoader;
    class GameSaver;
}

namespace KzRender
{
    struct KzSpriteGroup;

    /// A per-object animation clock over one sprite group: which frame to show,
    /// from a count of game ticks. Actors, floor items and missiles embed one and
    /// save it, so its frame rule is part of the deterministic simulation (exact
    /// integer arithmetic, identical on every peer). It does not own its group
    /// (groups live for the whole run). Game thread only.
    class AnimationPlayer
    {
    public:
        enum class AnimationType : uint8_t
        {
            Looped = 0,        ///< past the end the frame wraps
            Once = 1,          ///< past the end the player stops and shows nothing
            FreezeAtEnd = 2,   ///< past the end the last frame stays
            FrameSequence = 3, ///< frames come from the player's own list, cyclically
        };

        AnimationPlayer() = default;
        /// Reads what save() wrote and requests the group again by its path; the
        /// empty path stands for the default sprite. A record the frame rule
        /// could not run on (ticks per frame below 1 while a group plays, a tick
        /// count that is negative or beyond 2^63 / 10^9, an unknown type, an empty
        /// frame list for FrameSequence, a path that is not a relative archive
        /// name) is a failed load (Serial::LoadError).
        explicit AnimationPlayer(KzSaveGame::GameLoader& loader);
        /// A group without a sprite-cache index (the default sprite) is saved
        /// with the empty path.
        void save(KzSaveGame::GameSaver& saver) const;

        /// Starts `group` so that the first frame shown is `startFrame`, each frame
        /// lasting `ticksPerFrame` game ticks (at least 1; below that the first
        /// frame stays).
        void playAnimation(KzSpriteGroup* group, int64_t ticksPerFrame, AnimationType type, int32_t startFrame);
        /// Plays the frames of `sequence` in order, repeating; keeps the tick count.
        /// An empty sequence shows frame 0.
        void playAnimation(KzSpriteGroup* group, int64_t ticksPerFrame, std::vector<int32_t> sequence);
        /// Swaps the group only: speed, type, tick count and sequence stay.
        void replaceAnimation(KzSpriteGroup* group) { mCurrentAnim = group; }
        void stopAnimation();
        /// Advances by one game tick; the owner calls it once per tick.
        void update() { mTicksSinceAnimStarted++; }

        /// The group and the frame to show; (null, 0) when nothing plays. A Once
        /// animation asked at or past its end stops here.
        std::pair<KzSpriteGroup*, int32_t> getCurrentFrame();
        /// The GUI image of the frame getCurrentFrame chooses (stopping a finished
        /// Once animation alike); the empty image, which draws nothing, when
        /// nothing plays.
        Render::GuiImage getCurrentGuiImage();
        /// The playing group's animation length; -1 when no group is set.
        int32_t getAnimLength() const;

        KzSpriteGroup* getCurrentAnim() const { return mCurrentAnim; }
        int64_t getTicksPerFrame() const { return mTicksPerFrame; }
        AnimationType getPlayingAnimType() const { return mPlayingAnimType; }
        int64_t getTicksSinceAnimStarted() const { return mTicksSinceAnimStarted; }
        const std::vector<int32_t>& getFrameSequence() const { return mFrameSequence; }

    private:
        KzSpriteGroup* mCurrentAnim = nullptr;
        int64_t mTicksPerFrame = 0;
        AnimationType mPlayingAnimType = AnimationType::Once;
        int64_t mTicksSinceAnimStarted = 0;
        std::vector<int32_t> mFrameSequence;
    };

    /// The group of a sprite request read from a save or a peer's map,
    /// registered through the renderer; null in a program without one. A path
    /// that is not a relative archive name is a failed load (Serial::LoadError
    /// with `what`). A request with an option other than trans, vanim and
    /// convertToSingleTexture, the only ones the game writes, gives the
    /// default sprite and one line on standard error: the others can ask for
    /// large textures. Game thread.
    KzSpriteGroup* loadSavedSprite(const std::string& request, const char* what);
}
