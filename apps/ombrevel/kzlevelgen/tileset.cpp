/*
 * Reads one tile set file through Settings::Settings, then answers tile lookups from the filled
 * tables. The constructor walks tileKeys in order: each kind's tile number comes from section
 * "Basic", and that number's weighted alternatives come from the kind's own section. It then reads
 * the two nine-tile stairs blocks with their offsets and on-wall flags, and finally the door
 * pairs. Every number passes through readNumber, which reports bad values on standard error and
 * substitutes a default, and every alternative key passes through tileNumberFromKey. After
 * loading, convert, getRandomTile and getDoorMap only read.
 */
#include <apps/ombrevel/kzlevelgen/tileset.h>

#include <cctype>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include <components/misc/assert.h>
#include <components/random/rng.h>
#include <components/settings/settings.h>

namespace KzLevelGen
{
    namespace
    {
        // One row of the reading table: the kind whose tile number is read, the key holding that
        // number in section "Basic", and the section listing that number's alternatives.
        struct TileKey
        {
            TileSetEnum kind;
            const char* key;
            const char* section;
        };

        // The order of reading matters: when two kinds share a tile number,
        // the alternatives of the later one win.
        constexpr std::array<TileKey, 42> tileKeys = {{
            {TileSetEnum::xWall, "xWall", "XWall"},
            // The one section whose name keeps the key's lower-case first letter.
            {TileSetEnum::outsideXWall, "outsideXWall", "outsideXWall"},
            {TileSetEnum::yWall, "yWall", "YWall"},
            {TileSetEnum::outsideYWall, "outsideYWall", "OutsideYWall"},
            {TileSetEnum::bottomCorner, "bottomCorner", "BottomCorner"},
            {TileSetEnum::outsideBottomCorner, "outsideBottomCorner", "OutsideBottomCorner"},
            {TileSetEnum::rightCorner, "rightCorner", "RightCorner"},
            {TileSetEnum::outsideRightCorner, "outsideRightCorner", "OutsideRightCorner"},
            {TileSetEnum::leftCorner, "leftCorner", "LeftCorner"},
            {TileSetEnum::outsideLeftCorner, "outsideLeftCorner", "OutsideLeftCorner"},
            {TileSetEnum::topCorner, "topCorner", "TopCorner"},
            {TileSetEnum::outsideTopCorner, "outsideTopCorner", "OutsideTopCorner"},
            {TileSetEnum::floor, "floor", "Floor"},
            {TileSetEnum::blank, "blank", "Blank"},
            {TileSetEnum::xDoor, "xDoor", "XDoor"},
            {TileSetEnum::yDoor, "yDoor", "YDoor"},
            {TileSetEnum::insideXWall, "insideXWall", "InsideXWall"},
            {TileSetEnum::insideXWallEnd, "insideXWallEnd", "InsideXWallEnd"},
            {TileSetEnum::insideXWallEndBack, "insideXWallEndBack", "InsideXWallEndBack"},
            {TileSetEnum::insideYWall, "insideYWall", "InsideYWall"},
            {TileSetEnum::insideYWallEnd, "insideYWallEnd", "InsideYWallEnd"},
            {TileSetEnum::insideYWallEndBack, "insideYWallEndBack", "InsideYWallEndBack"},
            {TileSetEnum::insideLeftCorner, "insideLeftCorner", "InsideLeftCorner"},
            {TileSetEnum::insideRightCorner, "insideRightCorner", "InsideRightCorner"},
            {TileSetEnum::insideBottomCorner, "insideBottomCorner", "InsideBottomCorner"},
            {TileSetEnum::insideTopCorner, "insideTopCorner", "InsideTopCorner"},
            {TileSetEnum::joinY, "joinY", "JoinY"},
            {TileSetEnum::joinYRightCorner, "joinYRightCorner", "JoinYRightCorner"},
            {TileSetEnum::joinRightCorner, "joinRightCorner", "JoinRightCorner"},
            {TileSetEnum::joinOutXRightCorner, "joinOutXRightCorner", "JoinOutXRightCorner"},
            {TileSetEnum::joinOutX, "joinOutX", "JoinOutX"},
            {TileSetEnum::joinOutXTopCorner, "joinOutXTopCorner", "JoinOutXTopCorner"},
            {TileSetEnum::joinTopCorner, "joinTopCorner", "JoinTopCorner"},
            {TileSetEnum::joinOutYTopCorner, "joinOutYTopCorner", "JoinOutYTopCorner"},
            {TileSetEnum::joinOutY, "joinOutY", "JoinOutY"},
            {TileSetEnum::joinOutYLeftCorner, "joinOutYLeftCorner", "JoinOutYLeftCorner"},
            {TileSetEnum::joinLeftCorner, "joinLeftCorner", "JoinLeftCorner"},
            {TileSetEnum::joinXLeftCorner, "joinXLeftCorner", "JoinXLeftCorner"},
            {TileSetEnum::joinX, "joinX", "JoinX"},
            {TileSetEnum::joinXBottomCorner, "joinXBottomCorner", "JoinXBottomCorner"},
            {TileSetEnum::joinBottomCorner, "joinBottomCorner", "JoinBottomCorner"},
            {TileSetEnum::joinYBottomCorner, "joinYBottomCorner", "JoinYBottomCorner"},
        }};

