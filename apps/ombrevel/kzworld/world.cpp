/*
 * Owns a game's levels, players, random streams, item factory and store, and drives them tick by
 * tick. Construction seeds the world rng, seeds the level rng from one draw on it, and builds the
 * factory and then the store on top; reset repeats this with seed 0. generateLevels builds the
 * town from the executable's data and leaves the dungeon slots empty, and getLevel fills a dungeon
 * slot on first use through the level generator. update applies the tick's inputs and then runs
 * each level that holds a player once. save and load write and read everything in one fixed order,
 * and load checks the stream and undoes a partial read.
 */
#include <apps/ombrevel/kzworld/world.h>

#include <climits>
#include <iostream>
#include <limits>
#include <set>
#include <string>

#include <apps/ombrevel/kzrender/renderstate.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/actorstates.h>
#include <apps/ombrevel/kzworld/engineservices.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/missile/missile.h>
#include <apps/ombrevel/kzworld/monster.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerfactory.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <apps/ombrevel/kzworld/storedata.h>
#include <components/diabloexe/diabloexe.h>
#include <components/level/dun.h>
#include <components/level/level.h>
#include <components/misc/assert.h>
#include <components/random/rngmersennetwister.h>

namespace KzWorld
{
    namespace
    {
        /// Where the town's stairs lie, in tiles. New players arrive on the up
        /// stairs; players coming up from level 1 on the down stairs.
        const Vec2<int32_t> townDownStairs(25, 29);
        const Vec2<int32_t> townUpStairs(75, 68);

        /// Pillar index to frame of the town's special CEL file.
        const std::map<int32_t, int32_t> townSpecialCelMap = {
            {357, 1},  {128, 5},  {129, 6},  {127, 7},  {116, 8},  {156, 9},  {157, 10},
            {155, 11}, {161, 12}, {159, 13}, {213, 14}, {211, 15}, {216, 16}, {215, 17},
        };

        /// A facing from the low byte of an NPC record's rotation. The record
        /// comes from the executable's tables: a byte that names no facing
        /// faces nowhere rather than ending the program.
        Level::Dun readTownSector(const std::string& path)
        {
            // Rethrows a reader error as a TownDataError carrying the path, so the failure names
            // the sector file that was bad.
            try
            {
                return Level::Dun(path);
            }
            catch (const Level::DunError& error)
            {
                throw TownDataError(path, error.what());
            }
        }

        // Only the low byte of rotation is used; the higher bits are ignored, and bytes up to the
        // value of none convert directly.
        Misc::Direction npcFacing(uint64_t rotation)
        {
            auto low = uint8_t(rotation & 0xff);
            if (low > uint8_t(Misc::Direction8::none))
                return Misc::Direction(Misc::Direction8::none);
            return Misc::Direction(Misc::Direction8(low));
        }

        // Accepts null, so the result of an id lookup can be passed straight in; the kind is
        // decided by the actor's type id string.
        bool isPlayer(const Actor* actor)
        {
            return actor && actor->getTypeId() == Player::typeId;
        }
    }

    // The level rng's seed is the first draw on mRng, so the store's draws that follow come after
    // it in the world stream.
    World::World(const DiabloExe::DiabloExe& exe, uint32_t seed, LevelGenerator levelGenerator)
        : mDiabloExe(exe), mRng(std::make_unique<Random::RngMersenneTwister>(seed)),
          mLevelGenerator(std::move(levelGenerator))
    {
        mLevelRng = std::make_unique<Random::RngMersenneTwister>(uint32_t(mRng->randomInRange(INT_MIN, INT_MAX)));
        mItemFactory = std::make_unique<ItemFactory>(mDiabloExe, *mRng);
        mStoreData = std::make_unique<StoreData>(*mItemFactory);
        setupObjectIdMappers();
        // Without loaded executable tables there is nothing to stock, so the store stays empty.
        if (mDiabloExe.isLoaded())
            mStoreData->regenerateGriswoldBasicItems(10, *mRng);
    }

