/*
 * Checks that a game level survives a round trip through its save text. A fixture fills a level
 * with moving, attacking, dead and town actors, targets of each kind, missiles in flight and
 * dropped items. The tests save it and load the text into a second world with its own scripted
 * random source. They then compare the reloaded save text, actor ids, tile occupancy and resolved
 * pointers, and run both levels side by side. Other tests edit exact snippets of the saved text
 * and expect each damaged field to be refused with Serial::LoadError.
 */
#include <apps/ombrevel/kzworld/gamelevel.h>

#include <apps/ombrevel/kzworld/actorstates.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/missile/missile.h>
#include <apps/ombrevel/kzworld/monster.h>
#include <apps/ombrevel/kzworld/statemachine.h>
#include <components/diabloexe/baseitem.h>
#include <components/random/dummyrng.h>
#include <tests/apps/ombrevel/kzworld/actorworld.h>

namespace
{
    using namespace ActorTest;
    using KzWorld::Faction;
    using KzWorld::Position;
    using KzWorld::Target;
    using KzWorld::Tile;
    using Misc::Direction;
    using Misc::Direction8;

    /// Replaces the first occurrence of `from` after `after` in `text`.
    std::string replaced(std::string text, const std::string& from, const std::string& to,
                         const std::string& after = "")
    {
        // An empty `after` searches from the start; otherwise `from` is only matched at or past
        // the first occurrence of `after`. If the anchor is missing, start is npos, the second
        // search also yields npos, and both expectations fail.
        size_t start = after.empty() ? 0 : text.find(after);
        EXPECT_NE(start, std::string::npos) << after;
        size_t at = text.find(from, start);
        EXPECT_NE(at, std::string::npos) << from;
        // Only the first match is replaced. When nothing matches, the text comes back unchanged,
        // which damagedSavesAreFailedLoads catches with its ASSERT_NE.
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    }

    /// A level with something of everything that is saved: walking, attacking,
    /// dead and noclip actors, every kind of target, a behaviour, missiles in
    /// flight, items lying and falling.
    class LevelSave : public ActorWorldTest
    {
    protected:
        // The same second argument 3 is given to loadLevel in reload, and the saved arrow record
        // carries an I32 3 that referencesThatDoNotResolveFailTheLoad edits.
        LevelSave() : level(addLevel(rows(), 3))
        {
            // Every drop graphic gets a 6-frame animation, so a dropped item has a fall to play.
            // The first drop below gets 20 ticks before the second is made, and the second is
            // saved while still falling.
            for (const auto& base : tables().getBaseItems())
                renderer.services.setAnimLength(base.dropItemGraphicsPath, 6);

            hero = &spawn(level, {2, 2});
            hero->mName = "Aldric";
            hero->mMoveHandler.setSpeed(FixedPoint("2.5"));
            // The path period of 6 ticks is the I64 6 that damagedSavesAreFailedLoads turns
            // negative.
            hero->mMoveHandler.setPathRateTicks(6);
            monster = &spawn(level, {9, 9});
            monster->mFaction = Faction::monsters();
            monster->mMonsterType = 0;
            monster->mMeleeAttackFrame = 3;
            monster->mSoundPath = "monsters/fallen/fallen{}{}.wav";
            // A behaviour is installed so that one is written to the save.
            monster->setBehaviour(std::make_unique<KzWorld::NullBehaviour>());
            corpse = &spawn(level, {12, 2});
            // corpse dies and then gets one more tick, while freshCorpse dies with no update after
            // it. In the save that makes one dead actor still occupying its tile, (12, 4).
            freshCorpse = &spawn(level, {12, 4});
            // Loaded, they are plain actors: give them the plain actor's statistics.
            for (Fighter* fighter : {hero, monster, corpse, freshCorpse})
            {
                fighter->stats = KzWorld::LiveActorStats();
                fighter->stats.maxLife = 10;
                fighter->mStats.recalculateStats();
            }

            // The NPC is built from the first NPC record; its texts and noclip flag are checked
            // after loading in aTownNpcGetsItsTextsBackFromItsRecord.
            npc = &spawn<Actor>(level, {14, 14}, *tables().getNpcs().front(), tables());

            KzWorld::ItemFactory factory(tables(), Random::DummyRng::instance);
            EXPECT_TRUE(level.getItemMap().dropItem(factory.generateBaseItem(KzWorld::ItemId(1)), *hero, Tile({4, 4})));
            tick(level, 20);
            EXPECT_TRUE(level.getItemMap().dropItem(factory.generateBaseItem(KzWorld::ItemId(0)), *hero, Tile({5, 4})));

            // One target of each kind is set: an item tile for the hero, an actor for the monster
            // and a plain position for the corpse.
            hero->mTarget = Target(Target::ItemTarget{Target::ItemAction::cursor, Tile({4, 4})});
            hero->mMoveHandler.setDestination({13, 10}, false);
            // An actor target is stored as a pointer; the load must turn it back into a pointer
            // into the loaded level, which savesLoadsAndSavesToTheSameText checks.
            monster->mTarget = Target(static_cast<Actor*>(hero));
            corpse->mTarget = Target(Vec2<int32_t>(1, 1));
            // The corpse fires a fire wall before it dies, and the test asserts it still holds one
            // missile at save time.
            EXPECT_TRUE(corpse->activateMissile(firewall, {8, 2}));
            EXPECT_TRUE(monster->activateMissile(MissileId::arrow, {2, 9}));
            EXPECT_TRUE(monster->activateMissile(aura, {2, 9}));
            monster->forceAttack({10, 10});
            // Four ticks after forceAttack the monster is in MeleeAttackState, which the first
            // test asserts before saving.
            tick(level, 4);
            corpse->die();
            tick(level, 1);
            freshCorpse->die();
        }

