/*
 * Gives each missile id up to three rules: how its graphics are made, how they move and what
 * happens when they meet an actor. Ids outside the switch tables get no rule, and isUsable refuses
 * them. Data and sprite rows come from the executable's tables reached through the engine. A
 * Missile builds its MissileGraphic list once in create. Each update then advances every running
 * graphic, moves it, tests the tile it reaches for an actor, a wall, range and age, and marks the
 * missile complete when all graphics have stopped. Saving writes the fields in the order the
 * loading constructor reads them; the creator and level pointers are linked afterwards by a loader
 * fix-up.
 */
#include <apps/ombrevel/kzworld/missile/missile.h>

#include <algorithm>
#include <cstdlib>

#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/actor.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <components/misc/assert.h>

namespace KzWorld::Missile
{
    namespace
    {
        using AnimationType = KzRender::AnimationPlayer::AnimationType;

        constexpr int32_t arrowRange = 15;

        // Null when there is no engine or it holds no executable, so every lookup below then fails
        // and no id is usable.
        const DiabloExe::DiabloExe* tables()
        {
            Engine::EngineMain* engine = Engine::EngineMain::get();
            return engine ? engine->exe() : nullptr;
        }

        /// The id as a key of the byte-keyed tables, or none.
        std::optional<uint8_t> tableKey(int32_t id)
        {
            // Ids outside 0 to 255 cannot be keys of these tables, so they are turned away before
            // the lookup.
            if (id < 0 || id > 255)
                return std::nullopt;
            return uint8_t(id);
        }

        const DiabloExe::MissileData* findData(MissileId id)
        {
            const DiabloExe::DiabloExe* exe = tables();
            std::optional<uint8_t> key = tableKey(int32_t(id));
            if (!exe || !key)
                return nullptr;
            auto it = exe->getMissileDataTable().find(*key);
            return it == exe->getMissileDataTable().end() ? nullptr : &it->second;
        }

        const DiabloExe::MissileGraphics* findGraphics(const DiabloExe::MissileData& data)
        {
            const DiabloExe::DiabloExe* exe = tables();
            if (!exe)
                return nullptr;
            auto it = exe->getMissileGraphicsTable().find(data.mMissileGraphicsId);
            return it == exe->getMissileGraphicsTable().end() ? nullptr : &it->second;
        }

        void playSound(const std::string& path)
        {
            if (path.empty())
                return;
            if (Engine::ThreadManager* threads = Engine::ThreadManager::get())
                threads->playSound(path);
        }

        // The same ids as the linear movement rule, so only moving missiles are cut off by
        // distance.
        bool isRanged(MissileId id)
        {
            switch (int32_t(id))
            {
                case 0:
                case 1:
                case 27:
                case 56: return true;
                default: return false;
            }
        }

        // The same ids as the fixed and hoverOverCreator movement rules; these graphics end by age
        // instead of by distance.
        bool burnsOut(MissileId id)
        {
            switch (int32_t(id))
            {
                case 5:
                case 13:
                case 29:
                case 38: return true;
                default: return false;
            }
        }

        /// Beyond the arrow range from the source, by the fixed-point length of
        /// the difference; far differences are decided before they are squared.
        bool beyondRange(const Vec2<int32_t>& source, const Vec2<int32_t>& tile)
        {
            // Widened to 64 bits before subtracting, so coordinates near the int32_t limits cannot
            // overflow. For example, dx = 10 and dy = 12 pass the first test, but the length
            // sqrt(244), about 15.6, is beyond 15.
            int64_t dx = std::llabs(int64_t(tile.x) - int64_t(source.x));
            int64_t dy = std::llabs(int64_t(tile.y) - int64_t(source.y));
            if (dx > arrowRange || dy > arrowRange)
                return true;
            Vec2<FixedPoint> difference{FixedPoint(dx), FixedPoint(dy)};
            return difference.magnitude() > FixedPoint(arrowRange);
        }
    }

    namespace MissileCreation
    {
        std::optional<Rule> get(MissileId id)
        {
            switch (int32_t(id))
            {
                case 0: return Rule::singleFrame16Direction;
                case 1:
                case 27:
                case 56: return Rule::animated16Direction;
                case 5:
                case 29:
                case 38: return Rule::firewall;
                case 13: return Rule::basicAnimated;
                default: return std::nullopt;
            }
        }

