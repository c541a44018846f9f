// Arbitrary bytes as the saved records of items, inventories, the smith's
// stock, inventory targets and animation players: the first byte picks the
// record, the rest is its text. Every load either succeeds or throws
// LoadError; what loaded can be used (every inventory cell clicked, gold moved)
// without touching memory outside a grid, and saves, loads and saves again to
// the same text.

#include <apps/ombrevel/kzrender/animationplayer.h>
#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzworld/basicinventory.h>
#include <apps/ombrevel/kzworld/characterinventory.h>
#include <apps/ombrevel/kzworld/equiptarget.h>
#include <apps/ombrevel/kzworld/item.h>
#include <apps/ombrevel/kzworld/itemfactory.h>
#include <apps/ombrevel/kzworld/storedata.h>
#include <components/diabloexe/diabloexe.h>
#include <components/random/dummyrng.h>
#include <components/serial/textstream.h>
#include <fuzz/fuzzsprites.h>
#include <tests/apps/ombrevel/doubles/fakeengine.h>
#include <tests/fixtures/itemtables.h>
#include <tests/fixtures/savetext.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace
{
    // Built once, on the first input, and shared by every later input; the engine double and the
    // item factory read the tables that `exe` owns.
    struct Setup
    {
        Setup()
        {
            // Five base items go into the synthetic tables, and Potion is flagged usable so that
            // usable items appear in them too.
            Fixtures::ItemTableBuilder builder;
            builder.add(Fixtures::baseItem("Gold", 11, 0, 0));
            builder.add(Fixtures::baseItem("Sword", 1, 1, 1), 1, 3);
            builder.add(Fixtures::baseItem("Shield", 5, 2, 1), 2, 2);
            builder.add(Fixtures::baseItem("Bow", 3, 1, 2), 2, 3);
            auto potion = Fixtures::baseItem("Potion", 0, 3, 0);
            potion.isUsable = 1;
            builder.add(potion);
            // `exe` has to exist before the next lines, because both `engine.tables` and the
            // factory take it.
            exe = builder.load();
            engine.tables = exe.get();
            renderer = std::make_unique<KzRender::Renderer>(sprites);
            // The factory keeps a reference to `*exe`; it is declared after `exe`, so it is
            // destroyed first and never sees freed tables.
            factory = std::make_unique<KzWorld::ItemFactory>(*exe, Random::DummyRng::instance);
        }

        std::unique_ptr<DiabloExe::DiabloExe> exe;
        TestDoubles::FakeEngine engine;
        Fuzz::Sprites sprites{0, 5};
        std::unique_ptr<KzRender::Renderer> renderer;
        std::unique_ptr<KzWorld::ItemFactory> factory;
    };

    // Runs `save` on a GameSaver through the fixture and returns the text it wrote.
    template <typename Save> std::string saveText(Save&& save)
    {
        return Fixtures::savedText<KzSaveGame::GameSaver>(std::forward<Save>(save));
    }

    /// Loads `text` into a fresh T with `load`, saves it, loads that again and
    /// checks the second save is the same text; then hands the loaded T to `use`.
    template <typename T, typename Make, typename Load, typename Save, typename Use>
    void roundTrip(const std::string& text, Make make, Load load, Save save, Use use)
    {
        // A LoadError from the first load leaves roundTrip at once, so `use` only ever sees an
        // object that loaded.
        std::unique_ptr<T> first = make();
        {
            Serial::TextReadStream stream(text);
            KzSaveGame::GameLoader loader(stream);
            load(*first, loader);
        }
        // The braces above end the first stream and loader before this save begins.
        std::string saved = saveText([&](auto& saver) { save(*first, saver); });
        // A fresh object, so the reload cannot inherit anything from `first`.
        std::unique_ptr<T> second = make();
        {
            Serial::TextReadStream stream(saved);
            KzSaveGame::GameLoader loader(stream);
            load(*second, loader);
        }
        // The second save is compared with the first save, not with the input, because arbitrary
        // text that loads need not already be in saved form.
        if (saveText([&](auto& saver) { save(*second, saver); }) != saved)
            std::abort();
        use(*first);
    }

    // An empty callback is set before any swap, so each change in a cell calls a callback that
    // does nothing.
    void useInventory(KzWorld::BasicInventory& grid, const KzWorld::ItemFactory& factory)
    {
        grid.setChangedCallback([](const KzWorld::Item&, const KzWorld::Item&) {});
        // Every cell of the loaded grid's size is filled with a fresh base item, checked for fit
        // and emptied again.
        for (int32_t y = 0; y < grid.height(); y++)
        {
            for (int32_t x = 0; x < grid.width(); x++)
            {
                KzWorld::Item held = factory.generateBaseItem(KzWorld::ItemId(4));
                grid.swapItem(held, x, y);
                grid.canFitItem(grid.getItem(x, y));
                grid.remove(x, y);
            }
        }
    }

    // Exercises bonuses, hands, gold and every equip slot on an inventory that came from fuzzed
    // text.
    void useCharacterInventory(KzWorld::CharacterInventory& inventory, const KzWorld::ItemFactory& factory)
    {
        inventory.setEquipChangedCallback([](KzWorld::EquipTargetType, const KzWorld::Item&, const KzWorld::Item&) {});
        KzWorld::ItemStats stats;
        inventory.calculateItemBonuses(stats);
        inventory.getItemsInHands();
        // Asks for 100 gold from each cell of a 10 by 4 range, whether or not the cell holds gold.
        for (int32_t x = 0; x < 10; x++)
            for (int32_t y = 0; y < 4; y++)
                inventory.splitGoldIntoCursor(x, y, 100, factory);
        int32_t gold = inventory.getTotalGold();
        // Takes out half the total and then places the whole total; with 301 gold, 150 is taken
        // out and 301 placed, so amounts larger than what remains are reached.
        inventory.takeOutGold(gold / 2);
        inventory.placeGold(gold, factory);
        // Every equip target type, and every cell of the grid size that type reports, gets one
        // click.
        for (uint8_t place = 0; place < KzWorld::equipTargetTypeCount; place++)
        {
            auto size = KzWorld::gridSizeOf(KzWorld::EquipTargetType(place));
            for (int32_t y = 0; y < size.height; y++)
                for (int32_t x = 0; x < size.width; x++)
                    inventory.slotClicked(KzWorld::EquipTarget{KzWorld::EquipTargetType(place), x, y});
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A function-local static, made on the first call.
    static Setup setup;
    // An empty input has no selector byte.
    if (size < 1)
        return 0;
    // The selector byte is not part of the record's text.
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const KzWorld::ItemFactory& factory = *setup.factory;

    try
    {
        // For example, a first byte of 7 gives 1 and loads a BasicInventory.
        switch (data[0] % 6)
        {
            case 0:
                roundTrip<KzWorld::Item>(
                    text, [] { return std::make_unique<KzWorld::Item>(); },
                    [](KzWorld::Item& item, auto& loader) { item.load(loader); },
                    [](KzWorld::Item& item, auto& saver) { item.save(saver); },
                    [](KzWorld::Item& item)
                    {
                        item.getFullDescription();
                        item.descriptionForMerchants();
                        item.getGraphicValue();
                    });
                break;
            case 1:
                roundTrip<KzWorld::BasicInventory>(
                    text, [] { return std::make_unique<KzWorld::BasicInventory>(10, 4, false); },
                    [](KzWorld::BasicInventory& grid, auto& loader) { grid.load(loader); },
                    [](KzWorld::BasicInventory& grid, auto& saver) { grid.save(saver); },
                    [&](KzWorld::BasicInventory& grid) { useInventory(grid, factory); });
                break;
            case 2:
                roundTrip<KzWorld::CharacterInventory>(
                    text, [] { return std::make_unique<KzWorld::CharacterInventory>(); },
                    [](KzWorld::CharacterInventory& inventory, auto& loader) { inventory.load(loader); },
                    [](KzWorld::CharacterInventory& inventory, auto& saver) { inventory.save(saver); },
                    [&](KzWorld::CharacterInventory& inventory) { useCharacterInventory(inventory, factory); });
                break;
            case 3:
                // The factory is captured by reference, and a StoreData constructor needs it.
                roundTrip<KzWorld::StoreData>(
                    text, [&] { return std::make_unique<KzWorld::StoreData>(factory); },
                    [](KzWorld::StoreData& store, auto& loader) { store.load(loader); },
                    [](KzWorld::StoreData& store, auto& saver) { store.save(saver); }, [](KzWorld::StoreData&) {});
                break;
            case 4:
            {
                // This case does no round trip; it only loads a target with a plain
                // Serial::Loader.
                Serial::TextReadStream stream(text);
                Serial::Loader loader(stream);
                KzWorld::EquipTarget target;
                target.load(loader);
                // A load that returns rather than throwing must leave a valid target.
                if (!target.isValid())
                    std::abort();
                break;
            }
            case 5:
            {
                Serial::TextReadStream stream(text);
                KzSaveGame::GameLoader loader(stream);
                // AnimationPlayer loads inside its constructor, so its round trip is written out
                // here instead of going through roundTrip's make-then-load.
                KzRender::AnimationPlayer player(loader);
                std::string saved = saveText([&](auto& saver) { player.save(saver); });
                Serial::TextReadStream again(saved);
                KzSaveGame::GameLoader reloader(again);
                KzRender::AnimationPlayer copy(reloader);
                if (saveText([&](auto& saver) { copy.save(saver); }) != saved)
                    std::abort();
                // Eight updates step the loaded animation through frames, reading the current
                // frame before each step.
                for (int i = 0; i < 8; i++)
                {
                    player.getCurrentFrame();
                    player.update();
                }
                break;
            }
        }
    }
    catch (const Serial::LoadError&)
    {
    }
    // Loaded or rejected, every input returns 0.
    return 0;
}
