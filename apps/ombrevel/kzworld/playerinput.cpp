/*
 * Builds, writes, reads, compares and thins out player commands. A PlayerInput holds a type, the
 * acting actor's id and a union of per-type records. withRecord turns a type into a pointer to its
 * union member, so save, load and operator== share one dispatch. Loading reads into a copy, checks
 * the type and the size the input would take if written again, and only then overwrites this
 * input. removeUnnecessaryInputs keeps only the latest input of each type per actor, and leaves
 * joins and leaves alone.
 */
#include <apps/ombrevel/kzworld/playerinput.h>

#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include <components/misc/assert.h>
#include <components/serial/loader.h>
#include <components/serial/textstream.h>

namespace KzWorld
{
    namespace
    {
        using Data = PlayerInput::Data;
        using Type = PlayerInput::Type;

        bool isValidType(Type type)
        {
            // Valid types are the enum values from TargetTile through SellItem, and None lies
            // outside that range.
            return type >= Type::TargetTile && type <= Type::SellItem;
        }

        // Calls `f` with the union member that holds the record of `type`. The
        // type must be valid.
        template <typename F> decltype(auto) withRecord(Type type, F&& f)
        {
            // Every case returns what f returns, so f must yield the same type for every record.
            switch (type)
            {
                case Type::TargetTile: return f(&Data::dataTargetTile);
                case Type::DragOverTile: return f(&Data::dataDragOverTile);
                case Type::TargetActor: return f(&Data::dataTargetActor);
                case Type::TargetItemOnFloor: return f(&Data::dataTargetItemOnFloor);
                case Type::ForceAttack: return f(&Data::dataForceAttack);
                case Type::CastSpell: return f(&Data::dataCastSpell);
                case Type::ChangeLevel: return f(&Data::dataChangeLevel);
                case Type::InventorySlotClicked: return f(&Data::dataInventorySlotClicked);
                case Type::SetActiveSpell: return f(&Data::dataSetActiveSpell);
                case Type::ConfigureSpellHotkey: return f(&Data::dataConfigureSpellHotkey);
                case Type::SpellHotkey: return f(&Data::dataSpellHotkey);
                case Type::SplitGoldStackIntoCursor: return f(&Data::dataSplitGoldStackIntoCursor);
                case Type::PlayerJoined: return f(&Data::dataPlayerJoined);
                case Type::PlayerLeft: return f(&Data::dataPlayerLeft);
                case Type::BuyItem: return f(&Data::dataBuyItem);
                case Type::SellItem: return f(&Data::dataSellItem);
                case Type::None: break;
            }
            // Only None or an out-of-range value gets here.
            invalid_enum(Type, type);
        }

        template <typename Record> void setRecord(Data& data, Record Data::*member, const Record& record)
        {
            // Assigning a trivially copyable record makes it the union's active member.
            data.*member = record;
        }
    }

// One constructor per record type. The record's static type sets mType, so a record is always
// stored under its own type.
#define KZWORLD_PLAYERINPUT_RECORD(Record, member)                                                                     \
    PlayerInput::PlayerInput(const Record& data, int32_t actorId) : mType(Record::type), mActorId(actorId)             \
    {                                                                                                                  \
        setRecord(mData, &Data::member, data);                                                                         \
    }

    KZWORLD_PLAYERINPUT_RECORD(TargetTileData, dataTargetTile)
    KZWORLD_PLAYERINPUT_RECORD(DragOverTileData, dataDragOverTile)
    KZWORLD_PLAYERINPUT_RECORD(TargetActorData, dataTargetActor)
    KZWORLD_PLAYERINPUT_RECORD(TargetItemOnFloorData, dataTargetItemOnFloor)
    KZWORLD_PLAYERINPUT_RECORD(ForceAttackData, dataForceAttack)
    KZWORLD_PLAYERINPUT_RECORD(CastSpellData, dataCastSpell)
    KZWORLD_PLAYERINPUT_RECORD(ChangeLevelData, dataChangeLevel)
    KZWORLD_PLAYERINPUT_RECORD(InventorySlotClickedData, dataInventorySlotClicked)
    KZWORLD_PLAYERINPUT_RECORD(SetActiveSpellData, dataSetActiveSpell)
    KZWORLD_PLAYERINPUT_RECORD(ConfigureSpellHotkeyData, dataConfigureSpellHotkey)
    KZWORLD_PLAYERINPUT_RECORD(SpellHotkeyData, dataSpellHotkey)
    KZWORLD_PLAYERINPUT_RECORD(SplitGoldStackIntoCursorData, dataSplitGoldStackIntoCursor)
    KZWORLD_PLAYERINPUT_RECORD(PlayerJoinedData, dataPlayerJoined)
    KZWORLD_PLAYERINPUT_RECORD(PlayerLeftData, dataPlayerLeft)
    KZWORLD_PLAYERINPUT_RECORD(BuyItemData, dataBuyItem)
    KZWORLD_PLAYERINPUT_RECORD(SellItemData, dataSellItem)

#undef KZWORLD_PLAYERINPUT_RECORD

