#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <apps/ombrevel/kzworld/playerinput.h>
#include <components/fixedpoint/vec2.h>

namespace KzWorld
{
    class World;
}

namespace NetTest
{
    /// Which of three heroes a peer plays in the scripted games.
    enum class HeroRole
    {
        none,
        host,   ///< the server's Sorceror: walks the town, goes down, casts fire bolts, comes back up
        first,  ///< the first client's Warrior: walks the town, goes down, fights, comes back up
        second, ///< the second client's Rogue: walks the town and moves its gear in the inventory
    };

    /// "none", "host", "first" or "second"; none for anything else.
    HeroRole heroRoleFromString(const std::string& text);

    /// What the local player of a peer in `role` does before its world runs
    /// `tick`, as the local input handler would make it (addressed to the
    /// world's current player). Nothing without a current player.
    std::vector<KzWorld::PlayerInput> heroCommands(HeroRole role, KzWorld::World& world, int64_t tick);

    /// What a game has gone through so far, watched tick by tick.
    class Activity
    {
    public:
        void observe(const KzWorld::World& world);
        /// The kinds seen, in a fixed order: "walks fights spells levels inventory".
        std::string describe() const;

    private:
        std::map<int32_t, Vec2<int32_t>> mLastTile;
        bool mWalked = false;
        bool mFought = false;
        bool mCastSpell = false;
        bool mChangedLevel = false;
        bool mMovedInventory = false;
    };
}