        // A 16-by-16 floor with a single 2-by-2 block of walls.
        static std::vector<std::string> rows()
        {
            return {
                "................", "................", "......##........", "......##........",
                "................", "................", "................", "................",
                "................", "................", "................", "................",
                "................", "................", "................", "................",
            };
        }

        /// The level saved, loaded into a world of its own.
        GameLevel& reload(const std::string& saved)
        {
            // Each call replaces otherWorld, so a GameLevel& from an earlier reload must not be
            // used after the next one.
            otherWorld = makeWorld(otherRng);
            return loadLevel(*otherWorld, saved, 3);
        }

        GameLevel& level;
        Fighter* hero = nullptr;
        Fighter* monster = nullptr;
        Fighter* corpse = nullptr;
        Fighter* freshCorpse = nullptr;
        Actor* npc = nullptr;
        TestDoubles::ScriptedRng* otherRng = nullptr;
        std::unique_ptr<KzWorld::World> otherWorld;
    };

    TEST_F(LevelSave, savesLoadsAndSavesToTheSameText)
    {
        ASSERT_EQ(monster->getStateMachine().getCurrentState()->getTypeId(),
                  KzWorld::ActorState::MeleeAttackState::typeId);
        ASSERT_EQ(corpse->getMissiles().size(), 1u);
        ASSERT_TRUE(hero->mMoveHandler.moving());

        std::string saved = saveLevel(level);
        GameLevel& loaded = reload(saved);
        // The loaded level must save to exactly the text it was loaded from.
        EXPECT_TRUE(sameText(saveLevel(loaded), saved));

        std::vector<Actor*> before, after;
        level.getActors(before);
        loaded.getActors(after);
        ASSERT_EQ(after.size(), before.size());
        // getActors must list the loaded actors in the same order with the same ids.
        for (size_t i = 0; i < before.size(); i++)
            EXPECT_EQ(after[i]->getId(), before[i]->getId());
        // Every tile must hold the actor with the same id, or be empty in both levels.
        for (int32_t x = 0; x < level.width(); x++)
        {
            for (int32_t y = 0; y < level.height(); y++)
            {
                Actor* original = level.getActorAt({x, y});
                Actor* copy = loaded.getActorAt({x, y});
                EXPECT_EQ(copy ? copy->getId() : -1, original ? original->getId() : -1) << x << ", " << y;
            }
        }
        EXPECT_EQ(loaded.getActorAt({12, 4}), loaded.getActorById(freshCorpse->getId()))
            << "the corpse that has not had its update since death still occupies its tile";
        // The monster's target is compared with the loaded hero, not the original, so the stored
        // pointer must have been resolved again by id during the load.
        EXPECT_EQ(loaded.getActorById(monster->getId())->mTarget.get<Actor*>(), loaded.getActorById(hero->getId()));
        EXPECT_EQ(loaded.getActorById(hero->getId())->mMoveHandler.getLevel(), &loaded);
    }

