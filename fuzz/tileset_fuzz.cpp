// Arbitrary bytes as a hand-edited tile set file. Loading must either take
// a value or report it and use the default; every tile, alternative draw,
// door pair and the conversion of a small layout must then work with
// whatever was loaded, never crash or draw from an empty range.

#include <apps/ombrevel/kzlevelgen/basic.h>
#include <apps/ombrevel/kzlevelgen/isometric.h>
#include <apps/ombrevel/kzlevelgen/tileset.h>
#include <components/level/dun.h>
#include <components/random/rngmersennetwister.h>
#include <fuzz/fuzzscratch.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
    /// A room in rock with both stairs in it, the smallest layout that
    /// reaches every step of the conversion.
    Level::Dun smallLayout()
    {
        const char* rows[] = {"       ", " ##### ", " #...# ", " #<.># ", " #+D+# ", " ##### ", "       "};
        Level::Dun basic(7, 7);
        for (int y = 0; y < 7; y++)
        {
            for (int x = 0; x < 7; x++)
            {
                KzLevelGen::Basic cell = KzLevelGen::Basic::blank;
                switch (rows[y][x])
                {
                    case '#': cell = KzLevelGen::Basic::wall; break;
                    case '.': cell = KzLevelGen::Basic::floor; break;
                    case '+': cell = KzLevelGen::Basic::insideWall; break;
                    case 'D': cell = KzLevelGen::Basic::door; break;
                    case '<': cell = KzLevelGen::Basic::upStairs; break;
                    case '>': cell = KzLevelGen::Basic::downStairs; break;
                    default: break;
                }
                basic.get(x, y) = int32_t(cell);
            }
        }
        return basic;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = Fuzz::quietScratchDirectory("tileset-fuzz-XXXXXX") + "/l1.ini";
    Fuzz::writeInput(path, data, size);

    KzLevelGen::TileSet tileSet(path);
    Random::RngMersenneTwister rng{uint32_t(size)};
    for (int32_t kind = 0; kind < KzLevelGen::tileSetKindCount; kind++)
    {
        int32_t tile = tileSet.convert(KzLevelGen::TileSetEnum(kind));
        for (int i = 0; i < 4; i++)
            (void)tileSet.getRandomTile(rng, tile);
    }
    for (const auto& [from, to] : tileSet.getDoorMap())
    {
        (void)tileSet.getRandomTile(rng, from);
        (void)tileSet.getRandomTile(rng, to);
    }

    Level::Dun basic = smallLayout();
    Vec2<int> up;
    Vec2<int> down;
    (void)KzLevelGen::convertToTiles(rng, tileSet, basic, up, down);
    return 0;
}
