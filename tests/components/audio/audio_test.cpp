#include <components/audio/audio.h>

#include <components/io/kzio.h>

#include <tests/fixtures/mpqbuilder.h>
#include <tests/fixtures/tempdir.h>
#include <tests/fixtures/waituntil.h>
#include <tests/fixtures/wavbuilder.h>

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{
    using testing::internal::CaptureStderr;
    using testing::internal::GetCapturedStderr;

    /// The mixer's output as 16-bit stereo samples at 44100 Hz, written to a
    /// file by SDL's disk driver in real time while the object lives.
    class DiskOutput
    {
    public:
        explicit DiskOutput(const Fixtures::TempDir& dir) : mPath(dir.file("output.raw"))
        {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", mPath.c_str(), 1);
        }
        ~DiskOutput()
        {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            unsetenv("SDL_DISKAUDIOFILE");
        }
        DiskOutput(const DiskOutput&) = delete;
        DiskOutput& operator=(const DiskOutput&) = delete;

        /// Bytes written so far.
        uintmax_t size() const
        {
            std::error_code error;
            uintmax_t size = std::filesystem::file_size(mPath, error);
            return error ? 0 : size;
        }

        /// Whether `milliseconds` of output beyond the first `written` bytes
        /// came within a few seconds. The driver writes silence from the
        /// moment it opens, so on a busy machine much of the file can precede
        /// what a test plays.
        bool waitFor(size_t milliseconds, uintmax_t written = 0) const
        {
            return Fixtures::waitUntil([&] { return size() >= written + milliseconds * 44100 / 1000 * 4; });
        }

        /// Left channel only; read once the mixer is closed.
        std::vector<int16_t> leftChannel() const
        {
            std::string bytes = Fixtures::readFile(mPath);
            std::vector<int16_t> samples;
            for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
                samples.push_back(
                    static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
            return samples;
        }

    private:
        std::string mPath;
    };

    /// How often the sign flips over `samples` samples from the first sound,
    /// or -1 when they are fewer or louder than a square tone of amplitude
    /// 4000 (with the resampler's ringing at its edges) can be.
    int signChangesAfterOnset(const std::vector<int16_t>& output, size_t samples)
    {
        size_t start = 0;
        while (start < output.size() && output[start] == 0)
            start++;
        if (output.size() - start < samples)
            return -1;
        int changes = 0;
        for (size_t i = start + 1; i < start + samples; i++)
        {
            if (std::abs(output[i]) > 5000)
                return -1;
            if ((output[i] < 0) != (output[i - 1] < 0))
                changes++;
        }
        return changes;
    }

    /// A scratch directory; each test opens the mixer itself.
    class AudioTest : public testing::Test
    {
    protected:
        void TearDown() override
        {
            KzIO::quit();
            // The mixer opens SDL's audio part itself and leaves it open; a test
            // that picks another driver needs it started afresh.
            SDL_Quit();
        }

        void openArchive(const Fixtures::MpqBuilder& builder)
        {
            std::string archive = mDir.file("data.mpq");
            builder.write(archive);
            ASSERT_TRUE(KzIO::init(archive, ""));
        }

        Fixtures::TempDir mDir;
    };

    TEST_F(AudioTest, soundsFromTheArchiveAndFromDiskPlayOnceOnAFreeChannel)
    {
        openArchive(Fixtures::MpqBuilder()
                        .add("sfx\\misc\\stored.wav", Fixtures::wavFile(40, 440))
                        .add("sfx\\misc\\packed.wav", Fixtures::wavFile(40, 440), true));
        std::string disk = mDir.write("sfx/disk.wav", Fixtures::wavFile(40, 440));
        Audio::init(4);

        for (std::string path : {"sfx/misc/stored.wav", "SFX/MISC/PACKED.WAV", disk.c_str()})
        {
            Audio::Sound sound = Audio::loadSound(path);
            ASSERT_TRUE(sound) << path;
            int channel = Audio::playSound(sound);
            ASSERT_GE(channel, 0) << path;
            EXPECT_LT(channel, 4) << path;
            EXPECT_TRUE(Audio::channelPlaying(channel)) << path;
            // Played once: the channel falls silent at the end of the tone.
            EXPECT_TRUE(Fixtures::waitUntil([&] { return !Audio::channelPlaying(channel); })) << path;
        }
        Audio::quit();
    }

    TEST_F(AudioTest, aSoundPlaysOnTheNextFreeChannelAndNotAtAllWhenNoneIsFree)
    {
        std::string path = mDir.write("long.wav", Fixtures::wavFile(10000, 440));
        Audio::init(2);
        Audio::Sound sound = Audio::loadSound(path);
        ASSERT_TRUE(sound);

        int first = Audio::playSound(sound);
        int second = Audio::playSound(sound);
        EXPECT_GE(first, 0);
        EXPECT_GE(second, 0);
        EXPECT_NE(first, second);
        EXPECT_EQ(Audio::playSound(sound), -1);
        EXPECT_FALSE(Audio::channelPlaying(2));
        EXPECT_FALSE(Audio::channelPlaying(-1));

        Audio::stopSound();
        EXPECT_FALSE(Audio::channelPlaying(first));
        EXPECT_FALSE(Audio::channelPlaying(second));
        EXPECT_GE(Audio::playSound(sound), 0);
        Audio::freeSound(std::move(sound));
        EXPECT_EQ(Mix_Playing(-1), 0);
        Audio::quit();
    }

    TEST_F(AudioTest, stoppingSoundsLeavesTheMusicPlaying)
    {
        std::string effect = mDir.write("effect.wav", Fixtures::wavFile(10000, 440));
        std::string track = mDir.write("track.wav", Fixtures::wavFile(10000, 220));
        Audio::init(2);
        Audio::Sound sound = Audio::loadSound(effect);
        Audio::Music music = Audio::loadMusic(track);
        ASSERT_TRUE(sound);
        ASSERT_TRUE(music);

        Audio::playMusic(music);
        int channel = Audio::playSound(sound);
        ASSERT_GE(channel, 0);
        Audio::stopSound();
        EXPECT_FALSE(Audio::channelPlaying(channel));
        EXPECT_EQ(Mix_PlayingMusic(), 1);

        Audio::freeMusic(std::move(music));
        EXPECT_EQ(Mix_PlayingMusic(), 0);
        Audio::quit();
    }

    TEST_F(AudioTest, filesThatAreMissingOrNotSoundGiveHandlesThatPlayNothing)
    {
        std::string wav = Fixtures::wavFile(40, 440);
        struct
        {
            const char* name;
            std::string contents;
            bool exists;
        } cases[] = {
            {"missing.wav", "", false},
            {"empty.wav", "", true},
            {"text.wav", "This is not a sound file.\n", true},
            {"header-only.wav", wav.substr(0, 12), true},
            {"no-data-chunk.wav", wav.substr(0, 36), true},
        };
        Audio::init(2);
        for (const auto& c : cases)
        {
            std::string path = mDir.file(c.name);
            if (c.exists)
                Fixtures::writeFile(path, c.contents);

            CaptureStderr();
            Audio::Sound sound = Audio::loadSound(path);
            Audio::Music music = Audio::loadMusic(path);
            std::string errors = GetCapturedStderr();

            EXPECT_FALSE(sound) << c.name;
            EXPECT_FALSE(music) << c.name;
            EXPECT_EQ(Audio::playSound(sound), -1) << c.name;
            Audio::playMusic(music);
            EXPECT_EQ(Mix_PlayingMusic(), 0) << c.name;
            EXPECT_EQ(Mix_Playing(-1), 0) << c.name;
            // Only the file layer speaks, about a file that is not there.
            std::string notFound = "File " + path + " not found\n";
            EXPECT_EQ(errors, c.exists ? "" : notFound + notFound) << c.name;
        }
        Audio::quit();
    }

    TEST_F(AudioTest, aFileTooLargeForTheMixerIsRefusedWithoutBeingRead)
    {
        // Sparse: no disk space, and reading it would take 2 GiB of memory.
        std::string path = mDir.file("huge.wav");
        Fixtures::writeFile(path, Fixtures::wavFile(40, 440));
        std::filesystem::resize_file(path, uintmax_t(1) << 31);
        Audio::init(2);

        CaptureStderr();
        EXPECT_FALSE(Audio::loadSound(path));
        EXPECT_FALSE(Audio::loadMusic(path));
        std::string message = "Cannot play " + path + ": 2147483648 bytes is too large\n";
        EXPECT_EQ(GetCapturedStderr(), message + message);
        Audio::quit();
    }

    TEST_F(AudioTest, musicFromTheArchiveKeepsPlayingFromItsOwnCopyOnceTheArchiveIsClosed)
    {
        // 441 Hz at 22050 samples per second: the sign flips every 25 samples,
        // every 50 once the mixer has made them 44100 per second.
        const std::string track = Fixtures::wavFile(3000, 441);
        openArchive(Fixtures::MpqBuilder().add("music\\dtowne.wav", track, true));
        std::vector<int16_t> output;
        {
            DiskOutput disk(mDir);
            Audio::init(2);
            Audio::Music music = Audio::loadMusic("music/dtowne.wav");
            KzIO::quit();
            ASSERT_TRUE(music);
            // Memory freed since would most likely be taken by these, and be
            // heard as a constant tone.
            std::vector<std::string> scribbles(4, std::string(track.size(), '\x40'));
            uintmax_t beforePlaying = disk.size();
            Audio::playMusic(music);
            EXPECT_TRUE(disk.waitFor(500, beforePlaying));
            EXPECT_EQ(Mix_PlayingMusic(), 1);
            Audio::freeMusic(std::move(music));
            Audio::quit();
            output = disk.leftChannel();
        }

        // A quarter of a second of the tone, as read from the file.
        int changes = signChangesAfterOnset(output, 11025);
        EXPECT_GE(changes, 219);
        EXPECT_LE(changes, 222);
    }

    TEST_F(AudioTest, withoutADeviceTheMixerSaysSoOnceAndEverythingElsePlaysNothingQuietly)
    {
        std::string path = mDir.write("tone.wav", Fixtures::wavFile(40, 440));
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);

        CaptureStderr();
        Audio::init(2);
        std::string initErrors = GetCapturedStderr();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        EXPECT_EQ(initErrors.rfind("SDL_mixer could not initialize! SDL_mixer Error: ", 0), 0u) << initErrors;
        EXPECT_NE(initErrors.find("no-such-driver"), std::string::npos) << initErrors;
        EXPECT_EQ(std::count(initErrors.begin(), initErrors.end(), '\n'), 1) << initErrors;

        CaptureStderr();
        Audio::Sound sound = Audio::loadSound(path);
        Audio::Music music = Audio::loadMusic(path);
        EXPECT_EQ(Audio::playSound(sound), -1);
        Audio::playMusic(music);
        Audio::stopSound();
        EXPECT_FALSE(Audio::channelPlaying(0));
        Audio::freeSound(std::move(sound));
        Audio::freeMusic(std::move(music));
        Audio::quit();
        EXPECT_EQ(GetCapturedStderr(), "");
    }
}
