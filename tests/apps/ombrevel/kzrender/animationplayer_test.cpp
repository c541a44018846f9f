/*
 * Pins down how AnimationPlayer turns a tick count into a frame of a sprite group, and how it
 * saves and loads. playAnimation sets the group, ticks per frame, type and start; update adds one
 * tick; getCurrentFrame derives the frame from count / ticksPerFrame, where Looped wraps by the
 * group's length, Once ends past its last frame, FreezeAtEnd holds it and FrameSequence indexes a
 * list of frames. The save record holds a flag and path for the group, the speed, type, tick count
 * and frame list; loading rejects malformed records with Serial::LoadError and checks the path
 * before any sprite is requested.
 */
#include <apps/ombrevel/kzrender/animationplayer.h>

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <components/serial/textstream.h>
#include <tests/apps/ombrevel/doubles/fakerenderer.h>
#include <tests/fixtures/savetext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace
{
    using KzRender::AnimationPlayer;
    using Type = KzRender::AnimationPlayer::AnimationType;

    KzRender::KzSpriteGroup groupOfLength(int32_t animLength)
    {
        KzRender::KzSpriteGroup group;
        group.animLength = animLength;
        group.spriteCacheIndex = 7;
        return group;
    }

    // Runs update once per tick, so after n calls the player has counted n more ticks.
    void advance(AnimationPlayer& player, int64_t ticks)
    {
        for (int64_t i = 0; i < ticks; i++)
            player.update();
    }

    struct FrameCase
    {
        const char* name;
        Type type;
        int32_t animLength;
        int64_t ticksPerFrame;
        int64_t ticks;
        std::optional<int32_t> frame; // nullopt: the player yields (null, 0)
    };

    // Lets gtest print a case by its name.
    void PrintTo(const FrameCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class AnimationPlayerFrames : public testing::TestWithParam<FrameCase>
    {
    };

    TEST_P(AnimationPlayerFrames, showTheFrameOfTheTickCount)
    {
        const FrameCase& c = GetParam();
        KzRender::KzSpriteGroup group = groupOfLength(c.animLength);
        AnimationPlayer player;
        // Starting at frame 0 makes the count equal the ticks advanced.
        player.playAnimation(&group, c.ticksPerFrame, c.type, 0);
        advance(player, c.ticks);

        auto [shownGroup, frame] = player.getCurrentFrame();
        if (c.frame)
        {
            EXPECT_EQ(shownGroup, &group);
            EXPECT_EQ(frame, *c.frame);
        }
        else
        {
            EXPECT_EQ(shownGroup, nullptr);
            EXPECT_EQ(frame, 0);
        }
    }

    // With 3 ticks per frame, counts 0 and 2 give frame 0 and counts 3 and 5 give frame 1. Looped
    // over 4 frames at 2 ticks per frame reaches 9 / 2 = 4, which wraps to 0; at 1 tick, 11 wraps
    // to 3. Once over 4 frames shows frame 3 at count 3 and ends at 4, while FreezeAtEnd at count
    // 10 stays on 3. With no frames Looped and FreezeAtEnd show frame 0 and Once ends at once.
    INSTANTIATE_TEST_SUITE_P(
        AllTypes, AnimationPlayerFrames,
        testing::Values(FrameCase{"threeTicksPerFrameCount0", Type::Looped, 8, 3, 0, 0},
                        FrameCase{"threeTicksPerFrameCount2", Type::Looped, 8, 3, 2, 0},
                        FrameCase{"threeTicksPerFrameCount3", Type::Looped, 8, 3, 3, 1},
                        FrameCase{"threeTicksPerFrameCount5", Type::Looped, 8, 3, 5, 1},
                        FrameCase{"loopedWrapsPastTheEnd", Type::Looped, 4, 2, 9, 0},
                        FrameCase{"loopedWrapsTwice", Type::Looped, 4, 1, 11, 3},
                        FrameCase{"onceShowsItsLastFrame", Type::Once, 4, 1, 3, 3},
                        FrameCase{"onceEndsAfterItsLastFrame", Type::Once, 4, 1, 4, std::nullopt},
                        FrameCase{"freezeAtEndHoldsTheLastFrame", Type::FreezeAtEnd, 4, 1, 10, 3},
                        FrameCase{"freezeAtEndBeforeTheEnd", Type::FreezeAtEnd, 4, 1, 2, 2},
                        // Groups without frames: the default sprite, or a sprite that could not be read.
                        FrameCase{"loopedWithoutFramesShowsFrame0", Type::Looped, 0, 1, 5, 0},
                        FrameCase{"freezeAtEndWithoutFramesShowsFrame0", Type::FreezeAtEnd, 0, 1, 5, 0},
                        FrameCase{"onceWithoutFramesEndsAtOnce", Type::Once, 0, 1, 0, std::nullopt}),
        [](const testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

    TEST(AnimationPlayer, aFrameSequencePlaysItsListRepeatedly)
    {
        KzRender::KzSpriteGroup group = groupOfLength(3);
        AnimationPlayer player;
        // The list is indexed by count / 2, wrapping at its length of 4, so counts 0..8 give list
        // positions 0,0,1,1,2,2,3,3,0 and thus the frames expected below.
        player.playAnimation(&group, 2, {0, 1, 2, 1});

        std::vector<int32_t> frames;
        for (int i = 0; i <= 8; i++)
        {
            frames.push_back(player.getCurrentFrame().second);
            player.update();
        }
        EXPECT_EQ(frames, (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 1, 1, 0}));
    }

    TEST(AnimationPlayer, aFrameSequenceKeepsTheTickCount)
    {
        KzRender::KzSpriteGroup group = groupOfLength(3);
        AnimationPlayer player;
        player.playAnimation(&group, 1, Type::Looped, 0);
        advance(player, 7);
        // Switching to a list changes the type to FrameSequence but leaves the count at 7.
        player.playAnimation(&group, 2, {0, 1});
        EXPECT_EQ(player.getTicksSinceAnimStarted(), 7);
        EXPECT_EQ(player.getPlayingAnimType(), Type::FrameSequence);
    }

    TEST(AnimationPlayer, aStartFrameSetsTheTickCount)
    {
        KzRender::KzSpriteGroup group = groupOfLength(8);
        AnimationPlayer player;
        // A start frame of 2 at 5 ticks per frame sets the count to 2 × 5 = 10, so the frame reads
        // back as 2.
        player.playAnimation(&group, 5, Type::Looped, 2);
        EXPECT_EQ(player.getTicksSinceAnimStarted(), 10);
        EXPECT_EQ(player.getCurrentFrame().second, 2);
    }

    TEST(AnimationPlayer, aFinishedOnceAnimationIsStopped)
    {
        KzRender::KzSpriteGroup group = groupOfLength(4);
        AnimationPlayer player;
        player.playAnimation(&group, 1, Type::Once, 0);
        advance(player, 4);
        // Reading the frame is what ends the finished animation: at count 4 the Once run is past
        // its last frame, and this call resets the player.
        player.getCurrentFrame();

        EXPECT_EQ(player.getCurrentAnim(), nullptr);
        // A stopped player reports Looped, while a new one reports Once, as the next test shows.
        EXPECT_EQ(player.getPlayingAnimType(), Type::Looped);
        EXPECT_EQ(player.getTicksSinceAnimStarted(), 0);
        EXPECT_EQ(player.getTicksPerFrame(), 0);
        // With no group the length getter gives -1.
        EXPECT_EQ(player.getAnimLength(), -1);
    }

    TEST(AnimationPlayer, aPlayerThatPlaysNothingYieldsNoFrame)
    {
        AnimationPlayer player;
        EXPECT_EQ(player.getCurrentFrame(), std::make_pair<KzRender::KzSpriteGroup*>(nullptr, 0));
        EXPECT_EQ(player.getAnimLength(), -1);
        EXPECT_EQ(player.getPlayingAnimType(), Type::Once);
    }

    TEST(AnimationPlayer, stoppingKeepsTheFrameSequence)
    {
        KzRender::KzSpriteGroup group = groupOfLength(4);
        AnimationPlayer player;
        player.playAnimation(&group, 3, {3, 2});
        advance(player, 4);
        // stopAnimation clears group, speed and count but keeps the frame list.
        player.stopAnimation();

        EXPECT_EQ(player.getCurrentAnim(), nullptr);
        EXPECT_EQ(player.getTicksPerFrame(), 0);
        EXPECT_EQ(player.getTicksSinceAnimStarted(), 0);
        EXPECT_EQ(player.getPlayingAnimType(), Type::Looped);
        EXPECT_EQ(player.getFrameSequence(), (std::vector<int32_t>{3, 2}));
    }

    TEST(AnimationPlayer, replacingTheGroupKeepsSpeedTypeAndCount)
    {
        KzRender::KzSpriteGroup first = groupOfLength(8);
        KzRender::KzSpriteGroup second = groupOfLength(8);
        AnimationPlayer player;
        // Start frame 1 at 2 ticks per frame gives count 2; three updates make 5, and 5 / 2 gives
        // frame 2.
        player.playAnimation(&first, 2, Type::FreezeAtEnd, 1);
        advance(player, 3);
        // replaceAnimation swaps only the group, so the new group shows the same frame 2.
        player.replaceAnimation(&second);

        EXPECT_EQ(player.getCurrentFrame(), std::make_pair(&second, 2));
        EXPECT_EQ(player.getTicksPerFrame(), 2);
        EXPECT_EQ(player.getPlayingAnimType(), Type::FreezeAtEnd);

        // A null group yields no frame, but speed and count stay for a later group.
        player.replaceAnimation(nullptr);
        EXPECT_EQ(player.getCurrentFrame().first, nullptr);
        EXPECT_EQ(player.getTicksPerFrame(), 2);
        EXPECT_EQ(player.getTicksSinceAnimStarted(), 5);
    }

    TEST(AnimationPlayer, aGroupSetAfterStoppingShowsItsFirstFrame)
    {
        // The stop leaves a speed of 0; the frame rule must not divide by it.
        KzRender::KzSpriteGroup group = groupOfLength(4);
        AnimationPlayer player;
        player.playAnimation(&group, 2, Type::Looped, 0);
        player.stopAnimation();
        player.replaceAnimation(&group);
        advance(player, 9);
        // With a speed of 0 the frame stays at 0 however many ticks pass.
        EXPECT_EQ(player.getCurrentFrame(), std::make_pair(&group, 0));
    }

    // Save records, in the text form.

    std::string saveText(const AnimationPlayer& player)
    {
        // Each saved text starts with a U32 3 line before the AnimationPlayer category.
        return Fixtures::saveText<KzSaveGame::GameSaver>(player);
    }

    AnimationPlayer loadText(const std::string& saved)
    {
        // Loads through the constructor that reads a record, so a bad record surfaces as the
        // exception that constructor throws.
        Serial::TextReadStream stream(saved);
        KzSaveGame::GameLoader loader(stream);
        return AnimationPlayer(loader);
    }

    TEST(AnimationPlayerSave, aDefaultPlayerSavesItsDefaultsWithoutAPath)
    {
        AnimationPlayer player;
        // Fields in order: group flag, ticks per frame, type, tick count and frame count; without
        // a group no path is written, and type 1 is Once, the default.
        EXPECT_EQ(saveText(player), "U32 3\n"
                                    "CATEGORY AnimationPlayer\n"
                                    "  BOOL false\n"
                                    "  I64 0\n"
                                    "  U8 1\n"
                                    "  I64 0\n"
                                    "  U32 0\n"
                                    "CATEGORY_END AnimationPlayer\n");

        AnimationPlayer loaded = loadText(saveText(player));
        EXPECT_EQ(loaded.getCurrentAnim(), nullptr);
        EXPECT_EQ(loaded.getTicksPerFrame(), 0);
        EXPECT_EQ(loaded.getPlayingAnimType(), Type::Once);
        EXPECT_EQ(loaded.getTicksSinceAnimStarted(), 0);
        EXPECT_TRUE(loaded.getFrameSequence().empty());
    }

    TEST(AnimationPlayerSave, aPlayingPlayerSavesItsRequestPathAndComesBackTheSame)
    {
        TestDoubles::ScopedFakeRenderer fake;
        // The fake renderer reports a length of 16 for this path and records every request it
        // gets.
        fake.services.setAnimLength("towners/smith/smithn.cel", 16);
        KzRender::KzSpriteGroup* group = KzRender::Renderer::get()->loadImage("towners/smith/smithn.cel");

        AnimationPlayer player;
        player.playAnimation(group, 3, {4, 5, 6});
        advance(player, 11);

        std::string saved = saveText(player);
        // With a group the flag is followed by a STRING of the request's length, 24, and the path
        // itself; type 3 is FrameSequence and the three list entries follow the count.
        EXPECT_EQ(saved, "U32 3\n"
                         "CATEGORY AnimationPlayer\n"
                         "  BOOL true\n"
                         "  STRING 24\n"
                         "towners/smith/smithn.cel\n"
                         "  I64 3\n"
                         "  U8 3\n"
                         "  I64 11\n"
                         "  U32 3\n"
                         "  I32 4\n"
                         "  I32 5\n"
                         "  I32 6\n"
                         "CATEGORY_END AnimationPlayer\n");

        AnimationPlayer loaded = loadText(saved);
        // Loading requests the saved path again and gets the same group back, so the frame and the
        // saved text both match the original.
        EXPECT_EQ(loaded.getCurrentAnim(), group);
        EXPECT_EQ(loaded.getCurrentFrame(), player.getCurrentFrame());
        EXPECT_EQ(saveText(loaded), saved);
    }

    TEST(AnimationPlayerSave, loadingWithoutARendererKeepsNoGroup)
    {
        std::string saved;
        {
            TestDoubles::ScopedFakeRenderer fake;
            AnimationPlayer player;
            // Saved inside the fake renderer's scope; the load below runs after it is gone.
            player.playAnimation(KzRender::Renderer::get()->loadImage("items/fbttle.cel"), 2, Type::Looped, 0);
            saved = saveText(player);
        }
        AnimationPlayer loaded = loadText(saved);
        // With no renderer no group can be had, so it stays null, while the other fields such as
        // the speed still load.
        EXPECT_EQ(loaded.getCurrentAnim(), nullptr);
        EXPECT_EQ(loaded.getTicksPerFrame(), 2);
    }

    struct BadRecord
    {
        const char* name;
        std::string body;
    };

    void PrintTo(const BadRecord& c, std::ostream* os)
    {
        *os << c.name;
    }

    // Builds a record body after the U32 3 line: the group part, then the remaining fields,
    // without category lines.
    std::string record(const std::string& groupAndSpeed, const std::string& rest)
    {
        return "U32 3\n" + groupAndSpeed + rest;
    }

    class AnimationPlayerBadRecords : public testing::TestWithParam<BadRecord>
    {
    };

    TEST_P(AnimationPlayerBadRecords, areFailedLoads)
    {
        TestDoubles::ScopedFakeRenderer fake;
        EXPECT_THROW(loadText(GetParam().body), Serial::LoadError);
    }

    // A group part with the five-byte path a.cel, and a part with no group.
    const std::string aGroup = "BOOL true\nSTRING 5\na.cel\n";
    const std::string noGroup = "BOOL false\n";

    // A valid body around the given path, with speed 1, type 0, count 0 and no frames, so only the
    // path can make it fail.
    std::string withPath(const std::string& path)
    {
        return "BOOL true\nSTRING " + std::to_string(path.size()) + "\n" + path + "\nI64 1\nU8 0\nI64 0\nU32 0\n";
    }

    // Each body breaks one rule: a zero speed with a group (the default record saves speed 0
    // without one), a negative speed or count, a count past the fixed-point range, a type above 3,
    // a FrameSequence with no frames, a frame count above the entries that follow, or a path that
    // is absolute, rooted by a backslash, drive-lettered, climbs with "..", holds a control
    // character or has no name before its options.
    INSTANTIATE_TEST_SUITE_P(
        Load, AnimationPlayerBadRecords,
        testing::Values(BadRecord{"zeroTicksPerFrameWithAGroup", record(aGroup, "I64 0\nU8 0\nI64 0\nU32 0\n")},
                        BadRecord{"negativeTicksPerFrame", record(noGroup, "I64 -1\nU8 0\nI64 0\nU32 0\n")},
                        BadRecord{"negativeTickCount", record(aGroup, "I64 1\nU8 0\nI64 -1\nU32 0\n")},
                        BadRecord{"tickCountBeyondTheFixedPointRange",
                                  record(aGroup, "I64 1\nU8 0\nI64 9223372037\nU32 0\n")},
                        BadRecord{"typeAbove3", record(aGroup, "I64 1\nU8 4\nI64 0\nU32 0\n")},
                        BadRecord{"frameSequenceWithoutFrames", record(aGroup, "I64 1\nU8 3\nI64 0\nU32 0\n")},
                        BadRecord{"frameCountBeyondTheRecords", record(aGroup, "I64 1\nU8 3\nI64 0\nU32 2\nI32 1\n")},
                        BadRecord{"forgedFrameCount", record(aGroup, "I64 1\nU8 3\nI64 0\nU32 4000000000\n")},
                        BadRecord{"absolutePath", "U32 3\n" + withPath("/etc/passwd")},
                        BadRecord{"backslashRootedPath", "U32 3\n" + withPath("\\data\\x.cel")},
                        BadRecord{"driveLetter", "U32 3\n" + withPath("C:x.cel")},
                        BadRecord{"parentDirectory", "U32 3\n" + withPath("data/../../x.cel")},
                        BadRecord{"parentDirectoryWithBackslashes", "U32 3\n" + withPath("..\\x.cel")},
                        BadRecord{"controlCharacter", "U32 3\n" + withPath("data/x\n.cel")},
                        BadRecord{"onlyOptions", "U32 3\n" + withPath("&trans=0,255,0")}),
        [](const testing::TestParamInfo<BadRecord>& info) { return info.param.name; });

    TEST(AnimationPlayerSave, theDefaultSpriteSavesAsTheEmptyPathAndComesBackWithItsTicks)
    {
        // Runs once with the fake renderer and once without, showing the default sprite needs
        // none.
        for (bool withRenderer : {true, false})
        {
            std::optional<TestDoubles::ScopedFakeRenderer> fake;
            if (withRenderer)
                fake.emplace();
            AnimationPlayer player;
            // The default sprite saves as an empty path, so the STRING line has length 0 and the
            // path line is empty.
            player.playAnimation(KzRender::getDefaultSprite(), 3, Type::Once, 0);
            advance(player, 2);

            std::string saved = saveText(player);
            EXPECT_EQ(saved, "U32 3\n"
                             "CATEGORY AnimationPlayer\n"
                             "  BOOL true\n"
                             "  STRING 0\n"
                             "\n"
                             "  I64 3\n"
                             "  U8 1\n"
                             "  I64 2\n"
                             "  U32 0\n"
                             "CATEGORY_END AnimationPlayer\n")
                << "renderer: " << withRenderer;

            AnimationPlayer loaded = loadText(saved);
            // The empty path loads back as the default sprite directly, without a renderer
            // request.
            EXPECT_EQ(loaded.getCurrentAnim(), KzRender::getDefaultSprite());
            EXPECT_EQ(loaded.getTicksSinceAnimStarted(), 2);
            EXPECT_EQ(saveText(loaded), saved);
            if (fake)
            {
                EXPECT_TRUE(fake->services.requests.empty()) << "the empty path is never requested";
            }
        }
    }

    TEST(AnimationPlayerSave, tickCountsBeyond32BitsPickTheirFrameIn64Bits)
    {
        struct Case
        {
            Type type;
            int64_t ticks;
            std::optional<int32_t> frame;
        };
        const std::string path = "monsters/zombie/zombiew.cl2";
        TestDoubles::ScopedFakeRenderer fake;
        fake.services.setAnimLength(path, 2);
        // With 2 frames at 1 tick per frame: 2147483649 is odd so Looped shows 1, 4294967296 is
        // even so it shows 0, Once at 2147483649 is far past frame 1 and has ended, and
        // FreezeAtEnd at 4294967297 holds frame 1; these counts pass the 32-bit range, so the
        // frame rule must see them whole.
        for (const Case& c : {Case{Type::Looped, 2147483649, 1}, Case{Type::Looped, 4294967296, 0},
                              Case{Type::Once, 2147483649, std::nullopt}, Case{Type::FreezeAtEnd, 4294967297, 1}})
        {
            AnimationPlayer loaded =
                loadText("U32 3\nBOOL true\nSTRING " + std::to_string(path.size()) + "\n" + path + "\nI64 1\nU8 " +
                         std::to_string(int(c.type)) + "\nI64 " + std::to_string(c.ticks) + "\nU32 0\n");
            auto [group, frame] = loaded.getCurrentFrame();
            SCOPED_TRACE(testing::Message() << "type " << int(c.type) << ", ticks " << c.ticks);
            if (c.frame)
            {
                EXPECT_NE(group, nullptr);
                EXPECT_EQ(frame, *c.frame);
            }
            else
            {
                EXPECT_EQ(group, nullptr) << "a Once animation past its end has ended";
            }
        }
    }

    TEST(AnimationPlayerSave, aRefusedPathNeverReachesTheSpriteRegistry)
    {
        TestDoubles::ScopedFakeRenderer fake;
        // The path is refused before any sprite is requested, so the fake records no request.
        EXPECT_THROW(loadText("U32 3\n" + withPath("/etc/passwd")), Serial::LoadError);
        EXPECT_TRUE(fake.services.requests.empty());
    }

    TEST(AnimationPlayerSave, requestsWithOptionsAndDotsInNamesAreAccepted)
    {
        TestDoubles::ScopedFakeRenderer fake;
        // Options after '&' and a ".." inside a name, rather than as a path part of its own, are
        // accepted and passed to the renderer as written.
        for (std::string path : {"ui_art/focus42.pcx&trans=0,255,0&vanim=42", "data/inv/objcurs.cel", "a..b/c.cel"})
        {
            AnimationPlayer loaded = loadText("U32 3\n" + withPath(path));
            ASSERT_NE(loaded.getCurrentAnim(), nullptr) << path;
            EXPECT_EQ(fake.services.requests.back(), path);
        }
    }

    TEST(AnimationPlayerSave, savedRequestsKeepOnlyTheOptionsTheGameWrites)
    {
        // Only the options marked accepted here reach the renderer; a request with any other
        // option, or a bare trailing '&', is not a load error, unlike a path with no name: the
        // load succeeds with the default sprite and writes one line to standard error.
        const struct
        {
            std::string request;
            bool accepted;
        } cases[] = {
            {"ui_art/focus42.pcx&trans=0,255,0&vanim=42", true},
            {"data/three.cel&convertToSingleTexture", true},
            {"data/one.pcx&trans", true},
            {"data/one.pcx&generateTiledTexture=4096x4096", false},
            {"data/one.pcx&trans=0,0,0&resize=64x64", false},
            {"data/one.pcx&tileSize=8x8", false},
            {"data/one.pcx&vanim=5&unknown", false},
            {"data/one.pcx&", false},
        };
        for (const auto& c : cases)
        {
            TestDoubles::ScopedFakeRenderer fake;
            // Standard error is captured around the load so the warning lines can be counted.
            testing::internal::CaptureStderr();
            AnimationPlayer loaded = loadText("U32 3\n" + withPath(c.request));
            const std::string err = testing::internal::GetCapturedStderr();
            if (c.accepted)
            {
                EXPECT_EQ(fake.services.requests, std::vector<std::string>{c.request});
                EXPECT_NE(loaded.getCurrentAnim(), KzRender::getDefaultSprite()) << c.request;
                EXPECT_EQ(err, "") << c.request;
            }
            else
            {
                EXPECT_TRUE(fake.services.requests.empty()) << c.request;
                EXPECT_EQ(loaded.getCurrentAnim(), KzRender::getDefaultSprite()) << c.request;
                // Exactly one line is printed for each refused request, naming it as refused.
                EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.request << ": " << err;
                EXPECT_NE(err.find("Refusing saved sprite request"), std::string::npos) << err;
            }
        }
    }
}
