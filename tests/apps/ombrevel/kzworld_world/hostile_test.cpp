/*
 * Checks that inputs the world cannot carry out leave no trace. The fixture starts a game with two
 * joined heroes and sends the second one to level 1. The test then feeds a fixed list of
 * malformed, out-of-range or misdirected inputs to two peers on every tick, while a third peer
 * gets no input. After each of 60 ticks all three saves must match, so every listed input must
 * pass without changing state.
 */
#include <tests/apps/ombrevel/kzworld_world/worldtest.h>

#include <climits>

namespace
{
    using namespace WorldTest;
    using KzWorld::EquipTarget;
    using KzWorld::EquipTargetType;
    using KzWorld::PlayerInput;

    class HostileInputTest : public WorldFixture
    {
    protected:
        HostileInputTest()
        {
            newGame(game, 31);
            // Both players join, and their ids are read back in join order. The second is asked to
            // move to level 1, then ten ticks run with no input before any test starts.
            step(game, {joined(1), joined(2)});
            townHero = game.world->getPlayers()[0]->getId();
            dungeonHero = game.world->getPlayers()[1]->getId();
            step(game, {changeLevel(dungeonHero, 1)});
            for (int32_t tick = 0; tick < 10; tick++)
                step(game);
        }

        int32_t townHero = 0;
        int32_t dungeonHero = 0;
    };

    TEST_F(HostileInputTest, inputsThatCannotBeCarriedOutAreDroppedAlikeOnEveryPeer)
    {
        std::vector<KzWorld::Actor*> townActors;
        game.world->getLevel(0)->getActors(townActors);
        // The first actor on level 0 gives a real id for buy, sell, left and targetTile inputs to
        // name.
        const int32_t npc = townActors.front()->getId();
        const int32_t p = townHero;
        const int32_t q = dungeonHero;

        PlayerInput none;
        PlayerInput unknownType(PlayerInput::TargetTileData{5, 5}, p);
        // The tile data stays as the constructor built it and only the type is overwritten, so
        // only the type can make this input fail.
        unknownType.mType = PlayerInput::Type(200);

        // The list mixes extreme coordinates, ids of no actor, the other hero as a target, slots
        // and spells out of range, joins already made and inputs sent in another actor's name. The
        // same list is replayed on every tick.
        const std::vector<PlayerInput> hostile = {
            none,
            unknownType,
            targetTile(p, INT_MAX, INT_MAX),
            targetTile(p, INT_MIN, 5),
            targetTile(p, -2, 0),
            targetTile(p, 97, 0),
            PlayerInput(PlayerInput::DragOverTileData{INT_MIN, INT_MIN}, p),
            PlayerInput(PlayerInput::TargetActorData{9999}, p),
            PlayerInput(PlayerInput::TargetActorData{q}, p),
            PlayerInput(PlayerInput::TargetItemOnFloorData{{5, 5}, 7}, p),
            PlayerInput(PlayerInput::TargetItemOnFloorData{{INT_MAX, INT_MAX}, 0}, p),
            PlayerInput(PlayerInput::ForceAttackData{{76, 68}}, p),
            PlayerInput(PlayerInput::ForceAttackData{{INT_MAX, INT_MIN}}, q),
            PlayerInput(PlayerInput::CastSpellData{70, 70}, p),
            PlayerInput(PlayerInput::CastSpellData{INT_MAX, 0}, q),
            changeLevel(p, 2),
            changeLevel(q, 255),
            PlayerInput(PlayerInput::InventorySlotClickedData{EquipTarget{EquipTargetType(200), -1, 0}}, p),
            PlayerInput(PlayerInput::InventorySlotClickedData{EquipTarget{EquipTargetType::inventory, 10, 0}}, p),
            PlayerInput(PlayerInput::SetActiveSpellData{999}, p),
            PlayerInput(PlayerInput::SetActiveSpellData{-5}, p),
            PlayerInput(PlayerInput::SetActiveSpellData{2}, p),
            PlayerInput(PlayerInput::ConfigureSpellHotkeyData{-1, 1}, p),
            PlayerInput(PlayerInput::ConfigureSpellHotkeyData{4, 1}, p),
            PlayerInput(PlayerInput::ConfigureSpellHotkeyData{0, 999}, p),
            PlayerInput(PlayerInput::SpellHotkeyData{100}, p),
            PlayerInput(PlayerInput::SpellHotkeyData{-1}, p),
            PlayerInput(PlayerInput::SplitGoldStackIntoCursorData{-1, -1, 5}, p),
            PlayerInput(PlayerInput::SplitGoldStackIntoCursorData{0, 0, INT_MIN}, p),
            PlayerInput(PlayerInput::SplitGoldStackIntoCursorData{100, 100, 1}, p),
            PlayerInput(PlayerInput::BuyItemData{99999, npc}, p),
            PlayerInput(PlayerInput::SellItemData{EquipTarget{EquipTargetType::belt, 7, 0}, npc}, p),
            PlayerInput(PlayerInput::SellItemData{EquipTarget{EquipTargetType(12), 0, 0}, npc}, p),
            joined(1),
            joined(2),
            left(-1),
            left(npc),
            left(9999),
            targetTile(npc, 5, 5),
            targetTile(INT_MIN, 5, 5),
            targetTile(0, 5, 5),
        };

        // Both copies load from the game's own save, so all three peers hold the same state before
        // the first tick.
        Peer twin{load(game, saveText(*game.world)), game.endpoint};
        Peer other{load(game, saveText(*game.world)), game.endpoint};
        for (int32_t tick = 0; tick < 60; tick++)
        {
            // game and other get the hostile list and twin gets nothing. Agreement at each tick
            // shows that the inputs were dropped, and dropped the same way on every peer.
            step(game, hostile);
            step(other, hostile);
            step(twin);
            const std::string text = saveText(*twin.world);
            ASSERT_EQ(firstDifference(text, saveText(*game.world)), "") << "tick " << tick;
            ASSERT_EQ(firstDifference(text, saveText(*other.world)), "") << "tick " << tick;
        }
    }
}
