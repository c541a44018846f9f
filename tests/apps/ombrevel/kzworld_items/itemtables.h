/*
 * Gathers what the item suites share: named ids for the base items in the order tables() adds
 * them, the tables themselves built once per process, a fixture that points a fake engine at them
 * and owns a factory over the fixed-choice generator, and helpers that turn a save into text and
 * run a loader over text. saveText and loadText pair up, so a suite can save with one, load with
 * the other and compare the texts.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>

#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/item.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <components/diabloexe/diabloexe.h>
#include <components/random/dummyrng.h>
#include <components/serial/textstream.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/savetext.h>

#include <gtest/gtest.h>

// The base items every item suite shares, and a fixture that installs them
// behind a fake engine.

namespace ItemTest
{
    using KzWorld::ItemId;

    // Each id is the position of its record in tables(), so the order of the add calls below must
    // match; itemCount, the list size, is the first id past the end.
    constexpr ItemId gold = ItemId::gold;
    constexpr ItemId sword = ItemId(1);    // one-handed weapon, 1 x 3
    constexpr ItemId buckler = ItemId(2);  // shield, 2 x 2
    constexpr ItemId bow = ItemId(3);      // two-handed ranged weapon, 2 x 3
    constexpr ItemId potion = ItemId(4);   // usable, 1 x 1
    constexpr ItemId ring = ItemId(5);     // 1 x 1
    constexpr ItemId amulet = ItemId(6);   // 1 x 1
    constexpr ItemId helm = ItemId(7);     // 2 x 2
    constexpr ItemId plate = ItemId(8);    // body armour, 2 x 3, indestructible
    constexpr ItemId greatAxe = ItemId(9); // two-handed melee weapon, 2 x 3
    constexpr ItemId staff = ItemId(10);   // two-handed staff with charges, 1 x 3
    constexpr ItemId dagger = ItemId(11);  // one-handed weapon, 1 x 2
    constexpr ItemId rock = ItemId(12);    // neither weapon nor armour, 1 x 1, not usable
    constexpr ItemId scroll = ItemId(13);  // usable, no requirements
    constexpr ItemId itemCount = ItemId(14);

    /// The shared table: built once per process, read-only.
    inline const DiabloExe::DiabloExe& tables()
    {
        // A function-local static: the builder runs on the first call only, and every later call
        // and every suite reads the same object until the process ends.
        static std::unique_ptr<DiabloExe::DiabloExe> exe = []
        {
            using Fixtures::baseItem;
            Fixtures::ItemTableBuilder builder;

            auto goldRecord = baseItem("Gold", 11, 0, 0);
            builder.add(goldRecord);

            auto swordRecord = baseItem("Short Sword", 1, 1, 1);
            swordRecord.minAttackDamage = 2;
            swordRecord.maxAttackDamage = 6;
            swordRecord.durability = 20;
            swordRecord.reqStr = 18;
            swordRecord.price = 120;
            // The trailing 1, 3 matches the size noted beside `sword`; each sized record below
            // follows the same pattern.
            builder.add(swordRecord, 1, 3);

            auto bucklerRecord = baseItem("Buckler", 5, 2, 1);
            bucklerRecord.minArmourClass = 1;
            // Unequal bounds make the buckler's armour class cost one draw, 3 over the fixed
            // choice.
            bucklerRecord.maxArmourClass = 5;
            bucklerRecord.durability = 16;
            bucklerRecord.price = 30;
            builder.add(bucklerRecord, 2, 2);

            auto bowRecord = baseItem("Long Bow", 3, 1, 2);
            bowRecord.minAttackDamage = 1;
            bowRecord.maxAttackDamage = 6;
            bowRecord.durability = 35;
            bowRecord.reqStr = 25;
            bowRecord.reqDex = 30;
            builder.add(bowRecord, 2, 3);

            auto potionRecord = baseItem("Potion of Healing", 0, 3, 0);
            // Only the potion and the scroll are marked usable; the rock is the unusable
            // counterpart.
            potionRecord.isUsable = 1;
            potionRecord.price = 50;
            builder.add(potionRecord);

            builder.add(baseItem("Ring", 12, 3, 5));
            builder.add(baseItem("Amulet", 13, 3, 6));

            auto helmRecord = baseItem("Cap", 7, 2, 4);
            helmRecord.minArmourClass = 1;
            helmRecord.maxArmourClass = 3;
            helmRecord.durability = 15;
            builder.add(helmRecord, 2, 2);

            auto plateRecord = baseItem("Plate", 9, 2, 3);
            // Bounds 40 to 50 give 45 over the fixed choice; suites use the plate to check that
            // armour draws stay in range.
            plateRecord.minArmourClass = 40;
            plateRecord.maxArmourClass = 50;
            plateRecord.durability = 255;
            plateRecord.reqStr = 60;
            builder.add(plateRecord, 2, 3);

            auto axeRecord = baseItem("Great Axe", 2, 1, 2);
            axeRecord.minAttackDamage = 12;
            axeRecord.maxAttackDamage = 30;
            axeRecord.durability = 50;
            axeRecord.reqStr = 80;
            builder.add(axeRecord, 2, 3);

            auto staffRecord = baseItem("Short Staff of Charged Bolt", 10, 1, 2);
            staffRecord.minAttackDamage = 2;
            staffRecord.maxAttackDamage = 4;
            staffRecord.durability = 25;
            staffRecord.magicCode = 23;
            staffRecord.reqMagic = 20;
            staffRecord.price = 520;
            builder.add(staffRecord, 1, 3);

            auto daggerRecord = baseItem("Dagger", 1, 1, 1);
            daggerRecord.minAttackDamage = 1;
            daggerRecord.maxAttackDamage = 4;
            daggerRecord.durability = 16;
            builder.add(daggerRecord, 1, 2);

            builder.add(baseItem("Rock", 0, 3, 0));

            auto scrollRecord = baseItem("Scroll of Identify", 0, 3, 0);
            scrollRecord.isUsable = 1;
            scrollRecord.price = 100;
            builder.add(scrollRecord);
            return builder.load();
        }();
        return *exe;
    }

    /// Installs the shared tables behind a fake engine, and a factory over the
    /// fixed-choice generator.
    class ItemTablesTest : public testing::Test
    {
    protected:
        // Members are built before this body runs, so `factory` exists before the engine gets its
        // tables; the factory reads tables() directly and does not need the engine.
        ItemTablesTest() { engine.tables = &tables(); }

        KzWorld::Item make(ItemId id) const { return factory.generateBaseItem(id); }

        TestDoubles::FakeEngine engine;
        // DummyRng::instance is one shared object, so every fixture's factory draws from it.
        KzWorld::ItemFactory factory{tables(), Random::DummyRng::instance};
    };

    /// The text of whatever `write` saves.
    template <typename Write> std::string saveText(Write&& write)
    {
        // Forwards `write` unchanged to the fixture helper, instantiated for GameSaver, and
        // returns the text it produces.
        return Fixtures::savedText<KzSaveGame::GameSaver>(std::forward<Write>(write));
    }

    /// Runs `read` over a loader on `saved`.
    template <typename Read> void loadText(const std::string& saved, Read&& read)
    {
        // Both stream and loader stay alive until `read` returns, so the loader can read from the
        // stream throughout.
        Serial::TextReadStream stream(saved);
        KzSaveGame::GameLoader loader(stream);
        read(loader);
    }
}
