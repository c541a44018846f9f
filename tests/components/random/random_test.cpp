/*
 * Checks the Mersenne Twister engine and the RngMersenneTwister built on it against the standard
 * library's std::mt19937, draw for draw and in saved state. It also checks DummyRng's fixed
 * answers. The generator saves and loads its state as one string record whose text matches
 * std::mt19937's stream format: 624 words, then an index. loadState and stateWithFirstOutputs use
 * this to put a generator into a chosen state. nextOutput recovers the raw 32-bit outputs through
 * a full-range draw, so the rules of randomInRange and squaredRand can be checked on known inputs.
 */
#include <components/random/dummyrng.h>
#include <components/random/rngmersennetwister.h>
#include <components/serial/textstream.h>

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <sstream>

namespace
{
    using Random::RngMersenneTwister;

    // The standard library's engine is the reference the draws are checked
    // against; the product never uses it.
    std::string referenceState(const std::mt19937& engine)
    {
        std::ostringstream out;
        out << engine;
        return out.str();
    }

    std::string savedText(const Random::Rng& rng)
    {
        Serial::TextWriteStream stream;
        Serial::Saver saver(stream);
        rng.save(saver);
        auto [data, size] = stream.getData();
        return std::string(reinterpret_cast<const char*>(data), size);
    }

    std::string stateRecord(const std::string& state)
    {
        // The record text a save produces and a load expects: a U32, then the state as a STRING of
        // the given length.
        return "U32 3\nSTRING " + std::to_string(state.size()) + "\n" + state + "\n";
    }

    void loadState(Random::Rng& rng, const std::string& state)
    {
        Serial::TextReadStream in(stateRecord(state));
        Serial::Loader loader(in);
        rng.load(loader);
    }

    // Each draw of randomInRange over the full int32 range exposes the raw output.
    uint32_t nextOutput(RngMersenneTwister& rng)
    {
        // Over INT_MIN..INT_MAX the range is 2^32, so the draw is INT_MIN plus the output. Adding
        // 2^31 back in 64 bits gives the output, such as 3499211612 first from seed 5489.
        return uint32_t(int64_t(rng.randomInRange(INT_MIN, INT_MAX)) + 2147483648);
    }

    // Inverse of the MT19937 tempering, to build states whose next output is chosen.
    uint32_t untemper(uint32_t y)
    {
        // These two steps are each undone by repeating them, because the bits they read are not
        // among the bits they change.
        y ^= y >> 18;
        y ^= (y << 15) & 0xefc60000u;
        uint32_t x = y;
        // The 7-bit step reads bits it also changes, so it is undone by repeated substitution.
        // Each pass settles 7 more low bits, and 5 passes cover all 32.
        for (int i = 0; i < 5; i++)
            x = y ^ ((x << 7) & 0x9d2c5680u);
        y = x;
        x = y;
        // The 11-bit right shift is undone the same way: each pass settles 11 more high bits, and
        // 3 passes cover 32.
        for (int i = 0; i < 3; i++)
            x = y ^ (x >> 11);
        return x;
    }

    std::string stateWithFirstOutputs(std::initializer_list<uint32_t> outputs)
    {
        std::string text;
        size_t i = 0;
        for (uint32_t output : outputs)
        {
            text += std::to_string(untemper(output)) + " ";
            i++;
        }
        // The other words are zero and the index is 0. Draws then come straight from the leading
        // words without regenerating, and untemper set those words so they temper back to the
        // given outputs.
        for (; i < 624; i++)
            text += "0 ";
        return text + "0";
    }

    TEST(MersenneTwister, yieldsThePublishedReferenceSequence)
    {
        Random::mersenne_twister_engine engine(5489);
        // These three outputs are reused below to count how many outputs other calls consume.
        EXPECT_EQ(engine(), 3499211612u);
        EXPECT_EQ(engine(), 581869302u);
        EXPECT_EQ(engine(), 3890346734u);
    }

    TEST(MersenneTwister, matchesTheReferenceEngineAcrossSeveralBlocks)
    {
        for (uint32_t seed : {0u, 1u, 5489u, 123456789u, 4294967295u})
        {
            Random::mersenne_twister_engine engine(seed);
            std::mt19937 reference(seed);
            // 624 * 3 + 5 draws pass three full regenerations of the 624-word state and go into a
            // fourth block.
            for (int i = 0; i < 624 * 3 + 5; i++)
                ASSERT_EQ(engine(), reference()) << "seed " << seed << ", draw " << i;
        }
    }

    TEST(RngMersenneTwister, drawsTheDocumentedValuesFromSeed5489)
    {
        RngMersenneTwister rng(5489);
        // 3499211612 % 6 = 2 gives 1 + 2 = 3. 581869302 % 6 = 0 gives 1. 3890346734 % 100 = 34
        // gives 34.
        EXPECT_EQ(rng.randomInRange(1, 6), 3);
        EXPECT_EQ(rng.randomInRange(1, 6), 1);
        EXPECT_EQ(rng.randomInRange(0, 99), 34);

        RngMersenneTwister squared(5489);
        EXPECT_EQ(squared.squaredRand(0, 100), 66);
        EXPECT_EQ(squared.squaredRand(0, 100), 1);
    }