    // The injected streams are used as given: nothing is drawn and no stock is made, so the store
    // stays empty until regenerateStoreItems or a load fills it.
    World::World(const DiabloExe::DiabloExe& exe, std::unique_ptr<Random::Rng> rng,
                 std::unique_ptr<Random::Rng> levelRng, LevelGenerator levelGenerator)
        : mDiabloExe(exe), mRng(std::move(rng)), mLevelRng(std::move(levelRng)),
          mLevelGenerator(std::move(levelGenerator))
    {
        mItemFactory = std::make_unique<ItemFactory>(mDiabloExe, *mRng);
        mStoreData = std::make_unique<StoreData>(*mItemFactory);
        setupObjectIdMappers();
    }

    World::~World()
    {
        destroyContents();
    }

    void World::destroyContents()
    {
        // Levels first, with their actors: players leave the registry as they go.
        for (auto& [index, level] : mLevels)
            level.reset();
        mLevels.clear();
        // The current player lived on one of the destroyed levels, so the pointer is cleared
        // before anything can read it.
        mCurrentPlayer = nullptr;
        mPlayers.clear();
        // The store holds a reference to the factory, so the store is destroyed first.
        mStoreData.reset();
        mItemFactory.reset();
    }

    // Gives the same state as a fresh world seeded with 0, while keeping the executable, the level
    // generator and the registered constructors.
    void World::reset()
    {
        destroyContents();
        mRng = std::make_unique<Random::RngMersenneTwister>(0);
        mLevelRng = std::make_unique<Random::RngMersenneTwister>(uint32_t(mRng->randomInRange(INT_MIN, INT_MAX)));
        mTicksPassed = 0;
        mItemFactory = std::make_unique<ItemFactory>(mDiabloExe, *mRng);
        mStoreData = std::make_unique<StoreData>(*mItemFactory);
        // Actor ids start at 1; checkLoaded rejects 0 and any id at or above this counter.
        mNextId = 1;
        mNextPlayerClass = PlayerClass::warrior;
        if (mDiabloExe.isLoaded())
            mStoreData->regenerateGriswoldBasicItems(10, *mRng);
    }

    // Registers, for each saved type id, how to rebuild an actor, behaviour or state from the
    // stream. The actor constructors receive this world, so the lambdas capture this.
    // StateMachine::load goes through these entries, so a state type missing here cannot be
    // loaded.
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

    void World::generateLevels()
    {
        // The files are read before the old levels go, so a damaged one leaves
        // the world as it was.
        Level::Dun sector1 = readTownSector("levels/towndata/sector1s.dun");
        Level::Dun sector2 = readTownSector("levels/towndata/sector2s.dun");
        Level::Dun sector3 = readTownSector("levels/towndata/sector3s.dun");
        Level::Dun sector4 = readTownSector("levels/towndata/sector4s.dun");
        // Joins the four sectors into one town map and builds the level from it, the town's tile
        // and graphics files, the pillar-to-frame map and both stair tiles.
        Level::Level townMap(Level::Dun::getTown(sector1, sector2, sector3, sector4), "levels/towndata/town.til",
                             "levels/towndata/town.min", "levels/towndata/town.sol", "levels/towndata/town.cel",
                             "levels/towndata/towns.cel", townSpecialCelMap, townDownStairs, townUpStairs, {}, -1, 1);

        for (auto& [index, level] : mLevels)
            level.reset();
        mLevels.clear();
        // The town is in slot 0 before any NPC is placed, since teleport needs the level.
        insertLevel(0, std::make_unique<GameLevel>(*this, std::move(townMap), 0));
        GameLevel* town = mLevels.at(0).get();

        for (const DiabloExe::Npc* npc : mDiabloExe.getNpcs())
        {
            // The level owns the NPC from its teleport on.
            Actor* actor = std::make_unique<Actor>(*this, *npc, mDiabloExe).release();
            // Each NPC stands on the tile from its executable record, facing as npcFacing decides.
            actor->teleport(town, Position(Vec2<int32_t>(npc->x, npc->y), npcFacing(npc->rotation)));
        }

        // Dungeon slots 1 through levelSlotCount-1 exist but hold null; getLevel generates each
        // one on first request.
        for (int32_t index = 1; index < levelSlotCount; index++)
            mLevels[index] = nullptr;
    }

