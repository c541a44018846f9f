/*
 * Builds the inputs the tile-generation tests share: the synthetic executable's tables, tile sets
 * read from text, and basic layouts turned to and from rows of characters through one symbol
 * table. RecordingRng answers draws from its script before its seeded engine and logs every call,
 * so tests can check both the value returned and the exact ranges a generator asked for.
 */
#include <tests/apps/ombrevel/kzlevelgen/testsupport.h>

#include <apps/ombrevel/kzlevelgen/basic.h>
#include <components/diabloexe/diabloexe.h>
#include <tests/fixtures/fakeexe.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <memory>

namespace LevelGenTest
{
    const DiabloExe::DiabloExe& tables()
    {
        // Function-local static: it is loaded on the first call only, C++ makes that
        // initialisation thread-safe, and later calls return the same object.
        static std::unique_ptr<DiabloExe::DiabloExe> exe = Fixtures::loadTables(Fixtures::syntheticExe());
        return *exe;
    }

    KzLevelGen::TileSet tileSetWith(const std::string& text)
    {
        Fixtures::TempDir dir;
        // The tile set is built inside the return statement, before dir's destructor runs, so the
        // scratch file exists for the whole constructor call.
        return KzLevelGen::TileSet(dir.write("l1.ini", text));
    }

    namespace
    {
        struct Symbol
        {
            char text;
            KzLevelGen::Basic cell;
        };
        // Both conversions scan this table, so each character and each cell must appear once for
        // the text form to round-trip.
        constexpr Symbol symbols[] = {
            {' ', KzLevelGen::Basic::blank},      {'.', KzLevelGen::Basic::floor}, {'#', KzLevelGen::Basic::wall},
            {'+', KzLevelGen::Basic::insideWall}, {'D', KzLevelGen::Basic::door},  {'<', KzLevelGen::Basic::upStairs},
            {'>', KzLevelGen::Basic::downStairs},
        };
    }

    Level::Dun basicFromText(const std::vector<std::string>& rows)
    {
        int height = int(rows.size());
        int width = rows.empty() ? 0 : int(rows[0].size());
        Level::Dun basic(width, height);
        for (int y = 0; y < height; y++)
        {
            EXPECT_EQ(int(rows[size_t(y)].size()), width) << "row " << y;
            // A short row is reported by the check above and its missing cells are not written;
            // bounding by the row's own length keeps the index inside the string.
            for (int x = 0; x < width && x < int(rows[size_t(y)].size()); x++)
            {
                char c = rows[size_t(y)][size_t(x)];
                bool known = false;
                for (const Symbol& symbol : symbols)
                {
                    if (symbol.text == c)
                    {
                        basic.get(x, y) = int32_t(symbol.cell);
                        known = true;
                    }
                }
                // An unknown character fails the test but leaves its cell as the Dun constructor
                // made it.
                EXPECT_TRUE(known) << "unknown cell '" << c << "'";
            }
        }
        return basic;
    }

    std::vector<std::string> textFromBasic(const Level::Dun& basic)
    {
        std::vector<std::string> rows;
        for (int y = 0; y < basic.height(); y++)
        {
            std::string row;
            for (int x = 0; x < basic.width(); x++)
            {
                // Values not in the table print as '?', so an unexpected cell shows up in a text
                // comparison.
                char c = '?';
                for (const Symbol& symbol : symbols)
                    if (int32_t(symbol.cell) == basic.get(x, y))
                        c = symbol.text;
                row += c;
            }
            rows.push_back(row);
        }
        return rows;
    }

    int32_t RecordingRng::squaredRand(int32_t min, int32_t max)
    {
        int32_t result;
        if (!script.empty())
        {
            result = script.front();
            script.pop_front();
            // An out-of-range scripted value fails the test but is still returned and recorded.
            EXPECT_TRUE(result >= min && result <= max) << result << " is outside [" << min << ", " << max << "]";
        }
        else
            result = mEngine.squaredRand(min, max);
        calls.push_back(Draw{true, min, max, result});
        return result;
    }

    int32_t RecordingRng::randomInRange(int32_t min, int32_t max)
    {
        int32_t result;
        // A one-value range returns min without consuming the script or the engine, yet is still
        // recorded: randomInRange(0, 0) logs Draw{false, 0, 0, 0}. squaredRand has no such
        // shortcut.
        if (min == max)
            result = min;
        else if (!script.empty())
        {
            result = script.front();
            script.pop_front();
            EXPECT_TRUE(result >= min && result <= max) << result << " is outside [" << min << ", " << max << "]";
        }
        else
            result = mEngine.randomInRange(min, max);
        calls.push_back(Draw{false, min, max, result});
        return result;
    }
}