    TEST(RngMersenneTwister, randomInRangeIsMinPlusTheOutputModuloTheRange)
    {
        const std::pair<int32_t, int32_t> ranges[] = {
            {-3, 3}, {0, 1}, {-100, -50}, {INT_MIN, INT_MAX}, {INT_MIN, 0}, {0, INT_MAX}, {1, 6},
        };
        RngMersenneTwister rng(77);
        std::mt19937 reference(77);
        for (int round = 0; round < 50; round++)
        {
            for (auto [min, max] : ranges)
            {
                // Range and modulo are done in 64 bits. So even INT_MIN..INT_MAX, whose range of
                // 2^32 overflows int32, gives min plus the output.
                int64_t range = int64_t(max) - min + 1;
                int32_t expected = int32_t(min + int64_t(reference() % uint64_t(range)));
                int32_t drawn = rng.randomInRange(min, max);
                ASSERT_EQ(drawn, expected) << min << ".." << max;
                ASSERT_GE(drawn, min);
                ASSERT_LE(drawn, max);
            }
        }
    }

    TEST(RngMersenneTwister, theFullRangeGivesTheOutputMinus2To31)
    {
        RngMersenneTwister rng(5489);
        EXPECT_EQ(rng.randomInRange(INT_MIN, INT_MAX), int32_t(int64_t(3499211612) - 2147483648));
    }

    TEST(RngMersenneTwister, anEmptyRangeDrawsOnlyForSquaredRand)
    {
        RngMersenneTwister rng(5489);
        // randomInRange(5, 5) returns without drawing, so the next output is still the first.
        // squaredRand(5, 5) still draws once, so after it the next output is the third.
        EXPECT_EQ(rng.randomInRange(5, 5), 5);
        EXPECT_EQ(nextOutput(rng), 3499211612u) << "randomInRange(5, 5) must not advance";
        EXPECT_EQ(rng.squaredRand(5, 5), 5);
        EXPECT_EQ(nextOutput(rng), 3890346734u) << "squaredRand(5, 5) advances by one output";
    }

    TEST(RngMersenneTwister, squaredRandSpansMinToMaxOnlyAtTheExtremeOutputs)
    {
        RngMersenneTwister rng(1);
        // The five chosen outputs are taken in turn by the five squaredRand calls. The lowest
        // output maps to min and the highest to max.
        loadState(rng, stateWithFirstOutputs({0, 4294967295u, 4294967294u, 4294967295u, 2147483648u}));
        EXPECT_EQ(rng.squaredRand(INT_MIN, INT_MAX), INT_MIN);
        EXPECT_EQ(rng.squaredRand(INT_MIN, INT_MAX), INT_MAX);
        // 4294967294 scales to 9999: 9999^2 / 10^8 of the span.
        EXPECT_EQ(rng.squaredRand(0, 100000000), 99980001);
        EXPECT_EQ(rng.squaredRand(-10, -5), -5);
        // The middle output gives a quarter of the span: biased toward min.
        EXPECT_EQ(rng.squaredRand(0, 100), 25);
    }

    TEST(RngMersenneTwister, aFreshGeneratorSavesItsSeedingAndIndex624)
    {
        RngMersenneTwister rng(5489);
        std::string state = referenceState(std::mt19937(5489));
        // A fresh std::mt19937 prints index 624, so its next draw regenerates the block first; the
        // saved text must be identical.
        EXPECT_EQ(state.substr(state.size() - 4), " 624");
        EXPECT_EQ(savedText(rng), stateRecord(state));
    }

    TEST(RngMersenneTwister, savedStateMatchesTheReferenceMidBlock)
    {
        RngMersenneTwister rng(42);
        std::mt19937 reference(42);
        // 1000 draws leave the index partway through the second block.
        for (int i = 0; i < 1000; i++)
        {
            nextOutput(rng);
            reference();
        }
        EXPECT_EQ(savedText(rng), stateRecord(referenceState(reference)));
    }

    TEST(RngMersenneTwister, aLoadedGeneratorContinuesWithTheSameOutputs)
    {
        // 0, 1, 623, 624 and 700 sit at the start, near it, at the last word, at the boundary and
        // inside the second block. The 1300 draws afterwards cross at least two regenerations.
        for (int drawsBefore : {0, 1, 623, 624, 700})
        {
            RngMersenneTwister original(2024);
            for (int i = 0; i < drawsBefore; i++)
                original.randomInRange(0, 9);

            Serial::TextReadStream in(savedText(original));
            Serial::Loader loader(in);
            // Seeded differently, so only the loaded state can explain matching draws.
            RngMersenneTwister restored(1);
            restored.load(loader);

            for (int i = 0; i < 1300; i++)
                ASSERT_EQ(restored.randomInRange(-1000, 1000), original.randomInRange(-1000, 1000))
                    << "after " << drawsBefore << " draws, draw " << i;
        }
    }

