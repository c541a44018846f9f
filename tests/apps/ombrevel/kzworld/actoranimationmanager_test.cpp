/*
 * Exercises ActorAnimationManager, which holds a sprite per AnimState slot, idles when nothing
 * plays, and lets a Once animation such as a hit or block interrupt another one and then resume it
 * from the frame where it was cut. A scoped fake renderer hands out sprites of set frame counts.
 * update advances one tick, and getCurrentRealFrame reports the sprite and frame shown. The tests
 * trace frame numbers tick by tick, check that asking for the frame never alters the simulation,
 * compare exact save text, round-trip a save and refuse corrupted or unusable ones.
 */
#include <apps/ombrevel/kzworld/actoranimationmanager.h>

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <components/serial/textstream.h>
#include <tests/apps/ombrevel/doubles/fakerenderer.h>
#include <tests/fixtures/savetext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using KzWorld::ActorAnimationManager;
    using KzWorld::AnimState;
    using Type = KzRender::AnimationPlayer::AnimationType;

    // Sprites of known lengths; every frame lasts the default 3 ticks.
    struct AnimationFixture : testing::Test
    {
        AnimationFixture()
        {
            fake.services.setAnimLength("walk.cl2", 8);
            fake.services.setAnimLength("idle.cl2", 10);
            fake.services.setAnimLength("hit.cl2", 2);
            fake.services.setAnimLength("block.cl2", 3);
            fake.services.setAnimLength("attack.cl2", 6);
            // Images are loaded only after their lengths are set on the fake services, so each
            // group gets its frame count.
            walk = fake.renderer.loadImage("walk.cl2");
            idle = fake.renderer.loadImage("idle.cl2");
            hit = fake.renderer.loadImage("hit.cl2");
            block = fake.renderer.loadImage("block.cl2");
            attack = fake.renderer.loadImage("attack.cl2");
        }

        void setSprites(ActorAnimationManager& manager)
        {
            manager.setAnimationSprites(AnimState::walk, walk);
            manager.setAnimationSprites(AnimState::idle, idle);
            manager.setAnimationSprites(AnimState::hit, hit);
            manager.setAnimationSprites(AnimState::block, block);
            manager.setAnimationSprites(AnimState::attack, attack);
        }

        static void tick(ActorAnimationManager& manager, int ticks)
        {
            for (int i = 0; i < ticks; i++)
                manager.update();
        }

        static std::string saveText(const ActorAnimationManager& manager)
        {
            // Saves through GameSaver, so every text begins with the format version; tests compare
            // whole texts as the manager's full state.
            return Fixtures::saveText<KzSaveGame::GameSaver>(manager);
        }

        using Shown = std::pair<KzRender::KzSpriteGroup*, int32_t>;

        TestDoubles::ScopedFakeRenderer fake;
        KzRender::KzSpriteGroup* walk;
        KzRender::KzSpriteGroup* idle;
        KzRender::KzSpriteGroup* hit;
        KzRender::KzSpriteGroup* block;
        KzRender::KzSpriteGroup* attack;
        ActorAnimationManager manager;
    };

    TEST_F(AnimationFixture, startsWithNothingPlayingAndIdlesLoopedAfterTheFirstTick)
    {
        EXPECT_EQ(manager.mPlayingAnim, AnimState::none);
        EXPECT_EQ(manager.getCurrentRealFrame(), Shown(nullptr, 0));
        EXPECT_EQ(manager.getCurrentAnimationLength(), -1);

        setSprites(manager);
        // The first update starts idle at frame 0 once sprites are set.
        manager.update();
        EXPECT_EQ(manager.mPlayingAnim, AnimState::idle);
        EXPECT_EQ(manager.getCurrentRealFrame(), Shown(idle, 0));
        // After that, frames advance every 3 updates: 31 more updates give frame 31 / 3 = 10,
        // which wraps to 0 in a 10-frame loop.
        tick(manager, 31);
        EXPECT_EQ(manager.getCurrentRealFrame(), Shown(idle, 0)) << "looped: frame 10 wraps to 0";
        EXPECT_EQ(manager.getCurrentAnimationLength(), 10);
    }

    TEST_F(AnimationFixture, aSlotWithoutSpriteShowsTheDefaultSprite)
    {
        manager.update();
        // With no sprite in the idle slot, the default sprite shows with length 0, not -1.
        EXPECT_EQ(manager.getCurrentRealFrame(), Shown(KzRender::getDefaultSprite(), 0));
        EXPECT_EQ(manager.getCurrentAnimationLength(), 0);
    }

    TEST_F(AnimationFixture, aHitInterruptingAWalkResumesTheWalkAtTheFrameWhereItWasCut)
    {
        setSprites(manager);
        manager.playAnimation(AnimState::walk, Type::Looped);
        tick(manager, 7);
        // 7 ticks at 3 ticks a frame: 7 / 3 = 2.
        ASSERT_EQ(manager.getCurrentRealFrame(), Shown(walk, 2));

        manager.interruptAnimation(AnimState::hit, Type::Once);
        EXPECT_EQ(manager.mPlayingAnim, AnimState::hit);
        // An interruption shows at once, from frame 0, without waiting for an update.
        EXPECT_EQ(manager.getCurrentRealFrame(), Shown(hit, 0));
        tick(manager, 5);
        // 5 updates: 5 / 3 = 1, the hit's second and last frame.
        EXPECT_EQ(manager.getCurrentRealFrame(), Shown(hit, 1));

        manager.update(); // the hit's last frame has had its three ticks
        EXPECT_EQ(manager.mPlayingAnim, AnimState::hit);
        manager.update(); // and the walk comes back on the next
        EXPECT_EQ(manager.mPlayingAnim, AnimState::walk);
        // The walk resumes at the frame where it was cut, not advanced by the ticks spent in the
        // hit.
        EXPECT_EQ(manager.getCurrentRealFrame(), Shown(walk, 2));
        tick(manager, 3 * 6);
        // 18 more updates are 6 frames: 2 + 6 = 8, which wraps to 0 in the 8-frame walk.
        EXPECT_EQ(manager.getCurrentRealFrame(), Shown(walk, 0)) << "the walk goes on looping as before";
    }

    TEST_F(AnimationFixture, aHitDuringAnAttackLosesTheAttack)
    {
        setSprites(manager);
        manager.playAnimation(AnimState::attack, Type::Once);
        tick(manager, 4);
        // The cut attack is not resumed: after the 7 updates the hit lasts, idle plays from frame
        // 0.
        manager.interruptAnimation(AnimState::hit, Type::Once);
        tick(manager, 7);
        EXPECT_EQ(manager.mPlayingAnim, AnimState::idle);
        EXPECT_EQ(manager.getCurrentRealFrame(), Shown(idle, 0));
    }

    TEST_F(AnimationFixture, aSecondHitRestartsTheHitAndKeepsTheWalkRemembered)
    {
        setSprites(manager);
        manager.playAnimation(AnimState::walk, Type::Looped);
        tick(manager, 10);
        manager.interruptAnimation(AnimState::hit, Type::Once);
        tick(manager, 4);
        // A second hit restarts the hit at frame 0 but keeps the walk cut at frame 10 / 3 = 3.
        manager.interruptAnimation(AnimState::hit, Type::Once);
        EXPECT_EQ(manager.getCurrentRealFrame(), Shown(hit, 0));
        tick(manager, 6);
        EXPECT_EQ(manager.mPlayingAnim, AnimState::hit);
        manager.update();
        // As with a single hit, 3 x 2 + 1 = 7 updates after the restart bring the walk back.
        EXPECT_EQ(manager.mPlayingAnim, AnimState::walk);
        EXPECT_EQ(manager.getCurrentRealFrame(), Shown(walk, 3));
    }

    TEST_F(AnimationFixture, aBlockDuringAHitResumesTheHitThenIdles)
    {
        setSprites(manager);
        manager.playAnimation(AnimState::walk, Type::Looped);
        tick(manager, 3);
        manager.interruptAnimation(AnimState::hit, Type::Once);
        tick(manager, 3);
        ASSERT_EQ(manager.getCurrentRealFrame(), Shown(hit, 1));

        // The block takes over the remembered slot: the hit at frame 1 replaces the walk, and
        // after 3 x 3 + 1 = 10 updates the hit resumes where it was cut.
        manager.interruptAnimation(AnimState::block, Type::Once);
        tick(manager, 10);
        EXPECT_EQ(manager.mPlayingAnim, AnimState::hit);
        EXPECT_EQ(manager.getCurrentRealFrame(), Shown(hit, 1));
        tick(manager, 4);
        // After 4 more updates the resumed hit has ended; with nothing remembered, idle plays.
        EXPECT_EQ(manager.mPlayingAnim, AnimState::idle) << "the walk was forgotten when the block came";
    }

    TEST_F(AnimationFixture, anIdleFrameSequenceLoopsWheneverNothingElsePlays)
    {
        setSprites(manager);
        // Idle shows these frames in turn, each for 3 ticks, instead of running through the
        // sprite.
        manager.setIdleFrameSequence({4, 1, 7});
        manager.update();
        std::vector<int32_t> frames;
        for (int i = 0; i < 12; i++)
        {
            frames.push_back(manager.getCurrentRealFrame().second);
            // Sampling every 3 updates sees each entry once, so 12 samples cover the sequence 4
            // times.
            tick(manager, 3);
        }
        EXPECT_EQ(frames, (std::vector<int32_t>{4, 1, 7, 4, 1, 7, 4, 1, 7, 4, 1, 7}));

        manager.interruptAnimation(AnimState::hit, Type::Once);
        tick(manager, 7);
        // After the hit, idle goes on with the sequence but not necessarily from its first entry,
        // so each frame is only checked to be one of the three.
        EXPECT_EQ(manager.mPlayingAnim, AnimState::idle);
        for (int i = 0; i < 9; i++)
        {
            int32_t frame = manager.getCurrentRealFrame().second;
            EXPECT_TRUE(frame == 4 || frame == 1 || frame == 7) << frame;
            manager.update();
        }
    }

    TEST_F(AnimationFixture, aFinishedOnceAnimationEndsOnTheSameTickWhetherOrNotItsFrameWasAsked)
    {
        // One manager is drawn every tick, the other never: the simulation must
        // not see the difference.
        ActorAnimationManager drawn;
        ActorAnimationManager undrawn;
        // Both managers get the same start; only drawn has getCurrentRealFrame called, after each
        // update.
        for (ActorAnimationManager* m : {&drawn, &undrawn})
        {
            setSprites(*m);
            m->playAnimation(AnimState::walk, Type::Looped);
            tick(*m, 4);
            m->interruptAnimation(AnimState::hit, Type::Once);
        }
        for (int i = 0; i < 40; i++)
        {
            drawn.update();
            undrawn.update();
            drawn.getCurrentRealFrame();
            ASSERT_EQ(drawn.mPlayingAnim, undrawn.mPlayingAnim) << "tick " << i;
            // The whole saved state is compared each tick, so any change that asking for the frame
            // made would show.
            ASSERT_EQ(saveText(drawn), saveText(undrawn)) << "tick " << i;
            // An attack started at tick 20 also covers a Once animation running out into idle.
            if (i == 20)
            {
                drawn.playAnimation(AnimState::attack, Type::Once);
                undrawn.playAnimation(AnimState::attack, Type::Once);
            }
        }
    }

    TEST_F(AnimationFixture, hitAndBlockRecoveryLastTheirFramesAndOneTickDrawnOrNot)
    {
        // A frame of n ticks shows for n ticks: a drawn actor shows the last
        // frame of a 2-frame hit after updates 3 to 5, finds it over when drawn
        // after update 6 and resumes on update 7. An actor that is never drawn
        // must do the same.
        struct Case
        {
            AnimState state;
            int32_t frames;
        };
        // A 2-frame hit takes 3 x 2 + 1 = 7 updates and a 3-frame block takes 10; the cap of 100
        // stops the loop if the state never changes.
        for (const Case& c : {Case{AnimState::hit, 2}, Case{AnimState::block, 3}})
        {
            for (bool drawn : {false, true})
            {
                ActorAnimationManager actor;
                setSprites(actor);
                actor.playAnimation(AnimState::walk, Type::Looped);
                actor.interruptAnimation(c.state, Type::Once);
                int updates = 0;
                while (actor.mPlayingAnim == c.state && updates < 100)
                {
                    actor.update();
                    updates++;
                    if (drawn)
                        actor.getCurrentRealFrame();
                }
                EXPECT_EQ(updates, 3 * c.frames + 1)
                    << (c.state == AnimState::hit ? "hit" : "block") << (drawn ? ", drawn" : ", not drawn");
                EXPECT_EQ(actor.mPlayingAnim, AnimState::walk);
                // The interruption came before any walk tick, so the walk resumes at frame 0.
                EXPECT_EQ(actor.getCurrentRealFrame(), Shown(walk, 0));
            }
        }
    }

    TEST_F(AnimationFixture, swappingTheSpriteOfThePlayingSlotKeepsItsPlace)
    {
        setSprites(manager);
        manager.playAnimation(AnimState::walk, Type::Looped);
        tick(manager, 7);
        fake.services.setAnimLength("walk2.cl2", 8);
        KzRender::KzSpriteGroup* walk2 = fake.renderer.loadImage("walk2.cl2");
        // Replacing the playing slot's sprite keeps frame 2, the frame reached after 7 ticks.
        manager.setAnimationSprites(AnimState::walk, walk2);
        EXPECT_EQ(manager.getCurrentRealFrame(), Shown(walk2, 2));

        // Another slot's sprite does not touch what plays.
        KzRender::KzSpriteGroup* hit2 = fake.renderer.loadImage("hit2.cl2");
        manager.setAnimationSprites(AnimState::hit, hit2);
        EXPECT_EQ(manager.getCurrentRealFrame(), Shown(walk2, 2));
        manager.interruptAnimation(AnimState::hit, Type::Once);
        EXPECT_EQ(manager.getCurrentRealFrame(), Shown(hit2, 0));

        // After initAnimMaps the walk slot no longer holds walk2, so the default sprite shows.
        manager.initAnimMaps();
        manager.playAnimation(AnimState::walk, Type::Looped);
        EXPECT_EQ(manager.getCurrentRealFrame(), Shown(KzRender::getDefaultSprite(), 0));
    }

    TEST_F(AnimationFixture, savesTheSlotsSpeedsSequenceAndInterruption)
    {
        manager.setAnimationSprites(AnimState::walk, walk);
        manager.setAnimationSprites(AnimState::hit, hit);
        manager.setIdleFrameSequence({2, 5});
        manager.playAnimation(AnimState::walk, Type::Looped);
        tick(manager, 4);
        manager.interruptAnimation(AnimState::hit, Type::Once);

        // The save after the hit cuts the walk at frame 1: the player's own category, the playing
        // slot 4, the slot count 10 and slot 0 with walk.cl2, then a flag for each remaining slot,
        // with only slot 4 holding hit.cl2.
        std::string expected = "U32 3\n"
                               "CATEGORY ActorAnimationManager\n"
                               "  CATEGORY AnimationPlayer\n"
                               "    BOOL true\n"
                               "    STRING 7\n"
                               "hit.cl2\n"
                               "    I64 3\n"
                               "    U8 1\n"
                               "    I64 0\n"
                               "    U32 0\n"
                               "  CATEGORY_END AnimationPlayer\n"
                               "  U8 4\n"
                               "  U32 10\n"
                               "  BOOL true\n"
                               "  U8 0\n"
                               "  STRING 8\n"
                               "walk.cl2\n";
        for (int slot = 1; slot < 10; slot++)
        {
            if (slot == 4)
                expected += "  BOOL true\n  U8 4\n  STRING 7\nhit.cl2\n";
            else
                expected += "  BOOL false\n";
        }
        expected += "  U32 10\n";
        // Then ten speed entries, each a slot index with 3 ticks per frame.
        for (int slot = 0; slot < 10; slot++)
            expected += "  U8 " + std::to_string(slot) + "\n  I64 3\n";
        // Last comes the idle sequence, its length 2 and entries 2 and 5, then the interruption:
        // slot 0 for the walk, a type value and frame 1, the frame 4 ticks reach.
        expected += "  U32 2\n  I32 2\n  I32 5\n"
                    "  U8 0\n  U8 0\n  I32 1\n"
                    "CATEGORY_END ActorAnimationManager\n";
        EXPECT_EQ(saveText(manager), expected);
    }

    TEST_F(AnimationFixture, aLoadedManagerGoesOnExactlyAsTheSavedOne)
    {
        setSprites(manager);
        manager.setIdleFrameSequence({3, 0, 9});
        manager.playAnimation(AnimState::walk, Type::Looped);
        tick(manager, 5);
        manager.interruptAnimation(AnimState::block, Type::Once);
        tick(manager, 2);

        Serial::TextReadStream stream(saveText(manager));
        KzSaveGame::GameLoader loader(stream);
        // Constructing from a loader restores the manager; the loop then checks that text and
        // shown frame match for 60 ticks, through the block's end and the walk's return.
        ActorAnimationManager loaded(loader);
        for (int i = 0; i < 60; i++)
        {
            ASSERT_EQ(saveText(loaded), saveText(manager)) << "tick " << i;
            ASSERT_EQ(loaded.getCurrentRealFrame(), manager.getCurrentRealFrame()) << "tick " << i;
            loaded.update();
            manager.update();
        }
    }

    TEST_F(AnimationFixture, refusesSavesThatAddressNoSlotOrCannotPlay)
    {
        manager.setAnimationSprites(AnimState::walk, walk);
        manager.playAnimation(AnimState::walk, Type::Looped);
        const std::string good = saveText(manager);
        {
            Serial::TextReadStream stream(good);
            KzSaveGame::GameLoader loader(stream);
            EXPECT_NO_THROW(ActorAnimationManager{loader});
        }

        auto replaced = [&good](const std::string& from, const std::string& to)
        {
            std::string text = good;
            // find takes the first match, so each pattern includes a neighbouring line to pick its
            // field: the slot count is the U32 10 followed by a BOOL, while the speed count is
            // followed by U8 0; a pattern that is not found is reported here.
            size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            return text.replace(at, from.size(), to);
        };
        // Refused: slot or state indices of 10 or more, slot counts of 9 or 11, empty, absolute or
        // parent-relative sprite paths, speeds of 0 or 2^31 + 1 ticks, interruption type 4, a
        // negative frame, and a save cut in half.
        struct
        {
            const char* what;
            std::string text;
        } cases[] = {
            {"playing state 10", replaced("  U8 0\n  U32 10\n", "  U8 10\n  U32 10\n")},
            {"slot count 9", replaced("  U32 10\n  BOOL true", "  U32 9\n  BOOL true")},
            {"slot count 11", replaced("  U32 10\n  BOOL true", "  U32 11\n  BOOL true")},
            {"sprite slot 10", replaced("  BOOL true\n  U8 0\n", "  BOOL true\n  U8 10\n")},
            {"empty slot sprite path", replaced("  U8 0\n  STRING 8\nwalk.cl2\n", "  U8 0\n  STRING 0\n\n")},
            {"absolute slot sprite path",
             replaced("  U8 0\n  STRING 8\nwalk.cl2\n", "  U8 0\n  STRING 11\n/etc/passwd\n")},
            {"slot sprite path above the archive",
             replaced("  U8 0\n  STRING 8\nwalk.cl2\n", "  U8 0\n  STRING 11\n../walk.cl2\n")},
            {"speed slot 200", replaced("  U8 9\n  I64 3\n", "  U8 200\n  I64 3\n")},
            {"speed of 0 ticks", replaced("  U8 9\n  I64 3\n", "  U8 9\n  I64 0\n")},
            {"speed beyond 2^31", replaced("  U8 9\n  I64 3\n", "  U8 9\n  I64 2147483649\n")},
            {"interrupted state 11", replaced("  U32 0\n  U8 6\n", "  U32 0\n  U8 11\n")},
            {"interrupted type 4", replaced("  U8 6\n  U8 1\n", "  U8 6\n  U8 4\n")},
            {"negative interrupted frame", replaced("  U8 1\n  I32 0\n", "  U8 1\n  I32 -1\n")},
            {"truncated", good.substr(0, good.size() / 2)},
        };
        for (const auto& c : cases)
        {
            Serial::TextReadStream stream(c.text);
            KzSaveGame::GameLoader loader(stream);
            // Each corrupted save must fail with LoadError and not with any other exception.
            EXPECT_THROW(ActorAnimationManager{loader}, Serial::LoadError) << c.what;
        }
    }

    TEST(ActorAnimationManagerLoad, withoutARendererEverySlotKeepsTheDefaultSprite)
    {
        std::string text;
        {
            TestDoubles::ScopedFakeRenderer fake;
            ActorAnimationManager manager;
            manager.setAnimationSprites(AnimState::walk, fake.renderer.loadImage("walk.cl2"));
            manager.playAnimation(AnimState::walk, Type::Looped);
            text = AnimationFixture::saveText(manager);
        }
        // The fake renderer's scope has ended, so no renderer exists while loading.
        ASSERT_EQ(KzRender::Renderer::get(), nullptr);
        Serial::TextReadStream stream(text);
        KzSaveGame::GameLoader loader(stream);
        ActorAnimationManager loaded(loader);
        loaded.playAnimation(AnimState::walk, Type::Looped);
        // The saved walk.cl2 is not loaded; the slot shows the default sprite.
        EXPECT_EQ(loaded.getCurrentRealFrame().first, KzRender::getDefaultSprite());
    }

    TEST_F(AnimationFixture, aSlotRequestWithAnOptionTheGameNeverWritesLoadsTheDefaultSprite)
    {
        manager.setAnimationSprites(AnimState::walk, walk);
        std::string text = saveText(manager);
        const std::string tiled = "walk.cl2&generateTiledTexture=4096x4096";
        // The saved path is replaced by one with an option suffix, and its STRING length is set to
        // match.
        text.replace(text.find("STRING 8\nwalk.cl2\n"), 19,
                     "STRING " + std::to_string(tiled.size()) + "\n" + tiled + "\n");
        const size_t requestsBefore = fake.services.requests.size();
        Serial::TextReadStream stream(text);
        KzSaveGame::GameLoader loader(stream);
        testing::internal::CaptureStderr();
        ActorAnimationManager loaded(loader);
        // Refusing writes a message to stderr and registers nothing with the fake services.
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Refusing saved sprite request"), std::string::npos);
        EXPECT_EQ(fake.services.requests.size(), requestsBefore) << "nothing was registered";
        loaded.playAnimation(AnimState::walk, Type::Looped);
        EXPECT_EQ(loaded.getCurrentRealFrame().first, KzRender::getDefaultSprite());
    }

    using AnimationFixtureDeathTest = AnimationFixture;

    TEST_F(AnimationFixtureDeathTest, savingASpriteWithoutARequestPathEndsTheProgram)
    {
        // A group made directly rather than through loadImage has no request path.
        KzRender::KzSpriteGroup orphan;
        orphan.animLength = 1;
        orphan.spriteCacheIndex = 999;
        manager.setAnimationSprites(AnimState::dead, &orphan);
        // Saving a slot whose sprite has no request path fails the assertion on animPath.size().
        EXPECT_DEATH(saveText(manager), "ASSERTION FAILED: \\(animPath.size\\(\\)\\) in .*actoranimationmanager.cpp");
    }
}
