#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <apps/ombrevel/kzworld/equiptarget.h>
#include <components/fixedpoint/vec2.h>

namespace Serial
{
    class Loader;
    class Saver;
}

namespace KzWorld
{
    /// One command of one player for one tick, and the unit of the network
    /// protocol: every peer runs its world from the same lists of them. A plain
    /// value, copied freely; only the payload record of `mType` is meaningful.
    /// Made, listed, written, read and applied on the game thread only.
    class PlayerInput
    {
    public:
        enum class Type : uint8_t
        {
            None = 0, ///< invalid; never made, written or read
            TargetTile = 1,
            DragOverTile = 2,
            TargetActor = 3,
            TargetItemOnFloor = 4,
            ForceAttack = 5,
            CastSpell = 6,
            ChangeLevel = 7,
            InventorySlotClicked = 8,
            SetActiveSpell = 9,
            ConfigureSpellHotkey = 10,
            SpellHotkey = 11,
            SplitGoldStackIntoCursor = 12,
            PlayerJoined = 13,
            PlayerLeft = 14,
            BuyItem = 15,
            SellItem = 16,
        };

        /// The most text one input may add to a stream; the network layer packs
        /// inputs into packets of 1000 bytes by it.
        static constexpr size_t MAX_SERIALISED_INPUT_SIZE = 50;

        // The payload records. Each names its type and reads and writes its fields
        // in order.

        struct TargetTileData
        {
            static constexpr Type type = Type::TargetTile;
            int32_t x = 0;
            int32_t y = 0;
            void save(Serial::Saver& saver) const;
            void load(Serial::Loader& loader);
            bool operator==(const TargetTileData&) const = default;
        };
        struct DragOverTileData
        {
            static constexpr Type type = Type::DragOverTile;
            int32_t x = 0;
            int32_t y = 0;
            void save(Serial::Saver& saver) const;
            void load(Serial::Loader& loader);
            bool operator==(const DragOverTileData&) const = default;
        };
        struct TargetActorData
        {
            static constexpr Type type = Type::TargetActor;
            int32_t actorId = 0;
            void save(Serial::Saver& saver) const;
            void load(Serial::Loader& loader);
            bool operator==(const TargetActorData&) const = default;
        };
        struct TargetItemOnFloorData
        {
            static constexpr Type type = Type::TargetItemOnFloor;
            Vec2<int32_t> position;
            uint8_t action = 0; ///< 0: into the inventory, 1: onto the cursor
            void save(Serial::Saver& saver) const;
            void load(Serial::Loader& loader);
            bool operator==(const TargetItemOnFloorData&) const = default;
        };
        struct ForceAttackData
        {
            static constexpr Type type = Type::ForceAttack;
            Vec2<int32_t> pos;
            void save(Serial::Saver& saver) const;
            void load(Serial::Loader& loader);
            bool operator==(const ForceAttackData&) const = default;
        };
        struct CastSpellData
        {
            static constexpr Type type = Type::CastSpell;
            int32_t x = 0;
            int32_t y = 0;
            void save(Serial::Saver& saver) const;
            void load(Serial::Loader& loader);
            bool operator==(const CastSpellData&) const = default;
        };
        struct ChangeLevelData
        {
            static constexpr Type type = Type::ChangeLevel;
            uint8_t direction = 0; ///< 0: up to the previous level, 1: down to the next
            void save(Serial::Saver& saver) const;
            void load(Serial::Loader& loader);
            bool operator==(const ChangeLevelData&) const = default;
        };
        struct InventorySlotClickedData
        {
            static constexpr Type type = Type::InventorySlotClicked;
            EquipTarget slot;
            void save(Serial::Saver& saver) const;
            void load(Serial::Loader& loader);
            bool operator==(const InventorySlotClickedData&) const = default;
        };
        struct SetActiveSpellData
        {
            static constexpr Type type = Type::SetActiveSpell;
            int32_t spell = 0;
            void save(Serial::Saver& saver) const;
            void load(Serial::Loader& loader);
            bool operator==(const SetActiveSpellData&) const = default;
        };
        struct ConfigureSpellHotkeyData
        {
            static constexpr Type type = Type::ConfigureSpellHotkey;
            int32_t hotkey = 0; ///< 0 to 3
            int32_t spell = 0;
            void save(Serial::Saver& saver) const;
            void load(Serial::Loader& loader);
            bool operator==(const ConfigureSpellHotkeyData&) const = default;
        };
        struct SpellHotkeyData
        {
            static constexpr Type type = Type::SpellHotkey;
            int32_t hotkey = 0; ///< 0 to 3
            void save(Serial::Saver& saver) const;
            void load(Serial::Loader& loader);
            bool operator==(const SpellHotkeyData&) const = default;
        };
        struct SplitGoldStackIntoCursorData
        {
            static constexpr Type type = Type::SplitGoldStackIntoCursor;
            int32_t invX = 0; ///< cell of the gold stack in the main inventory
            int32_t invY = 0;
            int32_t count = 0;
            void save(Serial::Saver& saver) const;
            void load(Serial::Loader& loader);
            bool operator==(const SplitGoldStackIntoCursorData&) const = default;
        };
        struct PlayerJoinedData
        {
            static constexpr Type type = Type::PlayerJoined;
            uint32_t peerId = 0;
            void save(Serial::Saver& saver) const;
            void load(Serial::Loader& loader);
            bool operator==(const PlayerJoinedData&) const = default;
        };
        struct PlayerLeftData
        {
            static constexpr Type type = Type::PlayerLeft;
            void save(Serial::Saver&) const {}
            void load(Serial::Loader&) {}
            bool operator==(const PlayerLeftData&) const = default;
        };
        struct BuyItemData
        {
            static constexpr Type type = Type::BuyItem;
            uint32_t itemId = 0; ///< the store id of the offered item
            int32_t shopkeeperId = 0;
            void save(Serial::Saver& saver) const;
            void load(Serial::Loader& loader);
            bool operator==(const BuyItemData&) const = default;
        };
        struct SellItemData
        {
            static constexpr Type type = Type::SellItem;
            EquipTarget itemLocation;
            int32_t shopkeeperId = 0;
            void save(Serial::Saver& saver) const;
            void load(Serial::Loader& loader);
            bool operator==(const SellItemData&) const = default;
        };

