/*
 * Pins down FixedPoint through its raw integer, which holds nine decimal places, so the whole
 * number n is stored as n times 10^9. Each test checks exact raw values for one area: parsing and
 * printing text, splitting and rounding, truncating multiplication and division, comparison, the
 * square root, the sine and arc-tangent polynomials, and saving and loading. A few tests instead
 * compare roughly against the standard library, so a wrong quadrant or sign shows without tying
 * the check to the polynomial's exact bits. The helpers raw (a value from a raw count, unscaled)
 * and savedText come from printers.h. The death tests expect the assertions on a zero divisor and
 * on a negative root to abort.
 */
#include <components/fixedpoint/fixedpoint.h>
#include <components/serial/textstream.h>

#include "printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // The raw bounds, which as text read 9223372036.854775807 and -9223372036.854775808; the
    // parser and the printer must both reach these exactly.
    constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
    constexpr int64_t int64Min = std::numeric_limits<int64_t>::min();

    TEST(FixedPoint, wholeNumbersAndConstantsHaveTheirRawValues)
    {
        EXPECT_EQ(FixedPoint(3).rawValue(), 3000000000);
        // -9223372036 is the most negative whole number that fits: times 10^9 it is
        // -9223372036000000000, just inside int64Min.
        EXPECT_EQ(FixedPoint(-9223372036).rawValue(), -9223372036000000000);
        EXPECT_EQ(FixedPoint().rawValue(), 0);
        // PI's raw value is pinned because the trigonometry expectations further down are built on
        // it.
        EXPECT_EQ(FixedPoint::PI.rawValue(), 3141592659);
        EXPECT_EQ(FixedPoint::epsilon.rawValue(), 1);
    }

    // A text and the raw value it must parse to.
    struct ParseCase
    {
        const char* text;
        int64_t raw;
    };

    TEST(FixedPoint, parsesDecimalText)
    {
        // Parsing stops at a second point, so "1.2.3" and "1.2.anything" keep 1.2. The empty text,
        // a lone sign and a lone point all give zero. Missing fraction digits count as zeros, so
        // ".25" is 250000000 raw.
        const ParseCase cases[] = {
            {"1.5", 1500000000},
            {"-0.5", -500000000},
            {".25", 250000000},
            {"7.", 7000000000},
            {"1.2.3", 1200000000},
            {"1.2.anything", 1200000000},
            {"", 0},
            {"-", 0},
            {".", 0},
            {"-0", 0},
            {"0.000000001", 1},
            {"-0.000000001", -1},
            {"007.500", 7500000000},
            {"0.55", 550000000},
            {"1.123456789", 1123456789},
            {"9223372036.854775807", int64Max},
            {"-9223372036.854775808", int64Min},
        };
        for (const ParseCase& c : cases)
            EXPECT_EQ(FixedPoint(c.text).rawValue(), c.raw) << '"' << c.text << '"';
    }

    // Every case must throw ParseError with the same message, "not a digit", whether the cause is
    // a stray character, a tenth fraction digit or overflow.
    TEST(FixedPoint, rejectsAnythingButDigitsWithNotADigit)
    {
        const char* cases[] = {
            "+1",
            " 1",
            "1 ",
            "1e5",
            "abc",
            "1.x",
            "--1",
            "1-",
            "0x10",
            "1,5",
            "-.-",
            // More fraction digits than the nine places, even zeros.
            "1.0000000001",
            "0.1234567890",
            // Outside the range.
            "9223372036.854775808",
            "-9223372036.854775809",
            "9223372037",
            "99999999999999999999999",
        };
        for (const char* text : cases)
        {
            try
            {
                FixedPoint value(text);
                // Reached only if the text was accepted; the failure shows what it was taken as.
                ADD_FAILURE() << '"' << text << "\" parsed as " << value.str();
            }
            catch (const FixedPoint::ParseError& e)
            {
                EXPECT_STREQ(e.what(), "not a digit") << text;
            }
        }
    }

    // str writes the fewest digits: trailing fraction zeros are dropped, and the point too when
    // the fraction is zero. So 3000000000 prints "3", 100000000 prints "0.1", and a lone epsilon
    // keeps all nine places.
    TEST(FixedPoint, writesShortestDecimalText)
    {
        const std::pair<int64_t, const char*> cases[] = {
            {1500000000, "1.5"},
            {3000000000, "3"},
            {-500000000, "-0.5"},
            {-1, "-0.000000001"},
            {1000000001, "1.000000001"},
            {100000000, "0.1"},
            {0, "0"},
            {-1500000000, "-1.5"},
            {5, "0.000000005"},
            {int64Max, "9223372036.854775807"},
            {int64Min, "-9223372036.854775808"},
        };
        for (auto [rawValue, text] : cases)
            EXPECT_EQ(raw(rawValue).str(), text);
    }

    TEST(FixedPoint, textRoundTripsThroughTheParser)
    {
        // Printing any raw value, including both extremes and their neighbours, and parsing the
        // text back must give the same raw value.
        for (int64_t value : {int64_t(0), int64_t(1), int64_t(-1), int64_t(999999999), int64_t(-1000000000),
                              int64_t(123456789012345), int64Max, int64Min, int64Max - 1, int64Min + 1})
            EXPECT_EQ(FixedPoint(raw(value).str().c_str()).rawValue(), value);
    }

    // A value and its expected intPart, fractionPart in raw units with the value's sign, round,
    // floor and ceil.
    struct PartsCase
    {
        const char* value;
        int64_t intPart;
        int64_t fractionPart;
        int64_t round;
        int64_t floor;
        int64_t ceil;
    };

    TEST(FixedPoint, splitsAndRoundsTowardTheDocumentedSide)
    {
        // intPart truncates toward zero and fractionPart keeps the sign, so -2.5 splits into -2
        // and -500000000. round takes halves away from zero (2.5 to 3, -2.5 to -3), while -2.25
        // rounds to -2.
        const PartsCase cases[] = {
            {"-2.5", -2, -500000000, -3, -3, -2},
            {"-2.25", -2, -250000000, -2, -3, -2},
            {"2.5", 2, 500000000, 3, 2, 3},
            {"2.499999999", 2, 499999999, 2, 2, 3},
            {"-0.5", 0, -500000000, -1, -1, 0},
            {"-0.499999999", 0, -499999999, 0, -1, 0},
            {"0.5", 0, 500000000, 1, 0, 1},
            {"-3", -3, 0, -3, -3, -3},
            {"0", 0, 0, 0, 0, 0},
        };
        for (const PartsCase& c : cases)
        {
            FixedPoint value(c.value);
            SCOPED_TRACE(c.value);
            EXPECT_EQ(value.intPart(), c.intPart);
            EXPECT_EQ(value.fractionPart(), c.fractionPart);
            EXPECT_EQ(value.round(), c.round);
            EXPECT_EQ(value.floor(), c.floor);
            EXPECT_EQ(value.ceil(), c.ceil);
        }
    }

    // Both operations truncate toward zero. 1/3 gives 333333333 and -1/3 gives -333333333, and
    // epsilon times 0.5 is 0 whichever factor is negative.
    TEST(FixedPoint, multiplyAndDivideTruncateTowardZero)
    {
        EXPECT_EQ(FixedPoint("0.000000001") * FixedPoint("0.5"), raw(0));
        EXPECT_EQ(FixedPoint("-0.5") * FixedPoint("0.000000001"), raw(0));
        EXPECT_EQ(FixedPoint(-7) / FixedPoint(2), FixedPoint("-3.5"));
        EXPECT_EQ(FixedPoint(1) / FixedPoint(3), raw(333333333));
        EXPECT_EQ(FixedPoint(-1) / FixedPoint(3), raw(-333333333));
        EXPECT_EQ(FixedPoint(2) / FixedPoint(-3), raw(-666666666));
        EXPECT_EQ(FixedPoint("1.5") * FixedPoint("-2.5"), FixedPoint("-3.75"));
    }

    TEST(FixedPoint, productsAndQuotientsUseA128BitIntermediate)
    {
        // raw 9e13 squared and raw 9e18 times 10^9 both exceed 64 bits on the way.
        EXPECT_EQ(FixedPoint(90000) * FixedPoint(90000), FixedPoint(8100000000));
        EXPECT_EQ(FixedPoint(9000000000) / FixedPoint(2), FixedPoint(4500000000));
        // int64Max divided by itself must come out exactly 1.
        EXPECT_EQ(raw(int64Max) / raw(int64Max), FixedPoint(1));
        // The wide product must keep the sign, so int64Min times one stays int64Min.
        EXPECT_EQ(raw(int64Min) * FixedPoint(1), raw(int64Min));
    }

    TEST(FixedPoint, compoundOperatorsMatchTheirPlainForms)
    {
        FixedPoint value("1.5");
        value += FixedPoint("0.25");
        EXPECT_EQ(value, FixedPoint("1.75"));
        value -= FixedPoint(2);
        EXPECT_EQ(value, FixedPoint("-0.25"));
        value *= FixedPoint(3);
        EXPECT_EQ(value, FixedPoint("-0.75"));
        value /= FixedPoint("0.5");
        EXPECT_EQ(value, FixedPoint("-1.5"));
    }

    // Ordering follows the raw values, so one epsilon is enough to separate two values, and "1.0"
    // equals 1.
    TEST(FixedPoint, comparesRawValues)
    {
        EXPECT_LT(FixedPoint("-0.000000001"), FixedPoint(0));
        EXPECT_GT(FixedPoint("1.000000001"), FixedPoint(1));
        EXPECT_LE(FixedPoint(1), FixedPoint("1.0"));
        EXPECT_GE(FixedPoint(1), FixedPoint("1.0"));
        EXPECT_NE(FixedPoint(1), FixedPoint("1.000000001"));
    }

    TEST(FixedPoint, toDoubleIsForDisplay)
    {
        // -2.25 is exact in binary, so the double must match it to the last bit.
        EXPECT_DOUBLE_EQ(FixedPoint("-2.25").toDouble(), -2.25);
    }

    TEST(FixedPoint, squareRootStopsAtOrJustAboveTheRoot)
    {
        // The result ends at the exact root or one epsilon above it: 4 gives 2000000001 and 25
        // gives 5000000001, while 0 and 1 come out exact.
        const std::pair<FixedPoint, int64_t> cases[] = {
            {FixedPoint(0), 0},
            {FixedPoint(4), 2000000001},
            {FixedPoint(2), 1414213563},
            {FixedPoint("0.5"), 707106782},
            {FixedPoint(1), 1000000000},
            {FixedPoint(25), 5000000001},
            // The cap of ten steps leaves tiny arguments inexact.
            {raw(1), 977131},
        };
        for (auto [value, root] : cases)
            EXPECT_EQ(value.sqrt().rawValue(), root) << value.str();
    }

    // Only completion is checked; each result is thrown away through a void cast.
    TEST(FixedPoint, squareRootOfValuesBeyondItsRangeEndsWithoutFault)
    {
        // Garbage, but it must come back (saved values are not range-checked).
        for (int64_t value : {int64Max, int64_t(96039) * FixedPoint::scale, int64_t(4611686018427387904)})
            (void)raw(value).sqrt();
    }

    TEST(FixedPoint, sineAndCosineGiveThePolynomialsRawValues)
    {
        // These are the polynomial's outputs, not the true sine: at PI/2 it gives 1001882255, a
        // little over one.
        EXPECT_EQ(FixedPoint::sin(FixedPoint::PI / 2).rawValue(), 1001882255);
        EXPECT_EQ(FixedPoint::sin(FixedPoint::PI).rawValue(), 0);
        EXPECT_EQ(FixedPoint::sin(FixedPoint(0)).rawValue(), 0);

        // The degree forms give 1001882253 at 90, two raw units below sin(PI/2), and
        // cos_degrees(90) leaves 98 raw rather than zero.
        const std::pair<int, int64_t> sinDegrees[] = {{0, 0}, {90, 1001882253}, {30, 500001648}, {-90, -1001882253}};
        for (auto [degrees, expected] : sinDegrees)
            EXPECT_EQ(FixedPoint::sin_degrees(degrees).rawValue(), expected) << degrees;

        EXPECT_EQ(FixedPoint::cos_degrees(0).rawValue(), 1001882253);
        EXPECT_EQ(FixedPoint::cos_degrees(90).rawValue(), 98);
    }

    TEST(FixedPoint, cosineIsSineAQuarterTurnLater)
    {
        // cos(x) must equal sin(x + PI/2) raw for raw, for negative, fractional and large angles
        // alike.
        for (const char* x : {"0", "0.3", "-1.2", "2.5", "4", "-7.75", "100"})
            EXPECT_EQ(FixedPoint::cos(FixedPoint(x)), FixedPoint::sin(FixedPoint(x) + FixedPoint::PI / 2)) << x;
    }

    // Range reduction by repeated addition and subtraction of 2pi, as a plain loop.
    FixedPoint reduceByLooping(FixedPoint x)
    {
        // Range reduction used as the reference. Values below 2pi are raised by whole turns until
        // they are no longer negative; any other value loses one turn and then more until it is
        // below 2pi. Either way the result lies in [0, 2pi); for example, -0.5 becomes 2pi - 0.5.
        const FixedPoint twoPi = FixedPoint::PI * 2;
        if (x < twoPi)
        {
            while (x < FixedPoint(0))
                x += twoPi;
        }
        else
        {
            x -= twoPi;
            while (x >= twoPi)
                x -= twoPi;
        }
        return x;
    }

    TEST(FixedPoint, sineReducesAnglesLikeRepeatedTurnsAndFoldsIntoQuadrants)
    {
        const FixedPoint twoPi = FixedPoint::PI * 2;
        // Checked against the folding stated per quadrant: sin(pi - x) = sin(x), sin(pi + x) = -sin(x).
        for (const char* text : {"0.1", "0.7", "1.2", "1.5707963"})
        {
            FixedPoint x(text);
            // Folding must be exact: sin(PI - x) equals sin(x), and sin(PI + x) equals sin(x)
            // negated.
            EXPECT_EQ(FixedPoint::sin(FixedPoint::PI - x), FixedPoint::sin(x)) << text;
            EXPECT_EQ(FixedPoint::sin(FixedPoint::PI + x), FixedPoint(0) - FixedPoint::sin(x)) << text;
        }
        // Angles 700 turns out and one epsilon on either side of zero must give the same bits as
        // their looped reduction.
        for (FixedPoint x : {FixedPoint("0.5"), FixedPoint("-0.5"), FixedPoint(0), twoPi, FixedPoint(0) - twoPi,
                             twoPi * 700 + FixedPoint("0.25"), FixedPoint(0) - twoPi * 700 - FixedPoint("3.25"),
                             raw(-1), twoPi - raw(1)})
            EXPECT_EQ(FixedPoint::sin(x), FixedPoint::sin(reduceByLooping(x))) << x.str();
    }

    TEST(FixedPoint, sineStaysCloseToTheRealSine)
    {
        // Not a bit-exact check: catches a wrong quadrant or sign anywhere on the circle.
        for (int milliRadians = -7000; milliRadians <= 7000; milliRadians += 37)
        {
            // Steps of 37 milliradians cover about seven radians each way, more than a full turn.
            FixedPoint x = FixedPoint(milliRadians) / 1000;
            EXPECT_NEAR(FixedPoint::sin(x).toDouble(), std::sin(x.toDouble()), 0.002) << x.str();
        }
    }

    TEST(FixedPoint, arcTangentGivesThePolynomialsRawValues)
    {
        struct Case
        {
            FixedPoint y;
            FixedPoint x;
            int64_t radians;
        };
        // Whole numbers convert to FixedPoint through its integer constructor. (0, 1) gives -1836
        // rather than zero, (0, -1) gives a little over PI, and (0, 0) gives 0.
        const Case radians[] = {
            {0, 0, 0}, {0, 1, -1836}, {1, 1, 785398164}, {0, -1, 3141594494}, {-1, -1, -2356194494},
        };
        for (const Case& c : radians)
            EXPECT_EQ(FixedPoint::atan2(c.y, c.x).rawValue(), c.radians) << c.y.str() << ", " << c.x.str();

        // Against the exact degrees, (0, 1) comes out slightly negative and (1, 0) slightly above
        // 90, which shows the polynomial's error.
        EXPECT_EQ(FixedPoint::atan2_degrees(0, 1).rawValue(), -105195);
        EXPECT_EQ(FixedPoint::atan2_degrees(1, 0).rawValue(), 90000105108);
        EXPECT_EQ(FixedPoint::atan2_degrees(1, 2).rawValue(), 26667472665);
    }

    TEST(FixedPoint, arcTangentStaysCloseToTheRealAngleAllAround)
    {
        // The polynomial is off by up to about 0.6 degrees; a wrong quadrant is off by far more.
        for (int degrees = 0; degrees < 360; degrees += 7)
        {
            // Points on the unit circle every 7 degrees, with coordinates rounded to thousandths.
            // The reference angle is taken from the rounded coordinates, so only the polynomial's
            // error and its choice of quadrant are measured.
            double angle = degrees * M_PI / 180;
            FixedPoint y = FixedPoint(int64_t(std::lround(std::sin(angle) * 1000))) / 1000;
            FixedPoint x = FixedPoint(int64_t(std::lround(std::cos(angle) * 1000))) / 1000;
            double expected = std::atan2(y.toDouble(), x.toDouble()) * 180 / M_PI;
            EXPECT_NEAR(FixedPoint::atan2_degrees(y, x).toDouble(), expected, 1.0) << degrees;
        }
    }

    TEST(FixedPoint, trigonometryOfExtremeValuesEndsWithoutFault)
    {
        // Every pairing of the extremes, zero and one epsilon either way must return; the values
        // are not checked.
        for (int64_t a : {int64Max, int64Min, int64_t(0), int64_t(-1), int64_t(1)})
        {
            for (int64_t b : {int64Max, int64Min, int64_t(0), int64_t(-1), int64_t(1)})
                (void)FixedPoint::atan2_degrees(raw(a), raw(b));
            (void)FixedPoint::sin(raw(a));
            (void)FixedPoint::cos(raw(a));
            (void)FixedPoint::sin_degrees(raw(a));
            (void)FixedPoint::cos_degrees(raw(a));
        }
    }

    TEST(FixedPoint, savesAndLoadsTheRawValueAsOneI64Record)
    {
        // A U32 record comes first, then the raw value as a single I64.
        EXPECT_EQ(savedText(raw(-5)), "U32 3\nI64 -5\n");

        // The U32 record appears once, at the stream's start. The first load takes -5 in place of
        // 7, and the second takes the appended I64 directly.
        Serial::TextReadStream in(savedText(raw(-5)) + "I64 9223372036854775807\n");
        Serial::Loader loader(in);
        FixedPoint value(7);
        value.load(loader);
        EXPECT_EQ(value, raw(-5));
        value.load(loader);
        EXPECT_EQ(value, raw(int64Max));
    }

    TEST(FixedPointDeathTest, divisionByZeroAndRootOfANegativeAreFatal)
    {
        // The death messages are regular expressions, hence the escaped parentheses.
        EXPECT_DEATH((void)(FixedPoint(1) / FixedPoint(0)), "ASSERTION FAILED: \\(b.mVal != 0\\)");
        EXPECT_DEATH((void)FixedPoint("-0.000000001").sqrt(), "ASSERTION FAILED: \\(mVal >= 0\\)");
    }
}