    // Gives null for an index beyond int32, one with no slot, or an empty slot that cannot be
    // generated now. Example: on a fresh world getLevel(3) finds slot 3 null and, when a generator
    // is set and no load is under way, makes level 3 from the level rng, passing 2 and 4 as
    // index-1 and index+1.
    GameLevel* World::getLevel(size_t levelIndex)
    {
        if (levelIndex > size_t(INT32_MAX))
            return nullptr;
        auto index = int32_t(levelIndex);
        auto it = mLevels.find(index);
        if (it == mLevels.end())
            return nullptr;
        // The town is only ever built by generateLevels. While a save is read no
        // level is made: a reference into a slot that was saved empty comes only
        // from a damaged stream.
        if (!it->second && index >= 1 && index < levelSlotCount && mLevelGenerator && !mLoading)
        {
            std::unique_ptr<GameLevel> level = mLevelGenerator(*this, *mLevelRng, dungeonMapSize, dungeonMapSize, index,
                                                               mDiabloExe, index - 1, index + 1);
            // A level that reports a different index would sit in the wrong slot, so this is
            // checked with release_assert.
            release_assert(!level || level->getLevelIndex() == index);
            it->second = std::move(level);
        }
        return it->second.get();
    }

    void World::insertLevel(size_t levelIndex, std::unique_ptr<GameLevel> level)
    {
        release_assert(levelIndex <= size_t(INT32_MAX));
        mLevels[int32_t(levelIndex)] = std::move(level);
    }

    // Moves the current player to the given level's up stairs, facing south. Nothing happens for a
    // negative index, an index not below the number of slots, no current player, the level the
    // player already stands on, or a level that cannot be had.
    void World::setLevel(int32_t levelIndex)
    {
        if (levelIndex < 0 || size_t(levelIndex) >= mLevels.size() || !mCurrentPlayer)
            return;
        GameLevel* current = mCurrentPlayer->getLevel();
        if (current && current->getLevelIndex() == levelIndex)
            return;
        GameLevel* level = getLevel(size_t(levelIndex));
        if (!level)
            return;
        mCurrentPlayer->teleport(level, Position(level->upStairsPos(), Misc::Direction(Misc::Direction8::south)));
    }

    GameLevel* World::getCurrentLevel()
    {
        return mCurrentPlayer ? mCurrentPlayer->getLevel() : nullptr;
    }

    int32_t World::getCurrentLevelIndex()
    {
        GameLevel* level = getCurrentLevel();
        return level ? level->getLevelIndex() : -1;
    }

    // The tick counter advances first, and every input of the tick is handed out before any level
    // runs.
    void World::update(bool noclip, const std::vector<PlayerInput>& inputs)
    {
        mTicksPassed++;

        for (const PlayerInput& input : inputs)
            applyInput(input);

        // Each level a player stands on runs once, when its first player (by
        // actor id) is met. Levels without players stay frozen.
        std::vector<GameLevel*> updated;
        for (size_t i = 0; i < mPlayers.size(); i++)
        {
            // A player not standing on a level is passed over.
            GameLevel* level = mPlayers[i]->getLevel();
            if (!level || std::find(updated.begin(), updated.end(), level) != updated.end())
                continue;
            updated.push_back(level);
            level->update(noclip);
        }
    }

    void World::applyInput(const PlayerInput& input)
    {
        switch (input.mType)
        {
            // Joining is the only kind handled without an actor; the other kinds name their actor
            // by mActorId.
            case PlayerInput::Type::PlayerJoined: playerJoined(input.mData.dataPlayerJoined.peerId); return;
            case PlayerInput::Type::PlayerLeft:
            {
                // Only a hero still standing leaves; the server names its
                // peers' players, so anything else is a stray input and is
                // dropped alike on every peer.
                Actor* actor = getActorById(input.mActorId);
                if (isPlayer(actor) && actor->hasStoredLife())
                    actor->die();
                return;
            }
            default:
            {
                // Input aimed at a non-player, or at a player whose behaviour is not a
                // PlayerBehaviour, is dropped.
                Actor* actor = getActorById(input.mActorId);
                if (!isPlayer(actor))
                    return;
                Behaviour* behaviour = actor->getBehaviour();
                if (behaviour && behaviour->getTypeId() == PlayerBehaviour::typeId)
                    static_cast<PlayerBehaviour*>(behaviour)->addInput(input);
                return;
            }
        }
    }