    TEST_F(LevelSave, aLoadedLevelGoesOnAsTheOriginalDoes)
    {
        std::string saved = saveLevel(level);
        GameLevel& loaded = reload(saved);
        // The world's own save carries its clock.
        while (otherWorld->getCurrentTick() < world->getCurrentTick())
            otherWorld->advanceTick();
        // Each of the 120 steps refills both random sources with 50 zeros and advances world and
        // level in the same order. Both levels therefore see the same draws, and their saves can
        // only part through state the load failed to restore.
        for (int32_t t = 0; t < 120; t++)
        {
            // Draws of the monster's swing and the hero's block, alike in both.
            rng->values.assign(50, 0);
            otherRng->values.assign(50, 0);
            world->advanceTick();
            level.update(false);
            otherWorld->advanceTick();
            loaded.update(false);
        }
        EXPECT_TRUE(sameText(saveLevel(loaded), saveLevel(level)));
    }

    TEST_F(LevelSave, aTownNpcGetsItsTextsBackFromItsRecord)
    {
        GameLevel& loaded = reload(saveLevel(level));
        Actor* copy = loaded.getActorById(npc->getId());
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(npc->mGossipData.empty());
        EXPECT_EQ(copy->mGossipData.size(), npc->mGossipData.size());
        EXPECT_EQ(copy->mBeforeDungeonTalkData.text, npc->mBeforeDungeonTalkData.text);
        EXPECT_EQ(copy->mTalkData, npc->mTalkData);
        EXPECT_EQ(copy->mNpcId, npc->mNpcId);
        EXPECT_TRUE(copy->mNoclip);
    }

    TEST_F(LevelSave, dialogTextsAreWrittenInKeyOrder)
    {
        npc->mTalkData = {{"zeta", "z"}, {"alpha", "a"}, {"mid", "m"}};
        std::string saved = saveLevel(level);
        size_t alpha = saved.find("alpha");
        // The trailing newline matches mid only as a whole saved string, not inside some other
        // word.
        size_t mid = saved.find("mid\n");
        size_t zeta = saved.find("zeta");
        EXPECT_LT(alpha, mid);
        EXPECT_LT(mid, zeta);
    }

    TEST_F(LevelSave, aFloorItemTargetLoadsAsSavedWhetherItsItemLiesThereStillFallsOrIsGone)
    {
        // The hero walks on to the tile in every case and picks up what lies
        // there when he arrives; the loaded hero must do the same.
        const std::pair<Vec2<int32_t>, const char*> tiles[] = {
            {{4, 4}, "an item lying there"},
            {{5, 4}, "gold still falling"},
            {{6, 6}, "nothing, the item was taken"},
        };
        // The level itself is not changed between cases; only the hero's target tile is. This
        // covers a lying item, a falling one and an empty tile.
        for (const auto& [tile, what] : tiles)
        {
            hero->mTarget = Target(Target::ItemTarget{Target::ItemAction::inventory, Tile(tile)});
            GameLevel& loaded = reload(saveLevel(level));
            const Target& copy = loaded.getActorById(hero->getId())->mTarget;
            ASSERT_EQ(copy.getType(), Target::Type::Item) << what;
            EXPECT_EQ(copy.get<Target::ItemTarget>().tile.pos, tile) << what;
            EXPECT_EQ(copy.get<Target::ItemTarget>().action, Target::ItemAction::inventory) << what;
        }
    }