        /// Every record starts at the union's first byte.
        union Data
        {
            Data() : dataTargetTile() {}

            TargetTileData dataTargetTile;
            DragOverTileData dataDragOverTile;
            TargetActorData dataTargetActor;
            TargetItemOnFloorData dataTargetItemOnFloor;
            ForceAttackData dataForceAttack;
            CastSpellData dataCastSpell;
            ChangeLevelData dataChangeLevel;
            InventorySlotClickedData dataInventorySlotClicked;
            SetActiveSpellData dataSetActiveSpell;
            ConfigureSpellHotkeyData dataConfigureSpellHotkey;
            SpellHotkeyData dataSpellHotkey;
            SplitGoldStackIntoCursorData dataSplitGoldStackIntoCursor;
            PlayerJoinedData dataPlayerJoined;
            PlayerLeftData dataPlayerLeft;
            BuyItemData dataBuyItem;
            SellItemData dataSellItem;
        };

        /// Type None and actor -1: only to be filled by load().
        PlayerInput() = default;
        PlayerInput(const TargetTileData& data, int32_t actorId);
        PlayerInput(const DragOverTileData& data, int32_t actorId);
        PlayerInput(const TargetActorData& data, int32_t actorId);
        PlayerInput(const TargetItemOnFloorData& data, int32_t actorId);
        PlayerInput(const ForceAttackData& data, int32_t actorId);
        PlayerInput(const CastSpellData& data, int32_t actorId);
        PlayerInput(const ChangeLevelData& data, int32_t actorId);
        PlayerInput(const InventorySlotClickedData& data, int32_t actorId);
        PlayerInput(const SetActiveSpellData& data, int32_t actorId);
        PlayerInput(const ConfigureSpellHotkeyData& data, int32_t actorId);
        PlayerInput(const SpellHotkeyData& data, int32_t actorId);
        PlayerInput(const SplitGoldStackIntoCursorData& data, int32_t actorId);
        PlayerInput(const PlayerJoinedData& data, int32_t actorId);
        PlayerInput(const PlayerLeftData& data, int32_t actorId);
        PlayerInput(const BuyItemData& data, int32_t actorId);
        PlayerInput(const SellItemData& data, int32_t actorId);

        /// Writes the text form: U8 type, I32 actor id, the payload. Only inputs
        /// this program made reach it; an invalid type or a text over
        /// MAX_SERIALISED_INPUT_SIZE ends the program.
        void save(Serial::Saver& saver) const;

        /// Reads the text form. Inputs arrive from peers, so a type of 0 or above
        /// 16, a payload that does not read, or values whose text would exceed
        /// MAX_SERIALISED_INPUT_SIZE when written again is a failed read
        /// (Serial::LoadError) that leaves this input as it was.
        void load(Serial::Loader& loader);

        /// Keeps only the last input of each (actor id, type), the survivors in
        /// their order. Joins and leaves made by the server are never dropped:
        /// they all carry actor id -1, so two peers joining in one tick would
        /// otherwise lose a join.
        static void removeUnnecessaryInputs(std::vector<PlayerInput>& inputs);

        /// Whether both are the same command: type, actor and that type's record.
        bool operator==(const PlayerInput& other) const;

        Data mData;
        Type mType = Type::None;
        int32_t mActorId = -1;

    private:
        void saveFields(Serial::Saver& saver) const;
        void loadFields(Serial::Loader& loader);
    };
}