    // Needs the engine's multiplayer endpoint and player factory, and a peer that is already
    // registered gets no second hero. Classes rotate: the new counter is (current + 1) mod
    // playerClassCount, so the last class wraps round to the first.
    void World::playerJoined(uint32_t peerId)
    {
        Engine::EngineMain* engine = Engine::EngineMain::get();
        Engine::MultiplayerInterface* endpoint = engine ? engine->multiplayer() : nullptr;
        PlayerFactory* factory = engine ? engine->playerFactory() : nullptr;
        if (!endpoint || !factory || endpoint->isPlayerRegistered(peerId))
            return;
        // Before a game has its town there is nowhere to stand.
        GameLevel* town = getLevel(0);
        if (!town)
            return;

        PlayerClass playerClass = mNextPlayerClass;
        mNextPlayerClass = PlayerClass((int32_t(playerClass) + 1) % playerClassCount);
        // The town owns the player from its teleport on.
        Player* player = factory->create(*this, playerClass).release();

        Vec2<int32_t> stairs = town->upStairsPos();
        Vec2<int32_t> spot = town->getFreeSpotNear(stairs, std::numeric_limits<int32_t>::max());
        // A crowded town: the stairs themselves, shared.
        if (spot == Vec2<int32_t>::invalid())
            spot = stairs;
        player->teleport(town, Position(spot, Misc::Direction(Misc::Direction8::south)));
        endpoint->registerNewPlayer(player, peerId);
    }

    // Converts seconds to ticks at 60 per second, rounded, and never fewer than one: 0.5 s gives
    // 30 ticks, and 0.001 s rounds to 0 and becomes 1, as does any negative period.
    int64_t World::getTicksInPeriod(FixedPoint seconds)
    {
        return std::max<int64_t>((FixedPoint(60) * seconds).round(), 1);
    }

    FixedPoint World::getSecondsPerTick()
    {
        return FixedPoint(1) / FixedPoint(60);
    }

    // Searches the levels in index order, skipping empty slots, and the first level that knows the
    // id answers.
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

    // Appends to actors without clearing it first.
    void World::getAllActors(std::vector<Actor*>& actors) const
    {
        for (const auto& [index, level] : mLevels)
        {
            if (level)
                level->getActors(actors);
        }
    }

    Actor* World::getActorAt(const Vec2<int32_t>& tile)
    {
        GameLevel* level = getCurrentLevel();
        return level ? level->getActorAt(tile) : nullptr;
    }

    // Gives the invalid tile when there is no renderer or no current player; otherwise the
    // renderer maps the pixel relative to the current player's position.
    KzRender::TileUnderPoint World::getTileByScreenPos(const Vec2<int32_t>& screenPosition)
    {
        KzRender::Renderer* renderer = KzRender::Renderer::get();
        if (!renderer || !mCurrentPlayer)
            return KzRender::TileUnderPoint{Vec2<int32_t>::invalid(), false};
        // Window pixels are never negative; a stray one reads as the edge.
        auto x = size_t(std::max(screenPosition.x, 0));
        auto y = size_t(std::max(screenPosition.y, 0));
        return renderer->getTileByScreenPos(x, y, mCurrentPlayer->mMoveHandler.getCurrentPosition());
    }

    // Tries the tile under the point, then its diagonal neighbour (x+1, y+1), then one more tile
    // chosen by the half of the tile the point is on: (x+1, y) for the right half, (x, y+1) for
    // the left. Example: a point on the right half of tile (10, 7) checks (10, 7), (11, 8) and
    // then (11, 7).
    Actor* World::targetedActor(const Vec2<int32_t>& screenPosition)
    {
        GameLevel* level = getCurrentLevel();
        if (!level)
            return nullptr;
        KzRender::TileUnderPoint under = getTileByScreenPos(screenPosition);
        if (under.tile == Vec2<int32_t>::invalid())
            return nullptr;

        // The limits are widened to 64 bits so that x+1 cannot overflow at the int32 limit.
        const int64_t width = level->width();
        const int64_t height = level->height();
        auto at = [&](int64_t x, int64_t y) -> Actor*
        {
            // Only the upper limits are compared: a negative tile holds no actor.
            if (x >= width || y >= height)
                return nullptr;
            Actor* actor = level->getActorAt(Vec2<int32_t>(int32_t(x), int32_t(y)));
            // Life as held: asking must not recalculate anything.
            if (!actor || !actor->hasStoredLife() || actor == mCurrentPlayer)
                return nullptr;
            return actor;
        };

        const int64_t x = under.tile.x;
        const int64_t y = under.tile.y;
        if (Actor* actor = at(x, y))
            return actor;
        if (Actor* actor = at(x + 1, y + 1))
            return actor;
        return under.rightHalf ? at(x + 1, y) : at(x, y + 1);
    }

