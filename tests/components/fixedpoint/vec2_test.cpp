/*
 * Checks Vec2 with int32_t, FixedPoint, float and double components: component-wise arithmetic
 * with vectors and with scalars, ordering by x and then y, the zero and invalid markers, the hash
 * used by unordered containers, length and normalising, converting floating values to FixedPoint,
 * and saving and loading. Integer normalising truncates after dividing by the integer length. The
 * FixedPoint length keeps the square root's slight excess, so FixedPoint unit vectors come out a
 * little short of one. A death test expects integer division by zero to abort.
 */
#include <components/fixedpoint/vec2.h>
#include <components/serial/textstream.h>

#include "printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_map>

namespace
{
    using IntVec = Vec2<int32_t>;
    using FixedVec = Vec2<FixedPoint>;

    TEST(Vec2, intArithmeticIsComponentWiseAndTruncatesDivision)
    {
        IntVec a(3, -7);
        IntVec b(-1, 2);
        EXPECT_EQ(a + b, IntVec(2, -5));
        EXPECT_EQ(a - b, IntVec(4, -9));
        EXPECT_EQ(a * 2, IntVec(6, -14));
        // Division truncates toward zero, so -7/2 is -3 and 3/2 is 1.
        EXPECT_EQ(a / 2, IntVec(1, -3));
        EXPECT_EQ(a / -1, IntVec(-3, 7));

        IntVec c = a;
        c *= IntVec(2, 3);
        EXPECT_EQ(c, IntVec(6, -21)) << "*= with a vector multiplies component by component";
        // Per component with truncation: 6/4 is 1 and -21/-5 is 4.
        c /= IntVec(4, -5);
        EXPECT_EQ(c, IntVec(1, 4));
        c += b;
        EXPECT_EQ(c, IntVec(0, 6));
        c -= IntVec(1, 1);
        EXPECT_EQ(c, IntVec(-1, 5));
        // A scalar is applied to both components.
        c += 10;
        EXPECT_EQ(c, IntVec(9, 15));
        c -= 4;
        EXPECT_EQ(c, IntVec(5, 11));
        c *= 3;
        EXPECT_EQ(c, IntVec(15, 33));
        c /= 4;
        EXPECT_EQ(c, IntVec(3, 8));
    }

    TEST(Vec2, fixedPointArithmeticUsesFixedPointTruncation)
    {
        FixedVec a(FixedPoint("1.5"), FixedPoint("-0.000000001"));
        // -0.000000001 times 0.5 truncates to 0, so the y component vanishes under both
        // multiplication and division.
        EXPECT_EQ(a * FixedPoint("0.5"), FixedVec(FixedPoint("0.75"), FixedPoint(0)));
        EXPECT_EQ(a / 3, FixedVec(FixedPoint("0.5"), FixedPoint(0)));
        EXPECT_EQ(a + FixedVec(1, 1), FixedVec(FixedPoint("2.5"), FixedPoint("0.999999999")));
    }

    TEST(Vec2, ordersByXThenY)
    {
        // Comparison is lexicographic: x decides, and y only breaks a tie.
        EXPECT_TRUE(IntVec(2, 3) < IntVec(2, 4));
        EXPECT_FALSE(IntVec(3, 0) < IntVec(2, 9));
        EXPECT_TRUE(IntVec(1, 9) < IntVec(2, 0));
        EXPECT_FALSE(IntVec(2, 4) < IntVec(2, 4));
        EXPECT_NE(IntVec(2, 4), IntVec(4, 2));
    }

    TEST(Vec2, zeroAndInvalidAreDistinctMarkers)
    {
        // The int, float and double markers use the type's maximum, while the FixedPoint marker is
        // raw -1 in both components; all of these differ from the default zero.
        EXPECT_EQ(IntVec::invalid(), IntVec(2147483647, 2147483647));
        EXPECT_EQ(FixedVec::invalid(), FixedVec(raw(-1), raw(-1)));
        EXPECT_EQ(Vec2<float>::invalid().x, std::numeric_limits<float>::max());
        EXPECT_EQ(Vec2<double>::invalid().y, std::numeric_limits<double>::max());
        EXPECT_TRUE(IntVec::zero().isZero());
        EXPECT_TRUE(IntVec().isZero());
        EXPECT_TRUE(FixedVec().isZero());
        EXPECT_FALSE(IntVec(0, 1).isZero());
        EXPECT_FALSE(IntVec::invalid().isZero());
    }

    TEST(Vec2, hashMixesYShiftedByOneIntoX)
    {
        std::hash<IntVec> hash;
        // Here y shifted left by one, 4, is combined with x, 1, to give 5; a -1 in y becomes -2.
        EXPECT_EQ(hash(IntVec(1, 2)), 5u);
        EXPECT_EQ(hash(IntVec(-1, 0)), size_t(-1));
        EXPECT_EQ(hash(IntVec(0, -1)), size_t(-2));

        // Swapped components hash apart, so (4, 5) and (5, 4) stay distinct keys.
        std::unordered_map<IntVec, int> byTile;
        byTile[IntVec(4, 5)] = 1;
        byTile[IntVec(5, 4)] = 2;
        EXPECT_EQ(byTile.at(IntVec(4, 5)), 1);
        EXPECT_EQ(byTile.at(IntVec(5, 4)), 2);
    }

