/*
 * Both overloads delegate to the save-text fixture with the game saver, so tests compare exactly
 * what a save writes.
 */
#include <tests/apps/ombrevel/doubles/worldtext.h>

#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <tests/fixtures/savetext.h>

namespace TestDoubles
{
    std::string saveText(const KzWorld::World& world)
    {
        return Fixtures::saveText<KzSaveGame::GameSaver>(world);
    }

    std::string saveText(const KzWorld::GameLevel& level)
    {
        return Fixtures::saveText<KzSaveGame::GameSaver>(level);
    }
}