        // The counts follow from create: the animated rule picks file direction16 (0 to 15), and
        // the firewall uses file 0 for its start and file 1 for its loop.
        int32_t filesNeeded(Rule rule)
        {
            switch (rule)
            {
                case Rule::singleFrame16Direction: return 1;
                case Rule::animated16Direction: return 16;
                case Rule::basicAnimated: return 1;
                case Rule::firewall: return 2;
            }
            // Reached only for a value outside the enumerators, since every named rule returns
            // above.
            invalid_enum(Rule, rule);
        }
    }

    namespace MissileMovement
    {
        std::optional<Rule> get(MissileId id)
        {
            switch (int32_t(id))
            {
                case 0:
                case 1:
                case 27:
                case 56: return Rule::linear;
                case 5:
                case 29:
                case 38: return Rule::fixed;
                case 13: return Rule::hoverOverCreator;
                default: return std::nullopt;
            }
        }
    }

    namespace MissileActorEngagement
    {
        Rule get(MissileId id)
        {
            switch (int32_t(id))
            {
                case 0:
                case 1:
                case 27:
                case 56: return Rule::damageEnemyAndStop;
                case 5:
                case 29:
                case 38: return Rule::damageEnemy;
                default: return Rule::none;
            }
        }
    }

    MissileGraphic::MissileGraphic(const std::string& initialPath, std::string mainPath,
                                   std::optional<int32_t> singleFrame, const Position& position)
        : mCurPos(position), mMainAnimationPath(std::move(mainPath)), mSingleFrame(singleFrame)
    {
        // With no initial path nothing plays, and the first update then starts the main path
        // looped.
        if (!initialPath.empty())
            playAnimation(initialPath, AnimationType::Once);
    }

    MissileGraphic::MissileGraphic(KzSaveGame::GameLoader& loader) : mCurPos(loader)
    {
        mMainAnimationPath = loader.load<std::string>();
        int32_t singleFrame = loader.load<int32_t>();
        // -1 is the saved marker for no single frame, matching what save writes.
        if (singleFrame < -1)
            throw Serial::LoadError("missile single frame >= -1");
        if (singleFrame != -1)
            mSingleFrame = singleFrame;
        // The order from here on (animation, ticks, complete flag) must match save.
        mAnimation = KzRender::AnimationPlayer(loader);
        mTicksAlive = loader.load<int64_t>();
        // Every update counts one more, whatever the kind of missile.
        if (mTicksAlive < 0 || mTicksAlive > World::maxSavedTickCount)
            throw Serial::LoadError("missile ticks alive in [0, 2^62)");
        mComplete = loader.load<bool>();
    }

    void MissileGraphic::save(KzSaveGame::GameSaver& saver) const
    {
        mCurPos.save(saver);
        saver.save(mMainAnimationPath);
        saver.save(mSingleFrame ? *mSingleFrame : int32_t(-1));
        mAnimation.save(saver);
        saver.save(mTicksAlive);
        saver.save(mComplete);
    }

    void MissileGraphic::playAnimation(const std::string& path, AnimationType type)
    {
        if (path.empty())
            return;
        KzRender::Renderer* renderer = KzRender::Renderer::get();
        // Without a renderer a null group is played, which leaves no frame, so update keeps trying
        // the main path each tick.
        mAnimation.playAnimation(renderer ? renderer->loadImage(path) : nullptr,
                                 World::getTicksInPeriod(FixedPoint("0.06")), type, 0);
        // A sprite without frames runs out as it starts: ended now, it is ended
        // alike whether a render state asks next or not.
        mAnimation.getCurrentFrame();
    }

    void MissileGraphic::update()
    {
        mTicksAlive++;
        // Ticks are counted before the stop check, so age keeps growing if a stopped graphic is
        // updated; Missile::update skips stopped ones.
        if (mComplete)
            return;
        // Asking for the frame is what ends a finished Once animation, so the
        // main animation starts on the same tick whether frames were drawn or not.
        if (!mAnimation.getCurrentFrame().first && !mMainAnimationPath.empty())
            playAnimation(mMainAnimationPath, AnimationType::Looped);
        mAnimation.update();
        // Asked again, an animation that has just run out ends now, so what the
        // tick leaves (and a save holds) is the same whether a render state
        // asks next or not.
        mAnimation.getCurrentFrame();
    }

    void MissileGraphic::stop()
    {
        mAnimation.stopAnimation();
        mComplete = true;
    }

    std::pair<KzRender::KzSpriteGroup*, int32_t> MissileGraphic::getCurrentFrame()
    {
        auto frame = mAnimation.getCurrentFrame();
        // Only the frame index is replaced, and the group stays the player's. For example, a
        // facing of 5 on a singleFrame16Direction graphic always shows frame 5 of its one file.
        if (mSingleFrame)
            frame.second = *mSingleFrame;
        return frame;
    }

