#pragma once

#include <memory>

#include <apps/ombrevel/kzworld/playerclass.h>

namespace DiabloExe
{
    class DiabloExe;
}

namespace KzWorld
{
    class ItemFactory;
    class Player;
    class World;

    /// Makes new heroes of a class with the class table's statistics and the
    /// class's starting kit. The engine makes one over its executable tables and
    /// an item factory that draws from the fixed-choice generator, so every kit
    /// comes out the same on every peer. Keeps references to both, which must
    /// outlive it; owns nothing. Game thread only.
    class PlayerFactory
    {
    public:
        PlayerFactory(const DiabloExe::DiabloExe& exe, const ItemFactory& itemFactory)
            : mExe(exe), mItemFactory(itemFactory)
        {
        }

        /// A complete player, registered with the world but on no level: the
        /// caller teleports it onto one, which then owns it. Kit items that find
        /// no room are left out.
        std::unique_ptr<Player> create(World& world, PlayerClass playerClass) const;

    private:
        const DiabloExe::DiabloExe& mExe;
        const ItemFactory& mItemFactory;
    };
}