    void PlayerInput::TargetTileData::save(Serial::Saver& saver) const
    {
        saver.save(x);
        saver.save(y);
    }
    void PlayerInput::TargetTileData::load(Serial::Loader& loader)
    {
        // Each load reads its fields in the order its save wrote them, and values are not
        // range-checked here.
        x = loader.load<int32_t>();
        y = loader.load<int32_t>();
    }

    void PlayerInput::DragOverTileData::save(Serial::Saver& saver) const
    {
        saver.save(x);
        saver.save(y);
    }
    void PlayerInput::DragOverTileData::load(Serial::Loader& loader)
    {
        x = loader.load<int32_t>();
        y = loader.load<int32_t>();
    }

    void PlayerInput::TargetActorData::save(Serial::Saver& saver) const
    {
        saver.save(actorId);
    }
    void PlayerInput::TargetActorData::load(Serial::Loader& loader)
    {
        actorId = loader.load<int32_t>();
    }

    void PlayerInput::TargetItemOnFloorData::save(Serial::Saver& saver) const
    {
        // Position first, then the action byte, which is the order load reads them in.
        position.save(saver);
        saver.save(action);
    }
    void PlayerInput::TargetItemOnFloorData::load(Serial::Loader& loader)
    {
        position = Vec2<int32_t>(loader);
        // Any byte is read here; addInput accepts only actions 0 and 1.
        action = loader.load<uint8_t>();
    }

    void PlayerInput::ForceAttackData::save(Serial::Saver& saver) const
    {
        pos.save(saver);
    }
    void PlayerInput::ForceAttackData::load(Serial::Loader& loader)
    {
        pos = Vec2<int32_t>(loader);
    }

    void PlayerInput::CastSpellData::save(Serial::Saver& saver) const
    {
        saver.save(x);
        saver.save(y);
    }
    void PlayerInput::CastSpellData::load(Serial::Loader& loader)
    {
        x = loader.load<int32_t>();
        y = loader.load<int32_t>();
    }

    void PlayerInput::ChangeLevelData::save(Serial::Saver& saver) const
    {
        saver.save(direction);
    }
    void PlayerInput::ChangeLevelData::load(Serial::Loader& loader)
    {
        // Any byte is read here; addInput drops directions other than 0 and 1.
        direction = loader.load<uint8_t>();
    }

    void PlayerInput::InventorySlotClickedData::save(Serial::Saver& saver) const
    {
        slot.save(saver);
    }
    void PlayerInput::InventorySlotClickedData::load(Serial::Loader& loader)
    {
        slot.load(loader);
    }

    void PlayerInput::SetActiveSpellData::save(Serial::Saver& saver) const
    {
        saver.save(spell);
    }
    void PlayerInput::SetActiveSpellData::load(Serial::Loader& loader)
    {
        // Any integer is read here; addInput accepts only none or a castable spell.
        spell = loader.load<int32_t>();
    }

    void PlayerInput::ConfigureSpellHotkeyData::save(Serial::Saver& saver) const
    {
        saver.save(hotkey);
        saver.save(spell);
    }
    void PlayerInput::ConfigureSpellHotkeyData::load(Serial::Loader& loader)
    {
        hotkey = loader.load<int32_t>();
        spell = loader.load<int32_t>();
    }

    void PlayerInput::SpellHotkeyData::save(Serial::Saver& saver) const
    {
        saver.save(hotkey);
    }
    void PlayerInput::SpellHotkeyData::load(Serial::Loader& loader)
    {
        // Any integer is read here; addInput accepts only 0 to 3.
        hotkey = loader.load<int32_t>();
    }

    void PlayerInput::SplitGoldStackIntoCursorData::save(Serial::Saver& saver) const
    {
        saver.save(invX);
        saver.save(invY);
        saver.save(count);
    }
    void PlayerInput::SplitGoldStackIntoCursorData::load(Serial::Loader& loader)
    {
        invX = loader.load<int32_t>();
        invY = loader.load<int32_t>();
        count = loader.load<int32_t>();
    }

    void PlayerInput::PlayerJoinedData::save(Serial::Saver& saver) const
    {
        saver.save(peerId);
    }
    void PlayerInput::PlayerJoinedData::load(Serial::Loader& loader)
    {
        peerId = loader.load<uint32_t>();
    }

    void PlayerInput::BuyItemData::save(Serial::Saver& saver) const
    {
        saver.save(itemId);
        saver.save(shopkeeperId);
    }
    void PlayerInput::BuyItemData::load(Serial::Loader& loader)
    {
        // The id is read as unsigned, matching the storeId it is compared with in addInput.
        itemId = loader.load<uint32_t>();
        shopkeeperId = loader.load<int32_t>();
    }