    bool Missile::isUsable(MissileId id)
    {
        std::optional<MissileCreation::Rule> creation = MissileCreation::get(id);
        if (!creation || !MissileMovement::get(id))
            return false;
        const DiabloExe::MissileData* data = findData(id);
        const DiabloExe::MissileGraphics* graphics = data ? findGraphics(*data) : nullptr;
        // For example, an animated16Direction id whose row lists 8 files is refused, because
        // create could pick file 8 to 15.
        return graphics && int32_t(graphics->mNumAnimationFiles) >= MissileCreation::filesNeeded(*creation);
    }

    Missile::Missile(MissileId id, Actor& creator, Vec2<int32_t> target)
        : mCreator(&creator), mMissileId(id), mGameLevel(creator.getLevel()),
          mSrcPoint(creator.mMoveHandler.getCurrentPosition().current())
    {
        // create dereferences the rule lookups and getGraphicsPath asserts on the file index, so
        // both conditions must hold before it runs.
        release_assert(mGameLevel && isUsable(id));
        create(target);
        playSound(missileData().mCastSound);
    }

    Missile::Missile(KzSaveGame::GameLoader& loader)
    {
        // Creator id, level index and missile id are read first, in the order save writes them.
        int32_t creatorId = loader.load<int32_t>();
        int32_t levelIndex = loader.load<int32_t>();
        mMissileId = MissileId(loader.load<int32_t>());
        if (!isUsable(mMissileId))
            throw Serial::LoadError("missile id has rules and graphics");
        mSrcPoint = Vec2<int32_t>(loader);
        mComplete = loader.load<bool>();

        // Graphic by graphic: a forged count runs out of stream, never of memory.
        uint32_t count = loader.load<uint32_t>();
        for (uint32_t i = 0; i < count; i++)
            mGraphics.push_back(std::make_unique<MissileGraphic>(loader));

        World* world = loader.currentlyLoadingWorld;
        if (!world || levelIndex < 0)
            throw Serial::LoadError("a missile is loaded inside a world, on a level");
        // Actors and levels may not exist yet while the world is being read, so the links are made
        // once loading ends. The closure writes through this, so the missile must still live at
        // this address when the end functions run.
        loader.addFunctionToRunAtEnd(
            [this, world, creatorId, levelIndex]
            {
                mCreator = world->getActorById(creatorId);
                mGameLevel = world->getLevel(size_t(levelIndex));
                if (!mCreator || !mGameLevel)
                    throw Serial::LoadError("missile creator and level resolve");
            });
    }

    Missile::~Missile() = default;

    void Missile::save(KzSaveGame::GameSaver& saver) const
    {
        Serial::ScopedCategory<KzSaveGame::GameSaver> category("Missile", saver);
        // mCreator and mGameLevel must be set; a loaded missile has them only after its fix-up has
        // run.
        saver.save(mCreator->getId());
        saver.save(mGameLevel->getLevelIndex());
        saver.save(int32_t(mMissileId));
        mSrcPoint.save(saver);
        saver.save(mComplete);
        saver.save(uint32_t(mGraphics.size()));
        for (const auto& graphic : mGraphics)
            graphic->save(saver);
    }

    const DiabloExe::MissileData& Missile::missileData() const
    {
        const DiabloExe::MissileData* data = findData(mMissileId);
        release_assert(data);
        return *data;
    }

    const DiabloExe::MissileGraphics& Missile::missileGraphics() const
    {
        const DiabloExe::MissileGraphics* graphics = findGraphics(missileData());
        release_assert(graphics);
        return *graphics;
    }

    std::string Missile::getGraphicsPath(int32_t i) const
    {
        const DiabloExe::MissileGraphics& graphics = missileGraphics();
        release_assert(i >= 0 && i < missileGraphics().mNumAnimationFiles);
        // For example, a row named "name" with 16 files gives "missiles/name4.cl2" for i = 3; a
        // row with one file gives "missiles/name.cl2".
        std::string path = "missiles/" + graphics.mFilename;
        if (graphics.mNumAnimationFiles > 1)
            path += std::to_string(i + 1);
        return path + ".cl2";
    }

    void Missile::playImpactSound() const
    {
        playSound(missileData().mImpactSound);
    }

