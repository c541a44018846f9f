/*
 * Serializes the world into an in-memory text stream, then hands the bytes to replaceFile,
 * returning an empty string on success or a message that also goes to standard error.
 */
#include <apps/ombrevel/gui/savegame.h>

#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/misc/replacefile.h>
#include <components/serial/textstream.h>

#include <iostream>

namespace KzGui
{
    std::string saveGame(const KzWorld::World& world, const std::string& path)
    {
        Serial::TextWriteStream stream;
        {
            // The saver's scope ends before the data is read, so whatever it does on destruction
            // reaches the stream first.
            KzSaveGame::GameSaver saver(stream);
            world.save(saver);
        }
        const auto [data, size] = stream.getData();
        // Written whole or not at all, so a failed save never costs the old one.
        std::string reason;
        if (Misc::replaceFile(path, std::string(reinterpret_cast<const char*>(data), size), &reason) ==
            Misc::ReplaceResult::replaced)
            return {};
        std::string failure = "Could not save the game to " + path + ": " + reason;
        std::cerr << failure << std::endl;
        return failure;
    }
}