    // Unlike targetedActor, only the exact tile under the point is checked.
    PlacedItemData* World::targetedItem(const Vec2<int32_t>& screenPosition)
    {
        GameLevel* level = getCurrentLevel();
        if (!level)
            return nullptr;
        KzRender::TileUnderPoint under = getTileByScreenPos(screenPosition);
        if (under.tile == Vec2<int32_t>::invalid())
            return nullptr;
        return level->getItemMap().getItemAt(under.tile);
    }

    void World::fillRenderState(KzRender::RenderState* state, const HoverStatus& hover)
    {
        if (GameLevel* level = getCurrentLevel())
            level->fillRenderState(state, mCurrentPlayer, hover);
    }

    // Plays the town's own track for index 0 and one track for each band of four dungeon levels:
    // 1–4, 5–8, 9–12 and 13–16. Example: index 6 plays the second band's track. An index above 16
    // is reported on stdout and plays nothing.
    void World::playLevelMusic(size_t levelIndex)
    {
        const char* music = nullptr;
        if (levelIndex == 0)
            music = "music/dtowne.wav";
        else if (levelIndex <= 4)
            music = "music/dlvla.wav";
        else if (levelIndex <= 8)
            music = "music/dlvlb.wav";
        else if (levelIndex <= 12)
            music = "music/dlvlc.wav";
        else if (levelIndex <= 16)
            music = "music/dlvld.wav";
        else
        {
            std::cout << "Wrong level " << levelIndex << std::endl;
            return;
        }
        // Without a thread manager a track is chosen but nothing plays.
        if (Engine::ThreadManager* threads = Engine::ThreadManager::get())
            threads->playMusic(music);
    }

    // Uses the same quality cap of 10 as construction and reset, and draws from the world rng, so
    // the new stock depends on every draw made from it before.
    void World::regenerateStoreItems()
    {
        mStoreData->regenerateGriswoldBasicItems(10, *mRng);
    }

    // The order of fields here is the order in which loadContents reads them, and both must change
    // together: both rng states, the tick count, the slot count, each slot as index, presence flag
    // and level body, then the next id, the next class byte and the store.
    void World::save(KzSaveGame::GameSaver& saver) const
    {
        mRng->save(saver);
        mLevelRng->save(saver);
        saver.save(mTicksPassed);
        saver.save(uint32_t(mLevels.size()));
        for (const auto& [index, level] : mLevels)
        {
            saver.save(index);
            saver.save(bool(level));
            if (level)
                level->save(saver);
        }
        saver.save(mNextId);
        saver.save(uint8_t(mNextPlayerClass));
        mStoreData->save(saver);
    }

    // Starts from a reset world so nothing from before the load survives. On any exception the
    // loader's world and level pointers are cleared and the world is reset again, so a failed load
    // leaves an empty fresh world, not the previous game.
    void World::load(KzSaveGame::GameLoader& loader)
    {
        reset();
        try
        {
            loadContents(loader);
        }
        catch (...)
        {
            // Nothing half read may stay: the objects read so far go, and with
            // them the links the fix-ups would have made.
            mLoading = false;
            loader.currentlyLoadingWorld = nullptr;
            loader.currentlyLoadingLevel = nullptr;
            reset();
            throw;
        }
    }

    // Reads into a new world that shares this world's executable and level generator; this world
    // is not touched, so a failed read throws before anything could replace it.
    std::unique_ptr<World> World::loadReplacement(KzSaveGame::GameLoader& loader) const
    {
        auto world = std::make_unique<World>(mDiabloExe, 0, mLevelGenerator);
        world->load(loader);
        return world;
    }