    void Missile::create(Vec2<int32_t> target)
    {
        Vec2<int32_t> offset = target - mSrcPoint;
        // The 16-way facing index drives both frame and file choice below, so it is taken once
        // from the offset toward the target.
        Misc::Direction direction = Vec2<FixedPoint>(FixedPoint(offset.x), FixedPoint(offset.y)).getDirection();
        int32_t direction16 = int32_t(direction.getDirection16());
        const Misc::Direction south(Misc::Direction8::south);

        // The dereference holds because the constructor asserted the id usable.
        switch (*MissileCreation::get(mMissileId))
        {
            case MissileCreation::Rule::singleFrame16Direction:
                mGraphics.push_back(std::make_unique<MissileGraphic>("", getGraphicsPath(0), direction16,
                                                                     Position(mSrcPoint, direction)));
                break;
            case MissileCreation::Rule::animated16Direction:
                mGraphics.push_back(std::make_unique<MissileGraphic>("", getGraphicsPath(direction16), std::nullopt,
                                                                     Position(mSrcPoint, direction)));
                break;
            case MissileCreation::Rule::basicAnimated:
                mGraphics.push_back(
                    std::make_unique<MissileGraphic>("", getGraphicsPath(0), std::nullopt, Position(mSrcPoint, south)));
                break;
            case MissileCreation::Rule::firewall:
                // Two arms at right angles to the line of fire each lay 6 graphics starting at the
                // target tile itself, so the target tile holds one graphic from each arm. Each
                // graphic plays file 0 once, then loops file 1.
                for (int32_t turn : {-90, 90})
                {
                    Misc::Direction turned = direction;
                    turned.adjust(FixedPoint(turn));
                    Vec2<int32_t> tile = target;
                    for (int32_t i = 0; i < 6; i++)
                    {
                        mGraphics.push_back(std::make_unique<MissileGraphic>(getGraphicsPath(0), getGraphicsPath(1),
                                                                             std::nullopt, Position(tile, south)));
                        tile = Misc::getNextPosByDir(tile, turned);
                    }
                }
                break;
        }
    }

    void Missile::meet(MissileGraphic& graphic, Actor& actor)
    {
        switch (MissileActorEngagement::get(mMissileId))
        {
            case MissileActorEngagement::Rule::none: break;
            case MissileActorEngagement::Rule::damageEnemyAndStop:
                // An actor the creator may not attack takes no damage here but still stops the
                // graphic below, unless it is the creator.
                if (mCreator->canIAttack(&actor))
                {
                    mCreator->dealDamageToEnemy(&actor, 10, DamageType::bow);
                    playImpactSound();
                }
                // The creator's own tile lets its missiles through.
                if (&actor != mCreator)
                    graphic.stop();
                break;
            case MissileActorEngagement::Rule::damageEnemy:
                // Never stops the graphic, so an enemy standing in it is hit again on every
                // update.
                if (mCreator->canIAttack(&actor))
                {
                    mCreator->dealDamageToEnemy(&actor, 10, DamageType::bow);
                    playImpactSound();
                }
                break;
        }
    }

    void Missile::update()
    {
        const MissileMovement::Rule movement = *MissileMovement::get(mMissileId);
        // A linear graphic advances 7/60 of a tile per update.
        const FixedPoint flight = FixedPoint(7) / FixedPoint(60);

        for (const auto& graphic : mGraphics)
        {
            if (graphic->isComplete())
                continue;
            graphic->update();

            switch (movement)
            {
                case MissileMovement::Rule::linear:
                    graphic->mCurPos.setFreeMovement();
                    graphic->mCurPos.update(flight);
                    break;
                case MissileMovement::Rule::fixed: break;
                case MissileMovement::Rule::hoverOverCreator:
                    // The graphic copies the creator's whole position each update, so its tile is
                    // always the creator's.
                    graphic->mCurPos = mCreator->mMoveHandler.getCurrentPosition();
                    break;
            }

            const Vec2<int32_t> tile = graphic->mCurPos.current();
            // An actor on the tile is met and the passability test is skipped. Only an empty
            // impassable tile makes the impact sound and stops the graphic.
            if (Actor* actor = mGameLevel->getActorAt(tile))
            {
                meet(*graphic, *actor);
            }
            else if (!mGameLevel->isPassable(tile, mCreator))
            {
                playImpactSound();
                graphic->stop();
            }

            if (isRanged(mMissileId) && beyondRange(mSrcPoint, tile))
                graphic->stop();
            // Burning graphics stop once their age exceeds the ticks of a period of 8, counted
            // from their own first update.
            if (burnsOut(mMissileId) && graphic->getTicksAlive() > World::getTicksInPeriod(FixedPoint(8)))
                graphic->stop();
        }

        // Recomputed after every pass; a missile loaded with no graphics becomes complete on its
        // first update.
        mComplete =
            std::all_of(mGraphics.begin(), mGraphics.end(), [](const auto& graphic) { return graphic->isComplete(); });
    }
}
