// Arbitrary bytes as the commands peers send to a hero: each command is a
// type byte and the raw bytes of its payload (bit 7 of the type byte folds
// every 32-bit field into a small range, so that tiles, cells, hotkeys,
// spells and actors near the hero come up often). Every command is applied to
// a warrior standing between a monster and a town NPC on a dungeon level with
// the town above and another level below, and the levels run three ticks
// after each. No command may stop the program or touch memory it does not
// own, and the world saves afterwards.

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/monster.h>
#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/playerfactory.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/diabloexe/diabloexe.h>
#include <components/random/dummyrng.h>
#include <components/serial/textstream.h>
#include <fuzz/fuzzsprites.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/fixtures/fakeexe.h>
#include <tests/fixtures/gridlevel.h>
#include <tests/fixtures/itemtables.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <type_traits>

namespace
{
    struct Setup
    {
        Setup()
        {
            engine.tables = tables.get();
            engine.gui = &gui;
        }

        std::unique_ptr<DiabloExe::DiabloExe> tables = Fixtures::loadTables(Fixtures::syntheticExe());
        TestDoubles::FakeEngine engine;
        TestDoubles::FakeGuiManager gui;
        Fuzz::Sprites sprites{1, 12};
        KzRender::Renderer renderer{sprites};
        Fixtures::GridLevels levels;
        KzWorld::ItemFactory kitItems{*tables, Random::DummyRng::instance};
        KzWorld::PlayerFactory factory{*tables, kitItems};
    };

    Setup& setup()
    {
        static Setup instance;
        return instance;
    }

    KzWorld::GameLevel& addLevel(KzWorld::World& world, int32_t index)
    {
        Level::Level map = Fixtures::GridLevels::open(24, 24);
        map.mPrevious = index - 1;
        map.mNext = index + 1;
        auto level = std::make_unique<KzWorld::GameLevel>(world, std::move(map), size_t(index));
        KzWorld::GameLevel& result = *level;
        world.insertLevel(size_t(index), std::move(level));
        return result;
    }

    template <typename A> A& place(std::unique_ptr<A> actor, KzWorld::GameLevel& level, Vec2<int32_t> tile)
    {
        A* placed = actor.release();
        placed->teleport(&level, KzWorld::Position(tile, Misc::Direction(Misc::Direction8::south)));
        return *placed;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static_assert(std::is_trivially_copyable_v<KzWorld::PlayerInput::Data>);
    Setup& fixed = setup();
    // The interface double records every call; only this run's are kept.
    fixed.gui.closeAllPanelsCalls = 0;
    fixed.gui.talkedTo.clear();

    KzWorld::World world(*fixed.tables, 1);
    addLevel(world, 0);
    KzWorld::GameLevel& dungeon = addLevel(world, 1);
    addLevel(world, 2);
    KzWorld::Player& hero = place(fixed.factory.create(world, KzWorld::PlayerClass::warrior), dungeon, {10, 10});
    place(std::make_unique<KzWorld::Monster>(world, fixed.tables->getMonster("Gloom Wisp")), dungeon, {13, 10});
    place(std::make_unique<KzWorld::Actor>(world, *fixed.tables->getNpcs().front(), *fixed.tables), dungeon, {8, 8});
    world.addCurrentPlayer(&hero);
    auto& behaviour = static_cast<KzWorld::PlayerBehaviour&>(*hero.getBehaviour());

    constexpr size_t payloadSize = sizeof(KzWorld::PlayerInput::Data);
    size_t at = 0;
    for (int32_t command = 0; command < 64 && at + 1 + payloadSize <= size; command++)
    {
        uint8_t typeByte = data[at];
        uint8_t payload[payloadSize];
        std::memcpy(payload, data + at + 1, payloadSize);
        at += 1 + payloadSize;
        if (typeByte & 0x80)
        {
            for (size_t field = 0; field + sizeof(int32_t) <= payloadSize; field += sizeof(int32_t))
            {
                int32_t value;
                std::memcpy(&value, payload + field, sizeof(value));
                value %= 30;
                std::memcpy(payload + field, &value, sizeof(value));
            }
        }

        KzWorld::PlayerInput input;
        input.mType = KzWorld::PlayerInput::Type(typeByte & 0x7f);
        input.mActorId = hero.getId();
        std::memcpy(&input.mData, payload, payloadSize);
        behaviour.addInput(input);

        for (int32_t tick = 0; tick < 3; tick++)
        {
            world.advanceTick();
            if (KzWorld::GameLevel* level = hero.getLevel())
                level->update(false);
        }
    }

    Serial::TextWriteStream stream;
    KzSaveGame::GameSaver saver(stream);
    for (size_t index = 0; index < 3; index++)
        world.getLevel(index)->save(saver);
    return 0;
}
