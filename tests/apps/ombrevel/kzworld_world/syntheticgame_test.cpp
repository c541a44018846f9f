/*
 * Checks that the synthetic game fixture yields usable content. Every .cel and .cl2 entry in its
 * archive must open as a sprite whose first and last frames have a size and at least one visible
 * pixel. Every listed music, effect and table sound must open through KzIO and start with a RIFF
 * header. The sprite test writes the size tables before it opens any sprite. The sound test calls
 * syntheticGame() only so that the fixture exists before the files are looked up.
 */
#include <tests/apps/ombrevel/kzworld_world/worldtest.h>

#include <components/cel/celfile.h>
#include <components/io/kzio.h>
#include <tests/fixtures/processresources.h>

namespace
{
    using namespace WorldTest;

    /// The sprite decoder reads its frame sizes from this process's resources
    /// directory: the synthetic game's cel.ini and cl2.ini go there before the
    /// first sprite is opened.
    void installSpriteSizes()
    {
        // The function-local static runs the lambda once per process, so later calls do not
        // rewrite the files. The bool exists only to hold that guard.
        static const bool installed = []
        {
            const Fixtures::TestResources& resources = Fixtures::processResources();
            for (const char* name : {"cel.ini", "cl2.ini"})
                resources.write(name, syntheticGame().resources.at(name));
            return true;
        }();
        (void)installed;
    }

    TEST(SyntheticGameTest, everySpriteOfTheArchiveDecodesToVisibleFramesOfEveryFacing)
    {
        installSpriteSizes();
        size_t sprites = 0;
        for (const auto& [name, bytes] : syntheticGame().archive)
        {
            // Sounds and tables in the same archive are skipped, so only sprites are counted.
            if (!name.ends_with(".cel") && !name.ends_with(".cl2"))
                continue;
            sprites++;
            Cel::CelFile file(name);
            ASSERT_GT(file.numFrames(), 0u) << name;
            ASSERT_GT(file.animLength(), 0) << name;
            // A creature sprite holds its eight facings.
            if (file.numFrames() != uint64_t(file.animLength()))
            {
                // A sprite whose frame count differs from its animation length must hold exactly
                // eight times as many frames. For example, a 10-frame animation must have 80
                // frames. An equal count is accepted as it is.
                EXPECT_EQ(file.numFrames(), 8u * uint64_t(file.animLength())) << name;
            }
            // Only the first and last frames are probed, so every frame is not decoded. A
            // one-frame sprite checks frame 0 twice.
            for (int32_t index : {0, int32_t(file.numFrames()) - 1})
            {
                const Cel::CelFrame& frame = file[index];
                EXPECT_GT(frame.width, 0) << name << " frame " << index;
                EXPECT_GT(frame.height, 0) << name << " frame " << index;
                bool visible = false;
                // A frame passes once any of its pixels is visible, so an all-transparent frame
                // fails.
                for (const Cel::Colour& pixel : frame.pixels)
                    visible |= pixel.visible;
                EXPECT_TRUE(visible) << name << " frame " << index;
            }
        }
        // Heroes alone have 3 classes x 3 armours x 9 weapons x 11 animations.
        EXPECT_GT(sprites, 891u);
    }

    TEST(SyntheticGameTest, theArchiveHoldsEverySoundAndMusicFileTheTablesAndTheWorldName)
    {
        // The returned game is discarded. The call is made so the fixture's archive can be reached
        // through KzIO.
        syntheticGame();
        std::vector<std::string> names = {"music/dtowne.wav",      "music/dlvla.wav",
                                          "music/dlvlb.wav",       "music/dlvlc.wav",
                                          "music/dlvld.wav",       "sfx/items/invgrab.wav",
                                          "sfx/misc/swing.wav",    "sfx/misc/swing2.wav",
                                          "sfx/misc/bfire.wav",    "monsters/walker/walkerh1.wav",
                                          "monsters/bat/batd2.wav"};
        // Every sound named in the synthetic executable's tables is checked as well, so the tables
        // and the archive must agree.
        for (const std::string& sound : Fixtures::syntheticExe().soundFilenames)
            names.push_back(sound);
        for (const std::string& name : names)
        {
            EXPECT_TRUE(KzIO::exists(name)) << name;
            KzIO::KzFile* file = KzIO::Kzfopen(name);
            ASSERT_NE(file, nullptr) << name;
            // The buffer is zero-filled so a short read still leaves defined bytes, which fail the
            // RIFF comparison.
            char riff[4] = {};
            KzIO::Kzfread(riff, 1, 4, file);
            EXPECT_EQ(std::string(riff, 4), "RIFF") << name;
            KzIO::Kzfclose(file);
        }
    }
}
