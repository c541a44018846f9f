/*
 * Implements DialogFixture. The constructor builds a one-player world from the harness tables and
 * a GuiManagerImpl over the harness's fake engine, using fixed seeds and the DummyRng. The engine
 * gets its factory, endpoint, world and inGame flag before the GUI is built, and the destructor
 * drops the GUI before the world. Helpers drive input one key or click at a time, each followed by
 * frames, and look into the town level and the hero for NPCs, items, gold and bags.
 */
#include <tests/apps/ombrevel/gui_dialogs/dialogtest.h>

#include <apps/ombrevel/kzworld/gamelevel.h>
#include <apps/ombrevel/kzworld/playerinput.h>
#include <components/diabloexe/diabloexe.h>
#include <components/random/dummyrng.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/syntheticdialogs.h>

namespace DialogTest
{
    // Players are built on items, which draws from the shared DummyRng instance.
    DialogFixture::DialogFixture() : items(harness.tables, Random::DummyRng::instance), players(harness.tables, items)
    {
        // black.png is the image drawn darkened inside each dialog box.
        Fixtures::processResources().write("black.png", Fixtures::blackPng());
        harness.engine.factory = &players;
        harness.engine.endpoint = &endpoint;
        world = std::make_unique<KzWorld::World>(harness.tables, 7);
        harness.engine.currentWorld = world.get();
        world->generateLevels();
        // One player-joined input, so there is a player for setFirstPlayerAsCurrent to make
        // current.
        world->update(false, {KzWorld::PlayerInput(KzWorld::PlayerInput::PlayerJoinedData{1}, -1)});
        world->setFirstPlayerAsCurrent();
        harness.engine.inGame = true;
        gui = std::make_unique<KzGui::GuiManagerImpl>(harness.engine);
        harness.engine.gui = gui.get();
        gui->dialogs().seedGossip(5);
        // One frame, so the GUI has been updated once before any test begins.
        frame();
    }

    DialogFixture::~DialogFixture()
    {
        // The dialogs go before the world they look into.
        harness.engine.gui = nullptr;
        gui.reset();
    }

    void DialogFixture::frame()
    {
        harness.frame([this] { gui->update(harness.engine.inGame, harness.engine.paused, hover); });
    }

    void DialogFixture::tick(int32_t count)
    {
        // Each update with no inputs advances the world one step; a count of zero or less does
        // nothing.
        for (int32_t i = 0; i < count; i++)
            world->update(false, {});
    }

    KzWorld::Actor& DialogFixture::npc(const std::string& npcId)
    {
        std::vector<KzWorld::Actor*> actors;
        // Only level 0 is searched; the first actor with a matching mNpcId is returned, and none
        // throws.
        world->getLevel(0)->getActors(actors);
        for (KzWorld::Actor* actor : actors)
            if (actor->mNpcId == npcId)
                return *actor;
        throw std::runtime_error("no NPC " + npcId);
    }

    CharacterDialoguePopup& DialogFixture::top()
    {
        // Throws instead of dereferencing an empty stack.
        if (!dialogs().top())
            throw std::runtime_error("no dialog is shown");
        return *dialogs().top();
    }

    void DialogFixture::talkTo(const std::string& npcId)
    {
        dialogs().talk(&npc(npcId));
        frame();
    }

    void DialogFixture::press(Input::Key key)
    {
        // The GUI sees the key held for one frame and released on the next.
        harness.keyDown(key);
        frame();
        harness.keyUp(key);
        frame();
    }

    void DialogFixture::clickAt(float x, float y)
    {
        // Coordinates are truncated to whole pixels, and two frames let the click be handled.
        harness.click(int32_t(x), int32_t(y));
        frame();
        frame();
    }

    void DialogFixture::choose(int32_t option)
    {
        // Steps down or up until the wanted option is active, then presses Return on it.
        while (top().activeOption() < option)
            press(Input::Key::down);
        while (top().activeOption() > option)
            press(Input::Key::up);
        press(Input::Key::returnKey);
    }

    KzWorld::Item DialogFixture::findItem(const std::function<bool(const KzWorld::Item&)>& accept) const
    {
        // Tries base item ids from 1 upward and returns the first generated item that accept
        // takes; if none does, it throws.
        for (size_t id = 1; id < harness.tables.getBaseItems().size(); id++)
        {
            KzWorld::Item item = items.generateBaseItem(KzWorld::ItemId(id));
            if (accept(item))
                return item;
        }
        throw std::runtime_error("no such base item");
    }

    void DialogFixture::setGold(int32_t gold)
    {
        KzWorld::CharacterInventory& inventory = hero().mInventory;
        // Takes out all gold first, then places the new amount, so zero or a negative value leaves
        // none.
        inventory.takeOutGold(inventory.getTotalGold());
        if (gold > 0)
            inventory.placeGold(gold, world->getItemFactory());
    }

    void DialogFixture::emptyBags()
    {
        KzWorld::CharacterInventory& inventory = hero().mInventory;
        for (KzWorld::EquipTargetType type : {KzWorld::EquipTargetType::inventory, KzWorld::EquipTargetType::belt})
        {
            const KzWorld::BasicInventory& grid = inventory.getInv(type);
            for (int32_t y = 0; y < grid.height(); y++)
                for (int32_t x = 0; x < grid.width(); x++)
                    if (!grid.getItem(x, y).isEmpty())
                        inventory.remove({type, x, y});
        }
    }

    void DialogFixture::fillMainInventory()
    {
        const KzWorld::Item small =
            findItem([](const KzWorld::Item& item)
                     { return item.getInvSize() == std::pair(1, 1) && item.getType() != KzWorld::ItemType::gold; });
        KzWorld::BasicInventory& grid = hero().mInventory.getInvMutable(KzWorld::EquipTargetType::inventory);
        for (int32_t y = 0; y < grid.height(); y++)
            for (int32_t x = 0; x < grid.width(); x++)
                if (grid.getItem(x, y).isEmpty())
                    grid.placeItem(small, x, y);
    }

    std::vector<std::vector<std::string>> DialogFixture::texts(const CharacterDialoguePopup::DialogData& data)
    {
        std::vector<std::vector<std::string>> result;
        // One list per option, holding each line's text without its colour or flag.
        for (const auto& option : data.options)
        {
            std::vector<std::string> lines;
            for (const KzGui::MenuEntry& line : option)
                lines.push_back(line.text);
            result.push_back(lines);
        }
        return result;
    }
}
