#include <apps/ombrevel/gui/savegame.h>

#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/serial/textstream.h>

#include <cstdio>

namespace KzGui
{
    std::string saveGame(const KzWorld::World& world, const std::string& path)
    {
        Serial::TextWriteStream stream;
        {
            KzSaveGame::GameSaver saver(stream);
            world.save(saver);
        }
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return "cannot open " + path;
        const auto [data, size] = stream.getData();
        std::fwrite(data, 1, size, file);
        std::fclose(file);
        return {};
    }
}
