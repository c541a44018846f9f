// Arbitrary bytes as a body the server sent a client: a map whose world loads
// (over the synthetic game's tables and level files) and whose hero is looked
// for; tick lists that write back to a body that reads the same; a world dump;
// or Serial::LoadError. No count read from it may size an allocation, and
// nothing may end the program.

#include <apps/ombrevel/engine/net/protocol.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerfactory.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <components/io/kzio.h>
#include <components/random/dummyrng.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/apps/ombrevel/doubles/fakerenderer.h>
#include <tests/apps/ombrevel/doubles/testlevelgenerator.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/mpqbuilder.h>
#include <tests/fixtures/syntheticgame.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
    struct Setup
    {
        Setup()
            : exe(Fixtures::loadTables(Fixtures::syntheticExe())), kitItems(*exe, Random::DummyRng::instance),
              playerFactory(*exe, kitItems), waiting(*exe, 0, TestDoubles::generateTestLevel)
        {
            engine.tables = exe.get();
            engine.endpoint = &endpoint;
            engine.factory = &playerFactory;
            engine.gui = &gui;
        }

        std::unique_ptr<DiabloExe::DiabloExe> exe;
        KzWorld::ItemFactory kitItems;
        KzWorld::PlayerFactory playerFactory;
        TestDoubles::FakeEngine engine;
        TestDoubles::FakeThreadManager sounds;
        TestDoubles::FakeGuiManager gui;
        TestDoubles::FakeMultiplayer endpoint;
        TestDoubles::ScopedFakeRenderer renderer;
        /// The world a client waits in; maps load beside it.
        KzWorld::World waiting;
    };

    Setup* setup = nullptr;

    uint32_t read32(const std::string& bytes, size_t at)
    {
        uint32_t value = 0;
        if (at + 4 <= bytes.size())
            std::memcpy(&value, bytes.data() + at, 4);
        return value;
    }

    std::string writeBack(const std::vector<Engine::TickInputs>& ticks)
    {
        Engine::MessageWriter writer(Engine::MessageType::InputsToClient);
        for (const Engine::TickInputs& entry : ticks)
        {
            writer.saver().save(true);
            writer.saver().save(entry.tick);
            writer.saver().save(uint32_t(entry.inputs.size()));
            for (const KzWorld::PlayerInput& input : entry.inputs)
                input.save(writer.saver());
        }
        writer.saver().save(false);
        return writer.text();
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char directory[] = "/tmp/net-client-fuzz-XXXXXX";
    if (!mkdtemp(directory))
        std::abort();
    const std::string archive = std::string(directory) + "/game.mpq";
    Fixtures::SyntheticGameFiles game = Fixtures::syntheticGameFiles();
    Fixtures::MpqBuilder builder;
    for (const auto& [name, contents] : game.archive)
    {
        std::string archiveName = name;
        std::replace(archiveName.begin(), archiveName.end(), '/', '\\');
        builder.add(archiveName, contents);
    }
    builder.write(archive);
    if (!KzIO::init(archive, ""))
        std::abort();
    // The open archive stays readable; nothing is left behind in /tmp.
    unlink(archive.c_str());
    rmdir(directory);

    setup = new Setup();
    for (const auto& [name, bytes] : game.archive)
    {
        if (!name.ends_with(".cel") && !name.ends_with(".cl2"))
            continue;
        uint32_t first = read32(bytes, 0);
        setup->renderer.services.setAnimLength(name, int32_t(first == 32 ? read32(bytes, read32(bytes, 0)) : first));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string body(reinterpret_cast<const char*>(data), size);
    setup->endpoint.registeredPeers.clear();
    setup->endpoint.players.clear();
    setup->renderer.services.requests.clear();
    try
    {
        Engine::MessageReader reader(body);
        switch (reader.type())
        {
            case Engine::MessageType::MapToClient:
            {
                Engine::MessageReader::Map map = reader.readMap(setup->waiting);
                if (KzWorld::Player* hero = Engine::mapHero(*map.world, map.actorId))
                {
                    map.world->addCurrentPlayer(hero);
                    map.world->update(false, {});
                }
                Engine::worldDump(*map.world);
                break;
            }
            case Engine::MessageType::InputsToClient:
            {
                std::vector<Engine::TickInputs> ticks = reader.readInputs();
                try
                {
                    Engine::MessageReader again(writeBack(ticks));
                    if (again.readInputs() != ticks)
                        __builtin_trap();
                }
                catch (const Serial::LoadError&)
                {
                    __builtin_trap();
                }
                break;
            }
            case Engine::MessageType::VerifyToClient: reader.readVerify(); break;
            default: break;
        }
    }
    catch (const Serial::LoadError&)
    {
    }
    return 0;
}