        constexpr const char* basicSection = "Basic";
        constexpr const char* doorMapSection = "DoorMap";
    }

    TileSet::TileSet(const std::string& path) : mPath(path)
    {
        // Explicit paths: the reader must not go looking for the user settings.
        Settings::Settings reader(path, path);
        // A failed load only prints a message; reading goes on regardless, with every lookup below
        // falling back to its default.
        if (!reader.loadFromFile(path))
            std::fprintf(stderr, "Tile set file \"%s\" could not be read; its level has no tiles\n", path.c_str());

        for (const TileKey& entry : tileKeys)
        {
            // Default 0 and no weight check, so a missing key gives tile 0 and a negative tile
            // number is kept.
            int32_t tile = readNumber(reader, basicSection, entry.key, 0, false);
            mTiles[size_t(entry.kind)] = tile;
            // Called for every kind, even when its number is 0 or its section is absent. As a
            // result every kind's number ends up with an entry in mAlternatives and costs a draw
            // in getRandomTile.
            fillTile(tile, reader, entry.section);
        }

        // Reads keys prefix1 to prefix9 into the nine enumerators from `first` on, which relies on
        // upStairs1..9 (42 to 50) and downStairs1..9 (51 to 59) being consecutive. fillTile is not
        // called for the stairs tiles.
        auto readStairs =
            [&](const std::string& prefix, bool& onWall, TileSetEnum first, int32_t& xOffset, int32_t& yOffset)
        {
            onWall = reader.get<bool>(basicSection, prefix + "OnWall", false);
            for (int32_t i = 0; i < 9; i++)
                mTiles[size_t(first) + size_t(i)] =
                    readNumber(reader, basicSection, prefix + std::to_string(i + 1), 0, false);
            xOffset = readNumber(reader, basicSection, prefix + "XOffset", 0, false);
            yOffset = readNumber(reader, basicSection, prefix + "YOffset", 0, false);
        };
        readStairs("upStairs", upStairsOnWall, TileSetEnum::upStairs1, upStairsXOffset, upStairsYOffset);
        readStairs("downStairs", downStairsOnWall, TileSetEnum::downStairs1, downStairsXOffset, downStairsYOffset);

        loadDoorMap(reader);
    }

    // Checked before indexing, so a value cast from outside 0 to 59 stops the program through
    // release_assert instead of reading past mTiles.
    int32_t TileSet::convert(TileSetEnum kind) const
    {
        int32_t index = int32_t(kind);
        if (index < 0 || index >= tileSetKindCount)
            release_assert(false && "tried to convert invalid tile");
        return mTiles[size_t(index)];
    }

    int32_t TileSet::getRandomTile(Random::Rng& rng, int32_t tile) const
    {
        auto found = mAlternatives.find(tile);
        if (found == mAlternatives.end())
            return tile;
        const Alternatives& entry = found->second;

        // First draw: the tile itself stays when its normal weight is at least the draw. With
        // normal 40, a draw of 30 keeps the tile and a draw of 55 goes on to the alternatives.
        int32_t keep = rng.randomInRange(0, 100);
        if (entry.normalWeight >= keep)
            return tile;

        // The second draw is walked through the alternatives in file order, subtracting each
        // weight until one covers what remains. With (7, 10) and (9, 20) and a draw of 25, tile 7
        // is skipped (25 > 10, 15 left) and tile 9 is returned (20 >= 15).
        int32_t choice = rng.randomInRange(0, entry.weightSum);
        for (const auto& [alternative, weight] : entry.tiles)
        {
            if (weight >= choice)
                return alternative;
            choice -= weight;
        }
        // Weights are never negative, so the walk always ends above; a section
        // holding only "normal" comes here.
        return tile;
    }

