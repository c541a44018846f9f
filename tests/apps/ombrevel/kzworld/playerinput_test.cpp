/*
 * Checks the text form of PlayerInput: each input writes its kind as U8, its actor id as I32, then
 * its payload fields, one per line. Every kind must round-trip alone and in one shared stream.
 * Loads of bad kinds, short data, wrong records or text longer than 50 bytes must throw LoadError
 * without changing the input. removeUnnecessaryInputs must drop earlier repeats. Death tests show
 * that writing an invalid kind or an oversized input ends the program with a message.
 */
#include <apps/ombrevel/kzworld/playerinput.h>

#include <components/serial/loader.h>
#include <components/serial/textstream.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using KzWorld::EquipTarget;
    using KzWorld::EquipTargetType;
    using KzWorld::PlayerInput;

    // A stream begins with this six-character line; textOf cuts it off, and read puts it back in
    // front.
    const std::string versionLine = "U32 3\n";

    // The text one input adds to a stream, without the stream's version line.
    std::string textOf(const PlayerInput& input)
    {
        Serial::TextWriteStream stream;
        Serial::Saver saver(stream);
        input.save(saver);
        auto [data, size] = stream.getData();
        return std::string(reinterpret_cast<const char*>(data), size).substr(versionLine.size());
    }

    PlayerInput read(const std::string& text)
    {
        Serial::TextReadStream stream(versionLine + text);
        Serial::Loader loader(stream);
        PlayerInput input;
        input.load(loader);
        return input;
    }

    struct TextCase
    {
        PlayerInput input;
        std::string text;
    };

    std::vector<TextCase> everyKind()
    {
        // One case for each kind from 1 to 16, in kind order. An EquipTarget shows as a U8 place
        // (0 for inventory, 1 for belt) and two I32s; PlayerJoined carries actor -1 and a U32
        // peer, and BuyItem a U32 then an I32.
        return {
            {PlayerInput(PlayerInput::TargetTileData{12, 40}, 7), "U8 1\nI32 7\nI32 12\nI32 40\n"},
            {PlayerInput(PlayerInput::DragOverTileData{-3, 9}, 2), "U8 2\nI32 2\nI32 -3\nI32 9\n"},
            {PlayerInput(PlayerInput::TargetActorData{31}, 2), "U8 3\nI32 2\nI32 31\n"},
            {PlayerInput(PlayerInput::TargetItemOnFloorData{{5, 6}, 1}, 2), "U8 4\nI32 2\nI32 5\nI32 6\nU8 1\n"},
            {PlayerInput(PlayerInput::ForceAttackData{{8, 4}}, 2), "U8 5\nI32 2\nI32 8\nI32 4\n"},
            {PlayerInput(PlayerInput::CastSpellData{70, 71}, 2), "U8 6\nI32 2\nI32 70\nI32 71\n"},
            {PlayerInput(PlayerInput::ChangeLevelData{1}, 2), "U8 7\nI32 2\nU8 1\n"},
            {PlayerInput(PlayerInput::InventorySlotClickedData{{EquipTargetType::belt, 7, 0}}, 2),
             "U8 8\nI32 2\nU8 1\nI32 7\nI32 0\n"},
            {PlayerInput(PlayerInput::SetActiveSpellData{12}, 2), "U8 9\nI32 2\nI32 12\n"},
            {PlayerInput(PlayerInput::ConfigureSpellHotkeyData{3, 12}, 2), "U8 10\nI32 2\nI32 3\nI32 12\n"},
            {PlayerInput(PlayerInput::SpellHotkeyData{2}, 2), "U8 11\nI32 2\nI32 2\n"},
            {PlayerInput(PlayerInput::SplitGoldStackIntoCursorData{9, 3, 1200}, 2),
             "U8 12\nI32 2\nI32 9\nI32 3\nI32 1200\n"},
            {PlayerInput(PlayerInput::PlayerJoinedData{4000000000u}, -1), "U8 13\nI32 -1\nU32 4000000000\n"},
            {PlayerInput(PlayerInput::PlayerLeftData{}, 7), "U8 14\nI32 7\n"},
            {PlayerInput(PlayerInput::BuyItemData{17, 44}, 2), "U8 15\nI32 2\nU32 17\nI32 44\n"},
            {PlayerInput(PlayerInput::SellItemData{{EquipTargetType::inventory, 9, 3}, 44}, 2),
             "U8 16\nI32 2\nU8 0\nI32 9\nI32 3\nI32 44\n"},
        };
    }

    TEST(PlayerInput, everyKindWritesItsTextAndReadsBackEqual)
    {
        std::vector<TextCase> cases = everyKind();
        ASSERT_EQ(cases.size(), 16u);
        for (size_t i = 0; i < cases.size(); i++)
        {
            const TextCase& c = cases[i];
            EXPECT_EQ(static_cast<size_t>(c.input.mType), i + 1);
            EXPECT_EQ(textOf(c.input), c.text) << "kind " << i + 1;
            PlayerInput back = read(c.text);
            EXPECT_EQ(back, c.input) << "kind " << i + 1;
            EXPECT_EQ(back.mActorId, c.input.mActorId);
        }
        // "U8 1\n" is 5 characters, "I32 7\n" is 6, and "I32 12\n" and "I32 40\n" are 7 each, for
        // 25.
        EXPECT_EQ(textOf(cases[0].input).size(), 25u) << "the worked example";
    }

    TEST(PlayerInput, aListOfInputsReadsBackInOrderFromOneStream)
    {
        // One saver writes all sixteen inputs back to back, after a single version line, and one
        // loader must read them in the same order.
        Serial::TextWriteStream stream;
        Serial::Saver saver(stream);
        std::vector<TextCase> cases = everyKind();
        for (const TextCase& c : cases)
            c.input.save(saver);
        auto [data, size] = stream.getData();
        Serial::TextReadStream in(std::string(reinterpret_cast<const char*>(data), size));
        Serial::Loader loader(in);
        for (const TextCase& c : cases)
        {
            PlayerInput input;
            input.load(loader);
            EXPECT_EQ(input, c.input);
        }
    }

    TEST(PlayerInput, theLongestCommandOfTheProgramStaysWithinTheLimit)
    {
        PlayerInput sell(PlayerInput::SellItemData{{EquipTargetType::inventory, 9, 3}, 54321}, 12345);
        // The lines take 6 + 10 + 5 + 6 + 6 + 10 = 43 characters.
        EXPECT_EQ(textOf(sell).size(), 43u);
        EXPECT_LE(textOf(sell).size(), PlayerInput::MAX_SERIALISED_INPUT_SIZE);
    }

    TEST(PlayerInput, aFailedReadIsReportedAndLeavesTheInputAsItWas)
    {
        struct
        {
            const char* what;
            std::string text;
        } cases[] = {
            {"kind 0", "U8 0\nI32 7\n"},
            {"kind 17", "U8 17\nI32 7\n"},
            {"kind 255", "U8 255\nI32 7\nI32 1\nI32 1\n"},
            {"truncated payload", "U8 1\nI32 7\nI32 12\n"},
            {"truncated before the actor", "U8 1\n"},
            {"empty", ""},
            {"wrong record kind", "U8 1\nI32 7\nU8 12\nI32 40\n"},
            {"text past 50 bytes", "U8 1\nI32 -2147483648\nI32 -2147483648\nI32 -2147483648\n"},
            {"gold split text past 50 bytes", "U8 12\nI32 -1000000000\nI32 -1000000000\nI32 -10\nI32 0\n"},
            {"inventory cell outside the inventory", "U8 8\nI32 2\nU8 0\nI32 10\nI32 0\n"},
            {"inventory place 10", "U8 16\nI32 2\nU8 10\nI32 0\nI32 0\nI32 44\n"},
        };
        // Each bad text is loaded over a copy of a valid input; load must throw, and the copy must
        // still equal the original. Three I32s of -2147483648 take 16 characters each, so that
        // text is 5 + 48 = 53; the gold split is 6 + 16 + 16 + 8 + 6 = 52.
        PlayerInput original(PlayerInput::TargetActorData{31}, 2);
        for (const auto& c : cases)
        {
            Serial::TextReadStream stream(versionLine + c.text);
            Serial::Loader loader(stream);
            PlayerInput input = original;
            EXPECT_THROW(input.load(loader), Serial::LoadError) << c.what;
            EXPECT_EQ(input, original) << c.what;
        }
    }

    TEST(PlayerInput, aReadInputAtTheLimitIsAccepted)
    {
        // 6 + 15 + 15 + 14 = 50 bytes.
        PlayerInput input = read("U8 10\nI32 -100000000\nI32 -100000000\nI32 100000000\n");
        // Written back, the read input is again exactly 50 characters, so 50 is allowed both when
        // loading and when saving.
        EXPECT_EQ(textOf(input).size(), 50u);
    }

    // These helpers put x in both coordinates, so two inputs of one kind and actor differ only by
    // x.
    PlayerInput tile(int32_t actor, int32_t x)
    {
        return PlayerInput(PlayerInput::TargetTileData{x, x}, actor);
    }
    PlayerInput drag(int32_t actor, int32_t x)
    {
        return PlayerInput(PlayerInput::DragOverTileData{x, x}, actor);
    }
    PlayerInput joined(uint32_t peer)
    {
        return PlayerInput(PlayerInput::PlayerJoinedData{peer}, -1);
    }
    PlayerInput left(int32_t actor)
    {
        return PlayerInput(PlayerInput::PlayerLeftData{}, actor);
    }

    // Tile and drag inputs collapse to the last one for the same actor and kind, kept where it
    // stood: in the worked example tile(a, 1) goes because tile(a, 3) follows. Different kinds,
    // other actors, joins and leaves are all kept in these cases.
    TEST(PlayerInput, removingUnnecessaryInputsKeepsTheLastOfEachActorAndKind)
    {
        const int32_t a = 4;
        const int32_t b = 9;
        struct
        {
            const char* what;
            std::vector<PlayerInput> inputs;
            std::vector<PlayerInput> left;
        } cases[] = {
            {"empty", {}, {}},
            {"one", {tile(a, 1)}, {tile(a, 1)}},
            {"the worked example", {tile(a, 1), tile(b, 2), tile(a, 3)}, {tile(b, 2), tile(a, 3)}},
            {"three drags", {drag(a, 1), drag(a, 2), drag(a, 3)}, {drag(a, 3)}},
            {"different kinds", {tile(a, 1), drag(a, 2)}, {tile(a, 1), drag(a, 2)}},
            {"same record, other actors", {tile(a, 1), tile(b, 1)}, {tile(a, 1), tile(b, 1)}},
            {"two peers joining in one tick", {joined(5), tile(a, 1), joined(6)}, {joined(5), tile(a, 1), joined(6)}},
            {"two peers without players leaving", {left(-1), left(-1)}, {left(-1), left(-1)}},
            {"leaves of one player", {left(a), tile(a, 2), left(a)}, {left(a), tile(a, 2), left(a)}},
        };
        for (auto& c : cases)
        {
            PlayerInput::removeUnnecessaryInputs(c.inputs);
            EXPECT_EQ(c.inputs, c.left) << c.what;
        }
    }

    TEST(PlayerInputDeathTest, writingAnInvalidKindEndsTheProgram)
    {
        PlayerInput none;
        // A default input has kind 0, and 17 is one past the last kind; writing either aborts with
        // the value in the message.
        EXPECT_DEATH(textOf(none), "Invalid Type enum used at .*playerinput.cpp:[0-9]+, value 0");
        PlayerInput beyond = tile(1, 1);
        beyond.mType = static_cast<PlayerInput::Type>(17);
        EXPECT_DEATH(textOf(beyond), "Invalid Type enum used at .*playerinput.cpp:[0-9]+, value 17");
    }

    TEST(PlayerInputDeathTest, writingAnOversizedInputEndsTheProgram)
    {
        // Three I32s of -2147483648 take 16 characters each, so with "U8 1\n" the text is 53,
        // three over the 50 allowed.
        PlayerInput huge(PlayerInput::TargetTileData{INT32_MIN, INT32_MIN}, INT32_MIN);
        EXPECT_DEATH(textOf(huge), "^Found input of type 1 whose size \\(53\\) exceeds MAX_SERIALISED_INPUT_SIZE\n");
    }
}
