#include <apps/ombrevel/kzworld/world.h>

#include <climits>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzworld/actorstates.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/monster.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/storedata.h>
#include <components/diabloexe/diabloexe.h>
#include <components/random/rngmersennetwister.h>

namespace KzWorld
{
    World::World(const DiabloExe::DiabloExe& exe, uint32_t seed)
        : mDiabloExe(exe), mRng(std::make_unique<Random::RngMersenneTwister>(seed))
    {
        mLevelRng = std::make_unique<Random::RngMersenneTwister>(uint32_t(mRng->randomInRange(INT_MIN, INT_MAX)));
        mItemFactory = std::make_unique<ItemFactory>(mDiabloExe, *mRng);
        mStoreData = std::make_unique<StoreData>(*mItemFactory);
        setupObjectIdMappers();
        if (mDiabloExe.isLoaded())
            mStoreData->regenerateGriswoldBasicItems(10, *mRng);
    }

    World::World(const DiabloExe::DiabloExe& exe, std::unique_ptr<Random::Rng> rng,
                 std::unique_ptr<Random::Rng> levelRng)
        : mDiabloExe(exe), mRng(std::move(rng)), mLevelRng(std::move(levelRng))
    {
        mItemFactory = std::make_unique<ItemFactory>(mDiabloExe, *mRng);
        mStoreData = std::make_unique<StoreData>(*mItemFactory);
        setupObjectIdMappers();
    }

    World::~World()
    {
        // Levels first, with their actors: players leave the registry as they go.
        for (auto& [index, level] : mLevels)
            level.reset();
        mLevels.clear();
        mStoreData.reset();
        mItemFactory.reset();
    }

    void World::setupObjectIdMappers()
    {
        mObjectIdMapper.addClass<Actor>(Actor::typeId, [this](KzSaveGame::GameLoader& loader)
                                        { return std::make_unique<Actor>(*this, loader); });
        mObjectIdMapper.addClass<Actor>(Player::typeId, [this](KzSaveGame::GameLoader& loader)
                                        { return std::make_unique<Player>(*this, loader); });
        mObjectIdMapper.addClass<Actor>(Monster::typeId, [this](KzSaveGame::GameLoader& loader)
                                        { return std::make_unique<Monster>(*this, loader); });
        mObjectIdMapper.addClass<Behaviour>(NullBehaviour::typeId,
                                            [](KzSaveGame::GameLoader&) { return std::make_unique<NullBehaviour>(); });
        mObjectIdMapper.addClass<Behaviour>(BasicMonsterBehaviour::typeId, [](KzSaveGame::GameLoader& loader)
                                            { return std::make_unique<BasicMonsterBehaviour>(loader); });
        mObjectIdMapper.addClass<Behaviour>(PlayerBehaviour::typeId, [](KzSaveGame::GameLoader& loader)
                                            { return std::make_unique<PlayerBehaviour>(loader); });
        mObjectIdMapper.addClass<AbstractState>(ActorState::MeleeAttackState::typeId, [](KzSaveGame::GameLoader& loader)
                                                { return std::make_unique<ActorState::MeleeAttackState>(loader); });
        mObjectIdMapper.addClass<AbstractState>(ActorState::RangedAttackState::typeId,
                                                [](KzSaveGame::GameLoader& loader)
                                                { return std::make_unique<ActorState::RangedAttackState>(loader); });
        mObjectIdMapper.addClass<AbstractState>(ActorState::SpellAttackState::typeId, [](KzSaveGame::GameLoader& loader)
                                                { return std::make_unique<ActorState::SpellAttackState>(loader); });
        mObjectIdMapper.addClass<AbstractState>(ActorState::BaseState::typeId, [](KzSaveGame::GameLoader&)
                                                { return std::make_unique<ActorState::BaseState>(); });
    }

    GameLevel* World::getLevel(size_t levelIndex)
    {
        if (levelIndex > size_t(INT32_MAX))
            return nullptr;
        auto it = mLevels.find(int32_t(levelIndex));
        return it == mLevels.end() ? nullptr : it->second.get();
    }

    void World::insertLevel(size_t levelIndex, std::unique_ptr<GameLevel> level)
    {
        release_assert(levelIndex <= size_t(INT32_MAX));
        mLevels[int32_t(levelIndex)] = std::move(level);
    }

    int64_t World::getTicksInPeriod(FixedPoint seconds)
    {
        return std::max<int64_t>((FixedPoint(60) * seconds).round(), 1);
    }

    FixedPoint World::getSecondsPerTick()
    {
        return FixedPoint(1) / FixedPoint(60);
    }

    Actor* World::getActorById(int32_t id) const
    {
        for (const auto& [index, level] : mLevels)
        {
            if (!level)
                continue;
            if (Actor* actor = level->getActorById(id))
                return actor;
        }
        return nullptr;
    }

    void World::getAllActors(std::vector<Actor*>& actors) const
    {
        for (const auto& [index, level] : mLevels)
        {
            if (level)
                level->getActors(actors);
        }
    }
}