    // mLoading keeps getLevel from generating levels while the stream is read, and
    // currentlyLoadingWorld lets nested readers such as state machines and actor targets reach
    // this world.
    void World::loadContents(KzSaveGame::GameLoader& loader)
    {
        mLoading = true;
        loader.currentlyLoadingWorld = this;

        mRng->load(loader);
        mLevelRng->load(loader);
        mTicksPassed = loader.load<int64_t>();
        if (mTicksPassed < 0 || mTicksPassed > maxSavedTickCount)
            throw Serial::LoadError("tick counter in [0, 2^62)");

        // A game always has all seventeen slots, each once; slot by slot, so a
        // forged count runs out of checks before it runs out of memory.
        uint32_t slotCount = loader.load<uint32_t>();
        if (slotCount != uint32_t(levelSlotCount))
            throw Serial::LoadError("a world has " + std::to_string(levelSlotCount) + " level slots");
        for (uint32_t i = 0; i < slotCount; i++)
        {
            int32_t index = loader.load<int32_t>();
            if (index < 0 || index >= levelSlotCount)
                throw Serial::LoadError("level slot index in [0, 16]");
            if (mLevels.count(index))
                throw Serial::LoadError("level slot " + std::to_string(index) + " saved once");
            std::unique_ptr<GameLevel> level;
            // The presence flag decides whether a level body follows; an absent slot stays null
            // for getLevel to generate later.
            if (loader.load<bool>())
            {
                level = std::make_unique<GameLevel>(*this, loader);
                if (level->getLevelIndex() != index)
                    throw Serial::LoadError("the level in slot " + std::to_string(index) + " has its index");
            }
            mLevels[index] = std::move(level);
        }
        // The count matched levelSlotCount and every index was distinct and in range, so every
        // slot exists and at(0) cannot throw here; only a null town is rejected.
        if (!mLevels.at(0))
            throw Serial::LoadError("slot 0 holds the town");

        mNextId = loader.load<int32_t>();
        uint8_t nextClass = loader.load<uint8_t>();
        if (!isValidPlayerClass(nextClass))
            throw Serial::LoadError("next joining class in [0, 2]");
        mNextPlayerClass = PlayerClass(nextClass);

        mStoreData->load(loader);

        // Fix-ups run only after every level and the store have been read, so actor targets
        // resolve against the whole world, and getLevel still generates nothing while they run.
        loader.runFunctionsToRunAtEnd();
        loader.currentlyLoadingWorld = nullptr;
        mLoading = false;
        // The checks run on the finished world, after every link is made.
        checkLoaded();
    }

    // Checks the finished world as a whole. Example: with mNextId 5, ids 1 to 4 may each appear
    // once, and an actor with id 5 is rejected because the next actor created would take that id.
    void World::checkLoaded() const
    {
        if (mPlayers.empty())
            throw Serial::LoadError("a saved world holds a player");

        std::set<int32_t> ids;
        std::vector<Actor*> actors;
        for (const auto& [index, level] : mLevels)
        {
            if (!level)
                continue;
            actors.clear();
            level->getActors(actors);
            for (Actor* actor : actors)
            {
                // The level whose list holds an actor owns it and is where it
                // stands; an actor that thinks it stands elsewhere would be
                // owned twice once it moves.
                if (actor->getLevel() != level.get())
                    throw Serial::LoadError("every actor stands on the level that holds it");
                int32_t id = actor->getId();
                if (id < 1 || id >= mNextId || !ids.insert(id).second)
                    throw Serial::LoadError("actor ids are unique and below the next id");
                if (isPlayer(actor))
                {
                    const Behaviour* behaviour = actor->getBehaviour();
                    if (!behaviour || behaviour->getTypeId() != PlayerBehaviour::typeId)
                        throw Serial::LoadError("a player is driven by a player behaviour");
                }
                for (const auto& missile : actor->getMissiles())
                {
                    if (missile->getCreator() != actor)
                        throw Serial::LoadError("a missile's creator is the actor that holds it");
                }
            }
        }
    }
}