    TEST(RngMersenneTwister, loadsAReferenceStateWithAnyWhiteSpace)
    {
        std::mt19937 reference(99);
        for (int i = 0; i < 10; i++)
            reference();
        std::string state = referenceState(reference);
        // Each separator becomes a tab, newline, space or carriage return by its position, and
        // extra white space pads both ends.
        for (size_t i = 0; i < state.size(); i++)
            if (state[i] == ' ')
                state[i] = "\t\n \r"[i % 4];

        RngMersenneTwister rng(1);
        loadState(rng, "  " + state + "\n ");
        for (int i = 0; i < 700; i++)
            ASSERT_EQ(nextOutput(rng), reference());
    }

    TEST(RngMersenneTwister, refusesAMalformedStateAndKeepsItsOwn)
    {
        std::string words;
        for (int i = 0; i < 624; i++)
            words += std::to_string(i) + " ";

        // words is 624 numbers, each followed by a space, so appending an index makes a valid
        // state. Each case breaks one rule: exactly 624 words, each within 32 bits and unsigned,
        // then one index from 0 to 624, then nothing but white space.
        const std::pair<const char*, std::string> cases[] = {
            {"empty", ""},
            {"no index", words},
            {"623 words", words.substr(words.find(' ') + 1) + "0"},
            {"a word too many", words + "5 0"},
            {"index 625", words + "625"},
            {"a word of 2^32", "4294967296 " + words.substr(words.find(' ') + 1) + "0"},
            {"a huge word", "99999999999999999999999 " + words.substr(words.find(' ') + 1) + "0"},
            {"a negative index", words + "-1"},
            {"a plus sign", "+0 " + words.substr(words.find(' ') + 1) + "0"},
            {"a letter", words + "1x"},
            {"text after the index", words + "0 end"},
        };
        for (const auto& [name, state] : cases)
        {
            RngMersenneTwister rng(5489);
            EXPECT_THROW(loadState(rng, state), Serial::LoadError) << name;
            // After each refusal the generator still gives seed 5489's first output, so a failed
            // load changes nothing.
            EXPECT_EQ(nextOutput(rng), 3499211612u) << name << ": the state must stay untouched";
        }

        RngMersenneTwister rng(5489);
        // Index 624 is the upper end and is accepted.
        EXPECT_NO_THROW(loadState(rng, words + "624"));
    }

    TEST(RngMersenneTwister, refusesAStateThatIsNotAStringRecord)
    {
        // An I64 record where a STRING record belongs is refused.
        Serial::TextReadStream in("U32 3\nI64 5\n");
        Serial::Loader loader(in);
        RngMersenneTwister rng(1);
        EXPECT_THROW(rng.load(loader), Serial::LoadError);
    }

    TEST(RngMersenneTwister, worksThroughTheInterface)
    {
        std::unique_ptr<Random::Rng> rng = std::make_unique<RngMersenneTwister>(5489);
        EXPECT_EQ(rng->randomInRange(1, 6), 3);
    }

    TEST(DummyRng, alwaysAnswersTheMiddleOfTheRange)
    {
        Random::Rng& rng = Random::DummyRng::instance;
        // The expected values are the midpoint rounded down: -3..0 gives -1.5, answered as -2, and
        // INT_MIN..INT_MAX gives -0.5, answered as -1. squaredRand answers the same.
        const std::tuple<int32_t, int32_t, int32_t> cases[] = {
            {0, 9, 4}, {-3, 0, -2}, {7, 7, 7}, {-9, 0, -5}, {INT_MIN, INT_MAX, -1}, {0, INT_MAX, 1073741823},
        };
        for (auto [min, max, middle] : cases)
        {
            EXPECT_EQ(rng.randomInRange(min, max), middle) << min << ".." << max;
            EXPECT_EQ(rng.squaredRand(min, max), middle) << min << ".." << max;
        }
    }

    TEST(RandomDeathTest, misuseIsFatal)
    {
        Serial::TextWriteStream out;
        Serial::Saver saver(out);
        // Saving or loading DummyRng ends the process with a message. An inverted range trips the
        // min <= max assertion in both drawing calls.
        EXPECT_DEATH(Random::DummyRng::instance.save(saver), "^cannot save DummRng\n");

        Serial::TextReadStream in("U32 3\nSTRING 0\n\n");
        Serial::Loader loader(in);
        EXPECT_DEATH(Random::DummyRng::instance.load(loader), "^cannot load DummRng\n");

        RngMersenneTwister rng(1);
        EXPECT_DEATH(rng.randomInRange(2, 1), "ASSERTION FAILED: \\(min <= max\\)");
        EXPECT_DEATH(rng.squaredRand(2, 1), "ASSERTION FAILED: \\(min <= max\\)");
    }
}
