/*
 * Drives AudioManager through real SDL_mixer playback of WAV files written to a scratch directory.
 * The tests cover the sound cache (what is read again, which entry is evicted, the messages it
 * prints on stderr), channel use, the playing flag, music switching, and running with no device or
 * after SDL has quit. By the tests' own comments, the two constructor arguments are channels and
 * cached sounds. channelsSounding counts busy channels through the audio layer, and each test's
 * TearDown quits SDL so that the next test opens its own device.
 */
#include <apps/ombrevel/kzaudio/audiomanager.h>

#include <components/audio/audio.h>

#include <tests/fixtures/tempdir.h>
#include <tests/fixtures/waituntil.h>
#include <tests/fixtures/wavbuilder.h>

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using testing::internal::CaptureStderr;
    using testing::internal::GetCapturedStderr;

    /// Asked through the audio layer, which asks the mixer only while its
    /// device is open: a mixer that failed to open after an earlier close
    /// has no channel table left to ask.
    int channelsSounding()
    {
        int sounding = 0;
        // Mix_AllocateChannels(-1) only returns the current channel count; it does not change it.
        for (int channel = 0; channel < Mix_AllocateChannels(-1); channel++)
            sounding += Audio::channelPlaying(channel) ? 1 : 0;
        return sounding;
    }

    /// Sound files on disk: `long` ones sound for ten seconds, longer than
    /// any test, `short` ones for 20 ms.
    class AudioManagerTest : public testing::Test
    {
    public:
        // Both helpers write a WAV file into the fixture's directory and return its path; writing
        // the same name again replaces the file.
        std::string longSound(const std::string& name) { return mDir.write(name, Fixtures::wavFile(10000, 440)); }
        std::string shortSound(const std::string& name) { return mDir.write(name, Fixtures::wavFile(20, 660)); }

    protected:
        // Shuts SDL down after every test, so no device or mixer state carries over to the next
        // one.
        void TearDown() override { SDL_Quit(); }

        Fixtures::TempDir mDir;
    };

    TEST_F(AudioManagerTest, aPathPlayedAgainIsNotReadAgainAndSoundsOnAnotherChannel)
    {
        KzAudio::AudioManager audio(2, 3);
        std::string path = longSound("a.wav");

        audio.playSound(path);
        EXPECT_EQ(channelsSounding(), 1);
        // With the file deleted, the second play can only succeed from the cache. No "not found"
        // message and a second busy channel prove it was not read again.
        std::remove(path.c_str());
        CaptureStderr();
        audio.playSound(path);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_EQ(channelsSounding(), 2);
    }

    // Each case fills a cache of three with a, b and c, then playing the new d forces one
    // eviction; the expected message names the file evicted. Case one: all are silent, so a, the
    // least recent, goes. Case two: a still sounds, so b goes. Case three: a was played again and
    // moved to the most recent end, so b goes. Case four: with two channels, a never got one, so
    // it is the only silent entry and goes although newest.
    TEST_F(AudioManagerTest, aFullCacheDropsTheLeastRecentlyPlayedSoundThatIsSilent)
    {
        struct Case
        {
            const char* name;
            /// Plays a, b and c, on a manager of 2 channels and 3 sounds.
            std::function<void(AudioManagerTest&, KzAudio::AudioManager&)> play;
            const char* evicted;
        };
        const Case cases[] = {
            {"all silent",
             [](AudioManagerTest& t, KzAudio::AudioManager& audio)
             {
                 for (const char* name : {"a.wav", "b.wav", "c.wav"})
                 {
                     audio.playSound(t.shortSound(name));
                     audio.stopSound();
                 }
             },
             "a.wav"},
            {"the oldest still sounding",
             [](AudioManagerTest& t, KzAudio::AudioManager& audio)
             {
                 audio.playSound(t.longSound("a.wav"));
                 for (const char* name : {"b.wav", "c.wav"})
                 {
                     audio.playSound(t.shortSound(name));
                     // Waits for each short sound to end, so only a's channel is busy and b and c
                     // are silent when d arrives.
                     ASSERT_TRUE(Fixtures::waitUntil([] { return channelsSounding() == 1; }));
                 }
             },
             "b.wav"},
            {"the oldest played again",
             [](AudioManagerTest& t, KzAudio::AudioManager& audio)
             {
                 for (const char* name : {"a.wav", "b.wav", "c.wav", "a.wav"})
                 {
                     audio.playSound(t.shortSound(name));
                     audio.stopSound();
                 }
             },
             "b.wav"},
            {"the newest, never heard for want of a free channel, while the others sound",
             [](AudioManagerTest& t, KzAudio::AudioManager& audio)
             {
                 audio.playSound(t.longSound("b.wav"));
                 audio.playSound(t.longSound("c.wav"));
                 audio.playSound(t.longSound("a.wav"));
             },
             "a.wav"},
        };
        for (const Case& c : cases)
        {
            // A fresh manager per case; the files persist in the fixture's directory and are
            // simply rewritten.
            KzAudio::AudioManager audio(2, 3);
            c.play(*this, audio);
            std::string d = shortSound("d.wav");

            CaptureStderr();
            audio.playSound(d);
            EXPECT_EQ(GetCapturedStderr(), "EVICTING " + mDir.file(c.evicted) + "\n") << c.name;
        }
    }

    TEST_F(AudioManagerTest, anEvictedSoundIsReadAgainWhenNextPlayed)
    {
        // One channel, two cache slots. Playing c evicts a. Then, with a deleted, playing a evicts
        // b and finds no file, which gives three lines in that order.
        KzAudio::AudioManager audio(1, 2);
        std::string a = shortSound("a.wav");
        std::string b = shortSound("b.wav");
        std::string c = shortSound("c.wav");
        audio.playSound(a);
        audio.playSound(b);
        audio.stopSound();
        CaptureStderr();
        audio.playSound(c);
        audio.stopSound();
        std::remove(a.c_str());
        audio.playSound(a);

        // Gone from the disk by then: read again, it is missing.
        EXPECT_EQ(GetCapturedStderr(), "EVICTING " + a + "\nEVICTING " + b + "\nFile " + a + " not found\n");
        // A failed read leaves every channel free.
        EXPECT_EQ(channelsSounding(), 0);
    }

    TEST_F(AudioManagerTest, aMissingFileSoundsNothingAndIsNotLookedForAgain)
    {
        KzAudio::AudioManager audio(2, 3);
        std::string path = mDir.file("missing.wav");

        CaptureStderr();
        audio.playSound(path);
        EXPECT_EQ(GetCapturedStderr(), "File " + path + " not found\n");
        EXPECT_EQ(channelsSounding(), 0);

        // The failed path is remembered: the second request prints nothing and still sounds
        // nothing.
        CaptureStderr();
        audio.playSound(path);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_EQ(channelsSounding(), 0);
    }

    TEST_F(AudioManagerTest, aSoundCountsAsPlayingFromItsRequestUntilTheNextStop)
    {
        KzAudio::AudioManager audio(2, 3);
        EXPECT_FALSE(audio.isPlayingSound());

        audio.playSound(shortSound("a.wav"));
        EXPECT_TRUE(audio.isPlayingSound());
        ASSERT_TRUE(Fixtures::waitUntil([] { return channelsSounding() == 0; }));
        // Still true after the channel went quiet; the flag follows requests, not channels, and
        // only stopSound clears it.
        EXPECT_TRUE(audio.isPlayingSound());

        audio.stopSound();
        EXPECT_FALSE(audio.isPlayingSound());
        // A request that sounds nothing counts too.
        audio.playSound(mDir.file("missing.wav"));
        EXPECT_TRUE(audio.isPlayingSound());
    }

    TEST_F(AudioManagerTest, stoppingSoundsSilencesEveryEffectButNotTheMusic)
    {
        KzAudio::AudioManager audio(2, 3);
        // Music does not occupy an effect channel, so the two sounds fill both channels;
        // Mix_PlayingMusic checks the track separately.
        audio.playMusic(longSound("music.wav"));
        audio.playSound(longSound("a.wav"));
        audio.playSound(longSound("b.wav"));
        ASSERT_EQ(channelsSounding(), 2);

        audio.stopSound();
        EXPECT_EQ(channelsSounding(), 0);
        EXPECT_EQ(Mix_PlayingMusic(), 1);
    }

    TEST_F(AudioManagerTest, newMusicStopsTheOldTrackEvenWhenItCannotBePlayed)
    {
        KzAudio::AudioManager audio(2, 3);
        std::string first = longSound("first.wav");
        audio.playMusic(first);
        EXPECT_EQ(Mix_PlayingMusic(), 1);
        audio.playMusic(longSound("second.wav"));
        EXPECT_EQ(Mix_PlayingMusic(), 1);

        std::string missing = mDir.file("missing.wav");
        CaptureStderr();
        // The failed load still stops the previous track; replaying the first path afterwards
        // shows nothing was left broken.
        audio.playMusic(missing);
        EXPECT_EQ(GetCapturedStderr(), "File " + missing + " not found\n");
        EXPECT_EQ(Mix_PlayingMusic(), 0);

        audio.playMusic(first);
        EXPECT_EQ(Mix_PlayingMusic(), 1);
    }

    TEST_F(AudioManagerTest, withoutASoundDeviceTheGameGoesOnSilently)
    {
        // The unknown driver makes the mixer fail to open during construction; the driver is reset
        // to dummy only after the manager exists.
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        CaptureStderr();
        {
            KzAudio::AudioManager audio(2, 3);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            // Five plays into three slots: d evicts a, then a (read again) evicts b, which gives
            // the two EVICTING lines checked below, even with no device.
            for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "a.wav"})
                audio.playSound(shortSound(name));
            audio.playMusic(longSound("music.wav"));
            EXPECT_TRUE(audio.isPlayingSound());
            audio.stopSound();
            EXPECT_FALSE(audio.isPlayingSound());
            EXPECT_EQ(channelsSounding(), 0);
            EXPECT_EQ(Mix_PlayingMusic(), 0);
        }
        std::string errors = GetCapturedStderr();
        // One line about the device, and the cache making room as ever.
        EXPECT_EQ(errors.rfind("SDL_mixer could not initialize! SDL_mixer Error: ", 0), 0u) << errors;
        EXPECT_EQ(errors.substr(errors.find('\n') + 1),
                  "EVICTING " + mDir.file("a.wav") + "\nEVICTING " + mDir.file("b.wav") + "\n")
            << errors;
    }

    TEST_F(AudioManagerTest, theManagerMayOutliveSdlItself)
    {
        // The game shuts SDL down with its window before the sound goes.
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
        auto audio = std::make_unique<KzAudio::AudioManager>(2, 3);
        audio->playMusic(longSound("music.wav"));
        audio->playSound(longSound("a.wav"));
        // SDL quits while music and a sound are still held; the test passes if the destructor then
        // completes.
        SDL_Quit();
        audio.reset();
        SUCCEED();
    }

    TEST_F(AudioManagerTest, aCacheNoLargerThanTheChannelsStopsTheProgramWhenEverySoundIsAudible)
    {
        // The threadsafe style runs the death statement in a freshly started process. With cache
        // size equal to channels, a and b fill both slots and both sound, so c finds nothing to
        // evict and the assertion aborts.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_DEATH(
            {
                KzAudio::AudioManager audio(2, 2);
                audio.playSound(longSound("a.wav"));
                audio.playSound(longSound("b.wav"));
                audio.playSound(longSound("c.wav"));
            },
            "ASSERTION FAILED: \\(it != mUsedList.rend\\(\\) && \"no evictable sounds found, this should never "
            "happen\"\\)");
    }
}
