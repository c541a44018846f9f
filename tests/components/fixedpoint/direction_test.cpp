/*
 * Tests for Misc::Direction, a facing held in fixed-point degrees within [0, 360) or a none value.
 * They check that any degree value is brought into one turn, and how 8- and 16-way facings map to
 * and from degrees, with rounding at sector halves. They also cover stepping to a neighbouring
 * tile through Misc::offsets, the facing computed from vectors of each number type, and saving and
 * loading through the Serial text stream. degreesOf recovers the plain facing because
 * getIsometricDegrees adds 45, which a later test confirms.
 */
#include <components/fixedpoint/direction.h>
#include <components/serial/textstream.h>

#include "printers.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using Misc::Direction;
    using Misc::Direction16;
    using Misc::Direction8;
    using IntVec = Vec2<int32_t>;
    using FixedVec = Vec2<FixedPoint>;

    // Removes the 45 that getIsometricDegrees adds, leaving the stored facing.
    FixedPoint degreesOf(const Direction& direction)
    {
        return direction.getIsometricDegrees() - FixedPoint(45);
    }

    TEST(Direction, bringsDegreesIntoOneTurn)
    {
        // Inputs are brought into [0, 360) by whole turns: 1090.5 - 3 * 360 = 10.5, and -1000000 +
        // 2778 * 360 = 80. A value just below 0 lands just below 360.
        const std::pair<const char*, const char*> cases[] = {
            {"720", "0"},
            {"-90", "270"},
            {"360", "0"},
            {"0", "0"},
            {"359.999999999", "359.999999999"},
            {"-0.000000001", "359.999999999"},
            {"-360", "0"},
            {"1090.5", "10.5"},
            {"-1000000", "80"},
        };
        for (auto [given, expected] : cases)
            EXPECT_EQ(degreesOf(Direction(FixedPoint(given))), FixedPoint(expected)) << given;
    }

    TEST(Direction, eightWayFacingsAre45DegreesApartAndMapBack)
    {
        // Direction8 value i faces i * 45 degrees and equals Direction16 value 2i.
        for (int i = 0; i < 8; i++)
        {
            Direction direction(static_cast<Direction8>(i));
            EXPECT_EQ(degreesOf(direction), FixedPoint(i * 45));
            EXPECT_EQ(direction.getDirection8(), static_cast<Direction8>(i));
            EXPECT_EQ(direction.getDirection16(), static_cast<Direction16>(i * 2));
        }
        // 135 / 45 = 3, so north_west is Direction8 index 3.
        EXPECT_EQ(Direction(Direction8::north_west).getDirection8(), Direction8::north_west);
        EXPECT_EQ(degreesOf(Direction(Direction8::north_west)), FixedPoint(135));
    }

    TEST(Direction, sixteenWayFacingsUseWholeDegrees)
    {
        // Index i sits at 22.5 * i degrees with the half dropped, so 22.5 becomes 22 and 67.5
        // becomes 67.
        const int degrees[16] = {0, 22, 45, 67, 90, 112, 135, 157, 180, 202, 225, 247, 270, 292, 315, 337};
        for (int i = 0; i < 16; i++)
        {
            Direction direction(static_cast<Direction16>(i));
            EXPECT_EQ(degreesOf(direction), FixedPoint(degrees[i])) << i;
            EXPECT_EQ(direction.getDirection16(), static_cast<Direction16>(i)) << i;
        }
        // Facing 1 is 22 degrees, short of the 22.5 boundary, so its eight-way sector is still
        // south, index 0.
        EXPECT_EQ(Direction(static_cast<Direction16>(1)).getDirection8(), Direction8::south);
    }

    TEST(Direction, sectorBoundariesRoundHalvesUp)
    {
        // A value exactly halfway between sectors goes to the higher one, while 0.000000001 less
        // stays in the lower. Values close to 360 wrap round to sector 0.
        const std::pair<const char*, Direction8> eight[] = {
            {"22.5", Direction8::south_west},     {"22.499999999", Direction8::south},
            {"337.5", Direction8::south},         {"337.499999999", Direction8::south_east},
            {"359.999999999", Direction8::south}, {"67.5", Direction8::west},
        };
        for (auto [degrees, expected] : eight)
            EXPECT_EQ(Direction(FixedPoint(degrees)).getDirection8(), expected) << degrees;

        // The same rule holds for sixteen sectors of 22.5 degrees, whose halfway points include
        // 11.25 and 348.75.
        const std::pair<const char*, int> sixteen[] = {
            {"11.25", 1}, {"11.249999999", 0}, {"348.75", 0}, {"348.749999999", 15}, {"359.999999999", 0},
        };
        for (auto [degrees, expected] : sixteen)
            EXPECT_EQ(Direction(FixedPoint(degrees)).getDirection16(), static_cast<Direction16>(expected)) << degrees;
    }

    TEST(Direction, noneHasNoFacingAndSurvivesEveryOperation)
    {
        // All three ways of making none behave alike. The getters report none, adjust and
        // normalise keep it none, stepping leaves the position unchanged, and it saves as the
        // largest I64.
        for (Direction none :
             {Direction(Direction8::none), Direction(Direction16::none), Direction(Misc::invalidDegrees)})
        {
            EXPECT_TRUE(none.isNone());
            EXPECT_EQ(none.getDirection8(), Direction8::none);
            EXPECT_EQ(none.getDirection16(), Direction16::none);
            none.adjust(FixedPoint(90));
            EXPECT_TRUE(none.isNone());
            none.normalise();
            EXPECT_TRUE(none.isNone());
            EXPECT_EQ(Misc::getNextPosByDir(IntVec(5, 5), none), IntVec(5, 5));
            EXPECT_EQ(savedText(none), "U32 3\nI64 9223372036854775807\n");
        }
        EXPECT_FALSE(Direction(Direction8::south).isNone());
    }

    TEST(Direction, adjustTurnsWithinOneTurn)
    {
        // adjust adds, then wraps: 10 - 50 = -40 becomes 320, and 320 + 400 = 720 becomes 0.
        // normalise leaves an in-range value as it is.
        Direction direction(FixedPoint(10));
        direction.adjust(FixedPoint(-50));
        EXPECT_EQ(degreesOf(direction), FixedPoint(320));
        direction.adjust(FixedPoint(400));
        EXPECT_EQ(degreesOf(direction), FixedPoint(0));
        direction.normalise();
        EXPECT_EQ(degreesOf(direction), FixedPoint(0));
    }

    TEST(Direction, isometricDegreesAreTheFacingPlus45)
    {
        EXPECT_EQ(degreesOf(Direction::fromIsometricDegrees(FixedPoint(45))), FixedPoint(0));
        EXPECT_EQ(degreesOf(Direction::fromIsometricDegrees(FixedPoint(0))), FixedPoint(315));
        // Isometric degrees are not wrapped: 359.5 + 45 reads back as 404.5.
        EXPECT_EQ(Direction(FixedPoint("359.5")).getIsometricDegrees(), FixedPoint("404.5"));
    }

    TEST(Direction, nextPositionStepsByTheOffsetTable)
    {
        EXPECT_EQ(Misc::getNextPosByDir(IntVec(5, 5), Direction(Direction8::south)), IntVec(6, 6));
        EXPECT_EQ(Misc::getNextPosByDir(IntVec(5, 5), Direction(Direction8::north_east)), IntVec(5, 4));

        // Steps by Direction8 index, starting with south at (1, 1); the loop also checks that
        // Misc::offsets holds the same table.
        const IntVec steps[8] = {{1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
        for (int i = 0; i < 8; i++)
        {
            EXPECT_EQ(Misc::offsets[i], steps[i]);
            EXPECT_EQ(Misc::getNextPosByDir(IntVec(0, 0), Direction(static_cast<Direction8>(i))), steps[i]);
        }
        // Uses the rounded sector, as getDirection8 does.
        EXPECT_EQ(Misc::getNextPosByDir(IntVec(0, 0), Direction(FixedPoint("350"))), IntVec(1, 1));
        // 350 / 45 rounds up to 8, which wraps to sector 0 and steps by (1, 1). 23 / 45 is just
        // over a half, so it rounds to sector 1 and steps by (0, 1).
        EXPECT_EQ(Misc::getNextPosByDir(IntVec(0, 0), Direction(FixedPoint("23"))), IntVec(0, 1));
    }

    TEST(Direction, vectorsPointInTheirFacing)
    {
        // (0, 0) has the angle 0, so the facing 315.
        EXPECT_EQ(degreesOf(IntVec(0, 0).getDirection()), FixedPoint(315));
        EXPECT_EQ(IntVec(0, 0).getDirection().getDirection8(), Direction8::south_east);
        // The fixed-point results sit just below the exact facing: (1, 1) gives 359.999999956
        // instead of 0.
        EXPECT_EQ(degreesOf(FixedVec(1, 1).getDirection()), FixedPoint("359.999999956"));
        EXPECT_EQ(degreesOf(FixedVec(1, 0).getDirection()), FixedPoint("314.999894805"));
        // The int form floors the angle to whole degrees first.
        EXPECT_EQ(degreesOf(IntVec(1, 1).getDirection()), FixedPoint(359));
        // (1, 1) has an angle just under 45, which floors to 44, and 44 - 45 wraps to 359. (1, 0)
        // gives 314 from an angle floored to 359, and (2, 1) gives 341 from an angle floored to
        // 26.
        EXPECT_EQ(degreesOf(IntVec(1, 0).getDirection()), FixedPoint(314));
        EXPECT_EQ(degreesOf(IntVec(2, 1).getDirection()), FixedPoint(341));

        // Each unit step in the offset table maps back to its own eight-way facing for int,
        // fixed-point, float and double vectors alike.
        for (int i = 0; i < 8; i++)
        {
            auto expected = static_cast<Direction8>(i);
            IntVec step = Misc::offsets[i];
            EXPECT_EQ(step.getDirection().getDirection8(), expected) << i;
            EXPECT_EQ(FixedVec(step.x, step.y).getDirection().getDirection8(), expected) << i;
            EXPECT_EQ(Vec2<float>(float(step.x), float(step.y)).getDirection().getDirection8(), expected) << i;
            EXPECT_EQ(Vec2<double>(step.x, step.y).getDirection().getDirection8(), expected) << i;
        }
    }

    TEST(Direction, savesRawDegreesAndLoadsThemBack)
    {
        Direction direction(FixedPoint("22.5"));
        // Writes a U32 3 record, then the raw degrees as an I64 scaled by 10^9, so 22.5 becomes
        // 22500000000.
        EXPECT_EQ(savedText(direction), "U32 3\nI64 22500000000\n");

        // Four directions are read in order from one stream; the largest I64 loads as none.
        Serial::TextReadStream in("U32 3\nI64 22500000000\nI64 0\nI64 359999999999\nI64 9223372036854775807\n");
        Serial::Loader loader(in);
        EXPECT_EQ(degreesOf(Direction(loader)), FixedPoint("22.5"));
        EXPECT_EQ(degreesOf(Direction(loader)), FixedPoint(0));
        EXPECT_EQ(degreesOf(Direction(loader)), FixedPoint("359.999999999"));
        EXPECT_TRUE(Direction(loader).isNone());
    }

    TEST(Direction, loadingAFacingOutsideOneTurnFails)
    {
        // Rejected values: below 0, at or above 360 * 10^9, and the I64 extremes other than the
        // none value. 9223372036854775806 is one below none.
        for (const char* rawDegrees :
             {"-1", "360000000000", "9223372036854775806", "-9223372036854775808", "720000000000"})
        {
            Serial::TextReadStream in(std::string("U32 3\nI64 ") + rawDegrees + "\n");
            Serial::Loader loader(in);
            try
            {
                Direction direction(loader);
                // Reached only if the constructor accepted the out-of-range value.
                ADD_FAILURE() << rawDegrees << " was accepted";
            }
            catch (const Serial::LoadError& e)
            {
                EXPECT_STREQ(e.what(), "mDegrees in [0, 360) or none");
            }
        }
    }

    TEST(DirectionDeathTest, misuseIsFatal)
    {
        // getIsometricDegrees asserts the direction is not none, and an out-of-range Direction8 or
        // Direction16 value aborts with a message naming the enum and the value.
        EXPECT_DEATH((void)Direction(Direction8::none).getIsometricDegrees(), "ASSERTION FAILED: \\(!isNone\\(\\)\\)");
        EXPECT_DEATH(Direction{static_cast<Direction8>(9)}, "Invalid Misc::Direction8 enum used at .*, value 9");
        EXPECT_DEATH(Direction{static_cast<Direction16>(17)}, "Invalid Misc::Direction16 enum used at .*, value 17");
    }
}