    /// What a damaged or forged save may hold, each refused as a failed load.
    TEST_F(LevelSave, damagedSavesAreFailedLoads)
    {
        std::string saved = saveLevel(level);
        // Each pair is an exact snippet of the save and its replacement, with the saver's
        // indentation. A STRING's count is its length: base_actor and base_actox are both 10,
        // actor-state-base-state is 22 and actorstate-melee-attack-state is 29. Each edit
        // therefore keeps the text well formed and breaks only its meaning.
        std::vector<std::pair<std::string, std::string>> cases = {
            // an unknown actor type id
            {"STRING 10\nbase_actor", "STRING 10\nbase_actox"},
            // a negative path search period (the hero's 6 ticks)
            {"      I64 6\n      BOOL true\n      I64 2500000000",
             "      I64 -6\n      BOOL true\n      I64 2500000000"},
            // a state machine whose bottom is an attack
            {"STRING 22\nactor-state-base-state", "STRING 29\nactorstate-melee-attack-state"},
            // a floor item target with an action other than 0 and 1
            {"    U8 2\n    U8 1\n    I32 4\n    I32 4", "    U8 2\n    U8 7\n    I32 4\n    I32 4"},
        };
        for (const auto& [from, to] : cases)
        {
            std::string damaged = replaced(saved, from, to);
            // Without this guard, a snippet that no longer matches would leave the save intact and
            // make the throw check meaningless.
            ASSERT_NE(damaged, saved) << from;
            EXPECT_THROW(reload(damaged), Serial::LoadError) << from << " -> " << to;
        }
    }

    TEST_F(LevelSave, referencesThatDoNotResolveFailTheLoad)
    {
        // A target actor id that names nobody.
        monster->mTarget = Target(static_cast<Actor*>(npc));
        std::string saved = saveLevel(level);
        // In the save, an actor target is a U8 1 followed by the actor's id as I32; 777 names no
        // actor in the level.
        std::string target = "    U8 1\n    I32 " + std::to_string(npc->getId()) + "\n";
        EXPECT_THROW(reload(replaced(saved, target, "    U8 1\n    I32 777\n")), Serial::LoadError);

        // The monster's arrow: its creator, its level, its kind.
        std::string arrow =
            "CATEGORY Missile\n      I32 " + std::to_string(monster->getId()) + "\n      I32 3\n      I32 0\n";
        // The three edits replace, in turn, the creator id, the level number and the kind. Kind 2
        // is also refused by Missile::isUsable in the missile tests.
        for (const std::string& damaged : std::vector<std::string>{
                 "CATEGORY Missile\n      I32 555\n      I32 3\n      I32 0\n",
                 "CATEGORY Missile\n      I32 " + std::to_string(monster->getId()) + "\n      I32 9\n      I32 0\n",
                 "CATEGORY Missile\n      I32 " + std::to_string(monster->getId()) + "\n      I32 3\n      I32 2\n",
             })
            EXPECT_THROW(reload(replaced(saved, arrow, damaged)), Serial::LoadError) << damaged;
        // The untouched save loads, so each throw above comes from its edit alone.
        EXPECT_NO_THROW(reload(saved));
    }

    TEST_F(LevelSave, aMonsterOccupiesItsTileAgainBeforeItsLevelIsLinked)
    {
        // A monster refreshes its statistics only on a level; the rebuilt tile
        // map must not ask it before the fix-ups give it one.
        const DiabloExe::Monster& record = *tables().getMonstersInLevel(1).front();
        // The record's maxHp is queued as a scripted random value before the Monster is
        // constructed.
        script({int32_t(record.maxHp)});
        KzWorld::Monster& zombie = spawn<KzWorld::Monster>(level, {7, 12}, record);
        GameLevel& loaded = reload(saveLevel(level));
        // The monster must be back on its tile in the loaded level, with its id and Monster type.
        Actor* copy = loaded.getActorAt({7, 12});
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getId(), zombie.getId());
        EXPECT_EQ(copy->getTypeId(), KzWorld::Monster::typeId);
    }
}