    void PlayerInput::SellItemData::save(Serial::Saver& saver) const
    {
        itemLocation.save(saver);
        saver.save(shopkeeperId);
    }
    void PlayerInput::SellItemData::load(Serial::Loader& loader)
    {
        itemLocation.load(loader);
        shopkeeperId = loader.load<int32_t>();
    }

    void PlayerInput::saveFields(Serial::Saver& saver) const
    {
        // The type byte comes first, then the actor id, then the record. loadFields reads them in
        // that order.
        saver.save(static_cast<uint8_t>(mType));
        saver.save(mActorId);
        // The member pointer selects the active record, whose own save writes its fields.
        withRecord(mType, [&](auto member) { (mData.*member).save(saver); });
    }

    void PlayerInput::save(Serial::Saver& saver) const
    {
        // Writing None or an unknown type is a programming error, whereas reading one is a load
        // error.
        if (!isValidType(mType))
            invalid_enum(Type, mType);

        // The size is measured as the stream's growth around this input alone.
        uint64_t before = saver.mStream.getCurrentSize();
        saveFields(saver);
        uint64_t size = saver.mStream.getCurrentSize() - before;
        // Fatal, because load refuses inputs above the same limit, so an input this large, once
        // written, could never be read back.
        if (size > MAX_SERIALISED_INPUT_SIZE)
            Misc::fatalError("Found input of type " + std::to_string(static_cast<int>(mType)) + " whose size (" +
                             std::to_string(size) + ") exceeds MAX_SERIALISED_INPUT_SIZE");
    }

    void PlayerInput::loadFields(Serial::Loader& loader)
    {
        // The type is checked before anything else is read, so withRecord never sees an invalid
        // type.
        Type type = static_cast<Type>(loader.load<uint8_t>());
        if (!isValidType(type))
            throw Serial::LoadError("PlayerInput type is 1 to 16");
        mType = type;
        mActorId = loader.load<int32_t>();
        withRecord(mType,
                   [&](auto member)
                   {
                       // A fresh record of the member's type is filled and then assigned, so the
                       // union's active member changes only after a full read.
                       std::remove_cvref_t<decltype(mData.*member)> record;
                       record.load(loader);
                       setRecord(mData, member, record);
                   });
    }

    void PlayerInput::load(Serial::Loader& loader)
    {
        // Filled aside, so that a failed read leaves this input untouched.
        PlayerInput input = *this;
        // A LoadError thrown from here leaves *this as it was.
        input.loadFields(loader);

        // The size the input will take when this program writes it again: what
        // peers send is forwarded and saved, and the writer's limit must never
        // be reached through them.
        Serial::TextWriteStream scratch;
        Serial::Saver saver(scratch);
        uint64_t before = scratch.getCurrentSize();
        input.saveFields(saver);
        // Measured with the same saveFields as save, so an input that loads always stays within
        // the writer's limit.
        if (scratch.getCurrentSize() - before > MAX_SERIALISED_INPUT_SIZE)
            throw Serial::LoadError("PlayerInput text size <= MAX_SERIALISED_INPUT_SIZE");

        *this = input;
    }

    bool PlayerInput::operator==(const PlayerInput& other) const
    {
        // The type and actor are compared first. Records are compared only for a valid type, since
        // an invalid one has no record.
        if (mType != other.mType || mActorId != other.mActorId)
            return false;
        // Two inputs that share the same invalid type, such as None, and the same actor count as
        // equal.
        if (!isValidType(mType))
            return true;
        return withRecord(mType, [&](auto member) { return mData.*member == other.mData.*member; });
    }

    void PlayerInput::removeUnnecessaryInputs(std::vector<PlayerInput>& inputs)
    {
        // From the last input back: the first of each (actor, type) seen is the
        // one that stays.
        std::set<std::pair<int32_t, Type>> seen;
        std::vector<bool> keep(inputs.size(), true);
        // Counting down with i-- > 0 visits size-1 down to 0 without wrapping the unsigned index.
        for (size_t i = inputs.size(); i-- > 0;)
        {
            const PlayerInput& input = inputs[i];
            // Joins and leaves never enter the set, so every one of them is kept.
            if (input.mType == Type::PlayerJoined || input.mType == Type::PlayerLeft)
                continue;
            // emplace returns false for a pair already seen later in the list, so the earlier
            // input is dropped. For an actor sending TargetTile (5,5), then CastSpell, then
            // TargetTile (6,6), the CastSpell and TargetTile (6,6) stay.
            keep[i] = seen.emplace(input.mActorId, input.mType).second;
        }

        // Compacts in place and keeps the kept inputs in their original order.
        size_t kept = 0;
        for (size_t i = 0; i < inputs.size(); i++)
        {
            if (keep[i])
                inputs[kept++] = inputs[i];
        }
        // Only the first kept entries remain; the rest are cut off.
        inputs.resize(kept);
    }
}