    // Without the section, the entry keeps normalWeight 100 and no alternatives. It is still
    // stored, replacing whatever an earlier kind with the same tile number had set.
    void TileSet::fillTile(int32_t tile, Settings::Settings& settings, const std::string& section)
    {
        Alternatives entry;
        if (settings.isSectionExists(section))
        {
            // Summed in 64 bits so that the overflow test below can see a total past int32.
            int64_t sum = 0;
            for (const std::string& key : settings.getPropertiesInSection(section))
            {
                // The key "normal" holds the tile's own weight; every other key is an alternative
                // tile number.
                if (key == "normal")
                    continue;
                // Read in weight mode, so a negative weight is reported and counted as 0.
                int32_t weight = readNumber(settings, section, key, 0, true);
                entry.tiles.emplace_back(tileNumberFromKey(key), weight);
                sum += weight;
            }
            // Read after the loop. Inside an existing section, a missing "normal" key gives 0, not
            // the struct's 100.
            entry.normalWeight = readNumber(settings, section, "normal", 0, true);

            // Only the alternatives are dropped and normalWeight keeps its value. The first draw
            // still happens, and a losing draw then falls through to the tile itself.
            if (sum > std::numeric_limits<int32_t>::max())
            {
                std::fprintf(stderr,
                             "Tile set file \"%s\": the weights of section [%s] add up to more than %d; "
                             "its alternatives are ignored\n",
                             mPath.c_str(), section.c_str(), std::numeric_limits<int32_t>::max());
                entry.tiles.clear();
                sum = 0;
            }
            entry.weightSum = int32_t(sum);
        }
        mAlternatives[tile] = std::move(entry);
    }

    // Each pair is stored both ways, so "5=9" maps 5 to 9 and 9 to 5. A later pair touching the
    // same number overwrites the earlier mapping.
    void TileSet::loadDoorMap(Settings::Settings& settings)
    {
        for (const std::string& key : settings.getPropertiesInSection(doorMapSection))
        {
            int32_t a = tileNumberFromKey(key);
            int32_t b = readNumber(settings, doorMapSection, key, 0, false);
            mDoorMap[a] = b;
            mDoorMap[b] = a;
        }
    }

    // For example, "  -12x" skips the blanks, takes the sign, reads 12, stops at x and returns
    // -12. "abc" returns 0, and "99999999999" returns 2147483647.
    int32_t TileSet::tileNumberFromKey(const std::string& key)
    {
        size_t i = 0;
        while (i < key.size() && std::isspace(static_cast<unsigned char>(key[i])))
            i++;
        bool negative = false;
        if (i < key.size() && (key[i] == '+' || key[i] == '-'))
        {
            negative = key[i] == '-';
            i++;
        }
        int64_t value = 0;
        bool overflow = false;
        for (; i < key.size() && key[i] >= '0' && key[i] <= '9'; i++)
        {
            value = value * 10 + (key[i] - '0');
            // The bound is one above the int32 maximum so that -2147483648 can still be read.
            // Stopping at once keeps the value bounded on long digit strings.
            if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            {
                overflow = true;
                break;
            }
        }
        if (negative)
            return overflow || -value < std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::min()
                                                                            : int32_t(-value);
        return overflow || value > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                       : int32_t(value);
    }

    // Reading into 64 bits lets out-of-range values be reported here rather than silently
    // narrowed.
    int32_t TileSet::readNumber(Settings::Settings& settings, const std::string& section, const std::string& key,
                                int32_t defaultValue, bool weight) const
    {
        const char* problem = nullptr;
        int64_t value = defaultValue;
        // The catches turn exceptions from the settings read into reported problems, so one bad
        // value never aborts loading.
        try
        {
            value = settings.get<long long>(section, key, defaultValue);
            if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
                problem = "does not fit 32 bits";
            else if (weight && value < 0)
                problem = "is a negative weight";
        }
        catch (const std::out_of_range&)
        {
            problem = "does not fit 32 bits";
        }
        catch (const std::invalid_argument&)
        {
            problem = "is not a number";
        }
        if (!problem)
            return int32_t(value);

        // The message echoes the raw text of the value, read a second time as a string.
        std::fprintf(stderr, "Tile set file \"%s\": section [%s], key %s holds \"%s\", which %s; using %d\n",
                     mPath.c_str(), section.c_str(), key.c_str(), settings.get<std::string>(section, key, "").c_str(),
                     problem, defaultValue);
        return defaultValue;
    }
}
