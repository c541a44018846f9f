// Arbitrary text as a whole saved world (a save file, or the map a server
// sends a joining client): either a world that loads, saves, loads again and
// saves to the same text, and then plays for a second with a peer joining,
// heroes walking, changing level and aiming, its render state filled every
// tick; or Serial::LoadError. Nothing may end the program, and no tick may run
// for ever.
//
// The level files a save names come from the synthetic game's archive, made
// at start-up and opened; dungeon levels that the world makes while it plays
// come from the small test generator. The working directory holds a file far
// larger than any level file and a named pipe, which a save may name too.

#include <apps/ombrevel/kzrender/renderstate.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/hoverstatus.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/serial/textstream.h>
#include <fuzz/fuzzarchive.h>
#include <fuzz/fuzzhostilefiles.h>
#include <fuzz/fuzzworld.h>
#include <tests/apps/ombrevel/doubles/testlevelgenerator.h>
#include <tests/apps/ombrevel/doubles/worldtext.h>
#include <tests/fixtures/syntheticgame.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
    using TestDoubles::saveText;

    Fuzz::WorldServices* setup = nullptr;

    std::unique_ptr<KzWorld::World> load(const std::string& text)
    {
        auto world = std::make_unique<KzWorld::World>(*setup->exe, 0, TestDoubles::generateTestLevel);
        Serial::TextReadStream stream(text);
        KzSaveGame::GameLoader loader(stream);
        world->load(loader);
        return world;
    }

    /// A second of play: a peer joins, every hero walks about and aims at
    /// whoever stands nearby, the first goes down a level and back up.
    void play(KzWorld::World& world)
    {
        using KzWorld::PlayerInput;
        world.setFirstPlayerAsCurrent();
        KzRender::RenderState state;
        KzWorld::HoverStatus hover;
        for (int32_t tick = 0; tick < 60; tick++)
        {
            std::vector<PlayerInput> inputs;
            if (tick == 1)
                inputs.emplace_back(PlayerInput::PlayerJoinedData{77}, -1);
            const std::vector<KzWorld::Player*>& players = world.getPlayers();
            for (size_t i = 0; i < players.size() && i < 4; i++)
            {
                const int32_t id = players[i]->getId();
                const Vec2<int32_t> here = players[i]->mMoveHandler.getCurrentPosition().current();
                if (tick % 10 == int32_t(i))
                    inputs.emplace_back(PlayerInput::TargetTileData{here.x + 3 - tick % 7, here.y + tick % 5 - 2}, id);
                if (tick % 15 == 7)
                    inputs.emplace_back(PlayerInput::TargetActorData{id + 1}, id);
                if (tick % 20 == 13)
                    inputs.emplace_back(PlayerInput::CastSpellData{here.x + 2, here.y}, id);
            }
            if (!players.empty() && (tick == 20 || tick == 40))
                inputs.emplace_back(PlayerInput::ChangeLevelData{uint8_t(tick == 20 ? 1 : 0)}, players[0]->getId());
            world.update(false, inputs);

            std::vector<KzWorld::Actor*> actors;
            world.getAllActors(actors);
            hover.mHoveredActorId = actors.empty() ? -1 : actors[size_t(tick) % actors.size()]->getId();
            hover.mHoveredItemTile = Vec2<int32_t>(tick % 12, tick / 12);
            world.fillRenderState(&state, hover);
            if (KzWorld::GameLevel* level = world.getCurrentLevel())
                hover.getDescription(*level);
            setup->renderer.services.tileUnderPoint = KzRender::TileUnderPoint{hover.mHoveredItemTile, tick % 2 == 0};
            world.targetedActor({tick, tick});
            world.targetedItem({tick, tick});
        }
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const Fixtures::SyntheticGameFiles game = Fixtures::syntheticGameFiles();
    Fuzz::openArchiveOf(game.archive, "/tmp/world-load-fuzz-XXXXXX");
    Fuzz::enterDirectoryOfHostileFiles("/tmp/world-load-fuzz-files-XXXXXX");

    setup = new Fuzz::WorldServices();
    setup->renderer.services.setAnimLengths(game.archive);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The doubles record what they are asked; only this run's records are kept.
    setup->endpoint.registeredPeers.clear();
    setup->endpoint.players.clear();
    setup->sounds.music.clear();
    setup->sounds.sounds.clear();
    setup->renderer.services.requests.clear();
    std::unique_ptr<KzWorld::World> world;
    try
    {
        world = load(text);
    }
    catch (const Serial::LoadError&)
    {
        return 0;
    }

    // Whatever loaded saves in a form that loads back to itself.
    const std::string saved = saveText(*world);
    try
    {
        if (saveText(*load(saved)) != saved)
            __builtin_trap();
    }
    catch (const Serial::LoadError&)
    {
        __builtin_trap();
    }

    play(*world);
    saveText(*world);
    return 0;
}
