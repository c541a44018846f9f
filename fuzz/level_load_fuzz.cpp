// Arbitrary text as a saved level (a save file or a peer's message): either
// a level that answers every query from inside its tables, or LoadError. A
// level that loads must save, load and save again to the same text.
//
// The tables a save names come from a small archive made at start-up. The
// working directory holds a file far larger than any table and a named pipe,
// which a save may name too: the load must neither read the one whole nor wait
// on the other.

#include <components/level/level.h>
#include <components/serial/loader.h>
#include <components/serial/textstream.h>

#include <fuzz/fuzzarchive.h>
#include <fuzz/fuzzhostilefiles.h>
#include <tests/fixtures/savetext.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
    using Fixtures::saveText;

    Level::Level load(const std::string& text)
    {
        Serial::TextReadStream stream(text);
        Serial::Loader loader(stream);
        return Level::Level(loader);
    }

    void query(Level::Level& level, int32_t x, int32_t y)
    {
        Level::MinPillar pillar = level.get({x, y});
        for (int32_t i = 0; i < int32_t(pillar.size()); i++)
            if (pillar[i] == 0xFFFF && pillar.index() < 0)
                __builtin_trap();
        level.isStairs(x, y);
        if (level.isDoor({x, y}))
            level.activateDoor({x, y});
        level.minPillar(pillar.index());
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Two tiles, five pillars of 10 entries, flags for four of them.
    Fuzz::openArchiveOf({{"t.til", std::string("\0\0\1\0\2\0\3\0\4\0\3\0\2\0\1\0", 16)},
                         {"t.min", std::string(100, '\x81')},
                         {"t.sol", std::string("\0\1\0\1", 4)}},
                        "/tmp/level-load-fuzz-XXXXXX");
    Fuzz::enterDirectoryOfHostileFiles("/tmp/level-load-fuzz-files-XXXXXX");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    try
    {
        Level::Level level = load(text);
        // A border around the map and a bounded part of a large one.
        for (int32_t y = -1; y <= level.height() && y < 64; y++)
            for (int32_t x = -1; x <= level.width() && x < 64; x++)
                query(level, x, y);
        query(level, level.width(), level.height());
        query(level, level.upStairsPos().x, level.upStairsPos().y);
        query(level, level.downStairsPos().x, level.downStairsPos().y);

        std::string saved = saveText(level);
        if (saveText(load(saved)) != saved)
            __builtin_trap();
    }
    catch (const Serial::LoadError&)
    {
    }
    return 0;
}