    TEST(Vec2, intLengthIsTheFlooredFixedPointRoot)
    {
        EXPECT_EQ(IntVec(3, 4).magnitudeSquared(), 25);
        EXPECT_EQ(IntVec(3, 4).magnitude(), 5);
        EXPECT_EQ(IntVec(1, 1).magnitude(), 1);
        EXPECT_EQ(IntVec(-5, 12).magnitude(), 13);
        EXPECT_EQ(IntVec(0, 0).magnitude(), 0);

        // Integer normalising divides by the integer length with truncation: (3, 4) over 5 gives
        // (0, 0), (0, -7) over 7 gives (0, -1), and zero stays zero rather than dividing by zero.
        const std::pair<IntVec, IntVec> normalised[] = {
            {IntVec(3, 4), IntVec(0, 0)},
            {IntVec(1, 1), IntVec(1, 1)},
            {IntVec(0, 0), IntVec(0, 0)},
            {IntVec(0, -7), IntVec(0, -1)},
        };
        for (auto [before, after] : normalised)
        {
            IntVec v = before;
            v.normalise();
            EXPECT_EQ(v, after) << ::testing::PrintToString(before);
        }
    }

    TEST(Vec2, fixedPointNormaliseDividesByTheSlightlyLongLength)
    {
        FixedVec v(3, 4);
        EXPECT_EQ(v.magnitudeSquared(), FixedPoint(25));
        // The FixedPoint length is one epsilon over 5, so dividing by it gives 0.599999999 and
        // 0.799999999 instead of 0.6 and 0.8.
        EXPECT_EQ(v.magnitude(), raw(5000000001));
        v.normalise();
        EXPECT_EQ(v, FixedVec(FixedPoint("0.599999999"), FixedPoint("0.799999999")));

        FixedVec zero;
        zero.normalise();
        EXPECT_EQ(zero, FixedVec());

        FixedVec axis(0, FixedPoint("-0.5"));
        axis.normalise();
        // The root of 0.25 likewise comes out a bit long, so -0.5 divided by it gives -999999998
        // raw, not -1.
        EXPECT_EQ(axis, FixedVec(0, raw(-999999998)));
    }

    TEST(Vec2, floatingFormsUseThePlatformRoot)
    {
        Vec2<double> d(3, 4);
        EXPECT_DOUBLE_EQ(d.magnitude(), 5.0);
        d.normalise();
        EXPECT_DOUBLE_EQ(d.x, 0.6);
        EXPECT_DOUBLE_EQ(d.y, 0.8);

        Vec2<float> f(0, -2);
        f.normalise();
        EXPECT_EQ(f, Vec2<float>(0, -1));
        Vec2<float> zero;
        zero.normalise();
        EXPECT_TRUE(zero.isZero());
    }

    TEST(Vec2, forceFixedPointTruncatesInTheArgumentsPrecision)
    {
        // The value is scaled by 10^9 in the argument's own type and then truncated toward zero:
        // -1.9 raw becomes -1.
        EXPECT_EQ(Vec2Helper::forceFixedPoint(1.5f), FixedPoint("1.5"));
        EXPECT_EQ(Vec2Helper::forceFixedPoint(-2.25), FixedPoint("-2.25"));
        // 0.1f is 0.100000001490116...; times 1e9 in float is 100000000.
        EXPECT_EQ(Vec2Helper::forceFixedPoint(0.1f), raw(100000000));
        EXPECT_EQ(Vec2Helper::forceFixedPoint(-0.0000000019), raw(-1));
        // Values beyond the range clamp to the int64 bounds, and NaN gives zero.
        EXPECT_EQ(Vec2Helper::forceFixedPoint(1e30), raw(std::numeric_limits<int64_t>::max()));
        EXPECT_EQ(Vec2Helper::forceFixedPoint(-1e30f), raw(std::numeric_limits<int64_t>::min()));
        EXPECT_EQ(Vec2Helper::forceFixedPoint(std::nan("")), raw(0));
    }

    TEST(Vec2, savesIntsAsI32AndFixedPointsAsRawI64)
    {
        // One U32 record heads the stream. Ints follow as I32 records, and FixedPoint components
        // as raw I64 records.
        EXPECT_EQ(savedText(IntVec(-3, 7)), "U32 3\nI32 -3\nI32 7\n");
        EXPECT_EQ(savedText(FixedVec(FixedPoint("1.5"), raw(-2))), "U32 3\nI64 1500000000\nI64 -2\n");

        Serial::TextReadStream in("U32 3\nI32 -3\nI32 7\nI64 1500000000\nI64 -2\n");
        Serial::Loader loader(in);
        // Loading reads components in stream order, so one loader fills both vectors in turn.
        EXPECT_EQ(IntVec(loader), IntVec(-3, 7));
        EXPECT_EQ(FixedVec(loader), FixedVec(FixedPoint("1.5"), raw(-2)));
    }

    TEST(Vec2, loadingTheWrongRecordKindFails)
    {
        // I64 records where I32 ones are expected make loading throw LoadError.
        Serial::TextReadStream in("U32 3\nI64 1\nI64 2\n");
        Serial::Loader loader(in);
        EXPECT_THROW(IntVec{loader}, Serial::LoadError);
    }

    TEST(Vec2DeathTest, intDivisionByZeroIsFatal)
    {
        EXPECT_DEATH((void)(IntVec(1, 1) / 0), "ASSERTION FAILED: \\(b != 0\\)");
    }
}
