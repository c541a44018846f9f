#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <apps/ombrevel/kzrender/animationplayer.h>
#include <apps/ombrevel/kzworld/position.h>
#include <apps/ombrevel/kzworld/spellids.h>
#include <components/fixedpoint/vec2.h>

namespace DiabloExe
{
    struct MissileData;
    struct MissileGraphics;
}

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
    class Actor;
    class GameLevel;
}

namespace KzWorld::Missile
{
    // The three rules a missile id selects. Only the ids listed in the tables of
    // get() have rules; a missile of any other id is never made.

    namespace MissileCreation
    {
        enum class Rule
        {
            /// One graphic, one sprite file, the frame chosen by the 16-way facing.
            singleFrame16Direction,
            /// One graphic, one sprite file per 16-way facing.
            animated16Direction,
            /// One graphic on the creator's tile.
            basicAnimated,
            /// Twelve burning graphics across the line of fire.
            firewall,
        };
        std::optional<Rule> get(MissileId id);
        /// The sprite files of its graphics row that the rule uses.
        int32_t filesNeeded(Rule rule);
    }

    namespace MissileMovement
    {
        enum class Rule
        {
            /// 7 tiles per second in the graphic's facing.
            linear,
            fixed,
            /// Wherever the creator is.
            hoverOverCreator,
        };
        std::optional<Rule> get(MissileId id);
    }

    namespace MissileActorEngagement
    {
        enum class Rule
        {
            none,
            damageEnemyAndStop,
            /// Hits every tick the enemy stands in it.
            damageEnemy,
        };
        Rule get(MissileId id);
    }

    /// One animated sprite of a missile with its own position. Owned by its
    /// missile; game thread only.
    class MissileGraphic
    {
    public:
        /// Plays the initial path once when it is given; then the main path loops.
        MissileGraphic(const std::string& initialPath, std::string mainPath, std::optional<int32_t> singleFrame,
                       const Position& position);
        /// Reads what save() wrote (Serial::LoadError when it cannot).
        explicit MissileGraphic(KzSaveGame::GameLoader& loader);

        void save(KzSaveGame::GameSaver& saver) const;
        /// Counts the tick; unless stopped, starts the main animation when nothing
        /// plays and advances the animation.
        void update();
        /// For good: no more updates, moves or tests.
        void stop();
        /// Nothing for an empty path; else 4 ticks per frame from frame 0.
        void playAnimation(const std::string& path, KzRender::AnimationPlayer::AnimationType type);
        /// The frame to show; the single frame, when set, replaces the player's.
        std::pair<KzRender::KzSpriteGroup*, int32_t> getCurrentFrame();

        bool isComplete() const { return mComplete; }
        int64_t getTicksAlive() const { return mTicksAlive; }
        const std::optional<int32_t>& getSingleFrame() const { return mSingleFrame; }
        const std::string& getMainAnimationPath() const { return mMainAnimationPath; }

        Position mCurPos;

    private:
        std::string mMainAnimationPath;
        std::optional<int32_t> mSingleFrame;
        KzRender::AnimationPlayer mAnimation;
        int64_t mTicksAlive = 0;
        bool mComplete = false;
    };

    /// An arrow or spell effect in flight: one or more graphics moving and
    /// meeting actors by the rules of its id. Owned by the actor that fired it
    /// (its creator) and advanced by the creator's tick until complete; it stays
    /// on the level where it was fired. Game thread only.
    class Missile
    {
    public:
        /// Whether a missile of this id can be made: it has rules, and the
        /// executable's tables hold its data and a graphics row with the sprite
        /// files its rule needs. Every peer answers alike.
        static bool isUsable(MissileId id);

        /// Fires from the creator's tile toward the target tile: the graphics of
        /// the creation rule and the cast sound. The id must be usable and the
        /// creator on a level.
        Missile(MissileId id, Actor& creator, Vec2<int32_t> target);
        /// Reads what save() wrote; the creator and level are linked by a fix-up
        /// once the whole world has been read. An id that is not usable, or a
        /// creator or level that does not resolve then, is a failed load
        /// (Serial::LoadError).
        explicit Missile(KzSaveGame::GameLoader& loader);
        Missile(const Missile&) = delete;
        Missile& operator=(const Missile&) = delete;
        ~Missile();

        /// Inside the category "Missile".
        void save(KzSaveGame::GameSaver& saver) const;
        /// Moves every running graphic and applies the rules; complete once every
        /// graphic has stopped.
        void update();
        bool isComplete() const { return mComplete; }

        const DiabloExe::MissileData& missileData() const;
        const DiabloExe::MissileGraphics& missileGraphics() const;
        /// "missiles/" + file name (+ i + 1 when the row has several files) +
        /// ".cl2"; i must lie below the row's file count.
        std::string getGraphicsPath(int32_t i) const;
        void playImpactSound() const;

        MissileId getMissileId() const { return mMissileId; }
        Actor* getCreator() const { return mCreator; }
        GameLevel* getLevel() const { return mGameLevel; }
        const Vec2<int32_t>& getSrcPoint() const { return mSrcPoint; }
        /// In creation order.
        const std::vector<std::unique_ptr<MissileGraphic>>& getGraphics() const { return mGraphics; }

    private:
        void create(Vec2<int32_t> target);
        void meet(MissileGraphic& graphic, Actor& actor);

        std::vector<std::unique_ptr<MissileGraphic>> mGraphics;
        Actor* mCreator = nullptr;
        MissileId mMissileId = MissileId::arrow;
        GameLevel* mGameLevel = nullptr;
        Vec2<int32_t> mSrcPoint;
        bool mComplete = false;
    };
}
