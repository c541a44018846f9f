#pragma once

#include <cstdint>
#include <variant>

#include <apps/ombrevel/kzworld/itemmap.h>
#include <components/fixedpoint/vec2.h>

namespace KzSaveGame
{
    class GameLoader;
    class GameSaver;
}

namespace KzWorld
{
    class Actor;

    /// What an actor is heading for: nothing, another actor, an item on the
    /// floor, or a tile (a door). Set by the actor's behaviour and states and
    /// turned into destinations and actions by its base state. A plain value
    /// inside its actor; it does not own what it names. Game thread only.
    class Target
    {
    public:
        enum class Type : uint8_t
        {
            None = 0,
            Actor = 1,
            Item = 2,
            Tile = 3,
        };

        /// What to do with the floor item once reached.
        enum class ItemAction : uint8_t
        {
            /// Put it into the inventory.
            inventory = 0,
            /// Take it onto the cursor.
            cursor = 1,
        };

        /// A floor item by its tile. The item is looked up when the target is
        /// used: another actor may have taken it in the meantime.
        struct ItemTarget
        {
            ItemAction action = ItemAction::inventory;
            Tile tile;
        };

        Target() = default;
        explicit Target(KzWorld::Actor* actor) : mData(actor) {}
        explicit Target(const ItemTarget& item) : mData(item) {}
        explicit Target(const Vec2<int32_t>& tile) : mData(tile) {}

        /// The payload as the kind asked for; the caller checks the kind first.
        template <typename T> T get() const { return std::get<T>(mData); }
        Type getType() const { return static_cast<Type>(mData.index()); }
        bool isEmpty() const { return getType() == Type::None; }
        void clear() { mData = std::monostate(); }

        void save(KzSaveGame::GameSaver& saver) const;
        /// Reads what save() wrote. An actor is linked by a fix-up when the whole
        /// world has been read, and must exist then. A floor-item target keeps
        /// its tile whether an item lies there now or not, as it does in play; a
        /// floor-item target outside a level's load, or an action other than 0
        /// or 1, is a failed load (Serial::LoadError).
        void load(KzSaveGame::GameLoader& loader);

    private:
        // The alternatives are in the order of Type.
        std::variant<std::monostate, KzWorld::Actor*, ItemTarget, Vec2<int32_t>> mData;
    };
}
