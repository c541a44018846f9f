/*
 * Pins the text form of the network messages and checks MessageReader against it. Writer output is
 * compared with exact strings record by record. Size limits are probed with the widest input and
 * with entries that must be left out whole. Malformed, duplicate and cut bodies must either throw
 * Serial::LoadError or read back as written.
 */
#include <apps/ombrevel/engine/net/protocol.h>

#include <apps/ombrevel/kzworld/player.h>
#include <apps/ombrevel/kzworld/world.h>
#include <tests/net/netfixture.h>

#include <gtest/gtest.h>

namespace
{
    using Engine::MessageReader;
    using Engine::MessageType;
    using Engine::TickInputs;
    using KzWorld::PlayerInput;
    using NetTest::walk;

    // Each InputsToClient entry follows a BOOL true and gives its tick, its input count and its
    // inputs; BOOL false closes the list, so even one empty tick costs two BOOL records.
    TEST(ProtocolTest, anInputPacketForOneEmptyTickHoldsExactlyItsEntryAndTheClosingRecord)
    {
        Engine::InputsToClientWriter writer;
        ASSERT_TRUE(writer.addTick(7, {}));
        EXPECT_EQ(writer.finish(), "U32 3\nU8 1\nBOOL true\nI64 7\nU32 0\nBOOL false\n");
    }

    TEST(ProtocolTest, anUpdateWithNothingToResendCarriesTheTickAndTheNewestEmptyEntry)
    {
        // 12 is the update's own tick, written once before the entries; each entry gives an update
        // id and an input count, here id 1 with none.
        Engine::ClientUpdateWriter writer(12);
        ASSERT_TRUE(writer.addUpdate(1, {}));
        EXPECT_EQ(writer.finish(), "U32 3\nU8 4\nI64 12\nBOOL true\nU32 1\nU32 0\nBOOL false\n");
    }

    TEST(ProtocolTest, entriesHoldTheirInputRecordsInOrder)
    {
        Engine::InputsToClientWriter writer;
        ASSERT_TRUE(writer.addTick(3, {walk(5, 10, -2), NetTest::joined(4)}));
        // Each input is its type as U8, then its actor id, then its fields: walk gives actor 5 and
        // tile 10, -2, and joined gives actor -1 and peer 4.
        EXPECT_EQ(writer.finish(), "U32 3\nU8 1\nBOOL true\nI64 3\nU32 2\n"
                                   "U8 1\nI32 5\nI32 10\nI32 -2\n"
                                   "U8 13\nI32 -1\nU32 4\n"
                                   "BOOL false\n");
    }

    TEST(ProtocolTest, theAcknowledgementAndTheVerificationBodiesAreVersionKindAndFields)
    {
        EXPECT_EQ(Engine::writeAcknowledgeMapToServer(), "U32 3\nU8 3\n");
        // The dump goes in as a STRING record: its length, a line feed, the text, then a closing
        // line feed; "U32 3\nI64 5\n" is 6 + 6 = 12 characters.
        EXPECT_EQ(Engine::writeVerifyToClient(5, "U32 3\nI64 5\n"), "U32 3\nU8 2\nI64 5\nSTRING 12\nU32 3\nI64 5\n\n");
    }

    TEST(ProtocolTest, aMapBeginsWithVersionKindAndFlagThenTheActorAndTheWholeWorld)
    {
        std::unique_ptr<KzWorld::World> made = NetTest::session().makeWorld(3);
        made->generateLevels();
        made->addCurrentPlayer(NetTest::session().playerFactory.create(*made, KzWorld::PlayerClass::rogue).release());
        made->setLevel(0);
        const KzWorld::World& world = *made;
        const std::string map = Engine::writeMapToClient(false, 42, world);
        const std::string dump = Engine::worldDump(world);

        // The world follows as its own save writes it, without a second version record.
        ASSERT_TRUE(dump.starts_with("U32 3\n"));
        // substr(6) drops "U32 3\n", the six characters of the dump's version record.
        EXPECT_EQ(map, "U32 3\nU8 0\nBOOL false\nI32 42\n" + dump.substr(6));

        MessageReader reader(map);
        ASSERT_EQ(reader.type(), MessageType::MapToClient);
        MessageReader::Map read = reader.readMap(world);
        EXPECT_FALSE(read.verify);
        EXPECT_EQ(read.actorId, 42);
        ASSERT_TRUE(read.world);
        EXPECT_EQ(Engine::worldDump(*read.world), dump);
    }

    TEST(ProtocolTest, aFullTickOfTheWidestInputsFitsIntoOnePacketWithItsHeader)
    {
        const PlayerInput widest = NetTest::widestInput(123456);
        {
            Serial::TextWriteStream stream;
            Serial::Saver saver(stream);
            const uint64_t before = stream.getCurrentSize();
            widest.save(saver);
            // widestInput must take exactly MAX_SERIALISED_INPUT_SIZE, or the full-tick check
            // below would not be testing the worst input.
            ASSERT_EQ(stream.getCurrentSize() - before, KzWorld::PlayerInput::MAX_SERIALISED_INPUT_SIZE);
        }

        const std::vector<PlayerInput> full(Engine::MAX_INPUTS_PER_TICK, widest);
        Engine::InputsToClientWriter writer;
        // A thirteen-digit tick also lengthens the entry's header.
        ASSERT_TRUE(writer.addTick(1'000'000'000'000, full));
        const std::string body = writer.finish();
        // The limit is checked on the text before the closing "BOOL false\n", which is subtracted
        // here.
        EXPECT_LE(body.size() - std::string("BOOL false\n").size(), Engine::MAX_INPUTS_TO_CLIENT_TEXT);

        MessageReader reader(body);
        std::vector<TickInputs> read = reader.readInputs();
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].inputs, full);
    }

    TEST(ProtocolTest, anEntryThatWouldPassTheLimitIsLeftOutWholeAndTheBodyStillReads)
    {
        const std::vector<PlayerInput> ten(10, NetTest::widestInput(123456));
        Engine::InputsToClientWriter inputs;
        ASSERT_TRUE(inputs.addTick(10, ten));
        // Ten widest records are 500 characters. Tick 11's second ten would pass
        // MAX_INPUTS_TO_CLIENT_TEXT, so addTick refuses it and writes none of it, while the empty
        // tick 12 still fits.
        EXPECT_FALSE(inputs.addTick(11, ten));
        EXPECT_TRUE(inputs.addTick(12, {}));
        MessageReader inputsReader(inputs.finish());
        EXPECT_EQ(inputsReader.readInputs(), (std::vector<TickInputs>{{10, ten}, {12, {}}}));

        const std::vector<PlayerInput> five(5, NetTest::widestInput(123456));
        Engine::ClientUpdateWriter update(40);
        ASSERT_TRUE(update.addUpdate(9, five));
        // The same on an update: id 8 is refused whole and the empty id 7 still fits. The reader's
        // std::map lists ids in order, 7 before 9, whatever the order written.
        EXPECT_FALSE(update.addUpdate(8, five));
        EXPECT_TRUE(update.addUpdate(7, {}));
        const std::string body = update.finish();
        EXPECT_LE(body.size() - std::string("BOOL false\n").size(), Engine::MAX_CLIENT_UPDATE_TEXT);
        MessageReader updateReader(body);
        MessageReader::ClientUpdate read = updateReader.readClientUpdate();
        EXPECT_EQ(read.tick, 40);
        EXPECT_EQ(read.updates, (std::map<uint32_t, std::vector<PlayerInput>>{{7, {}}, {9, five}}));
    }

    TEST(ProtocolTest, anUpdateIdGivenTwiceInOneBodyKeepsItsFirstEntry)
    {
        // The body really carries id 2 twice; the reader keeps walk(1, 1, 1) and drops the later
        // entry.
        MessageReader reader(NetTest::clientUpdateBody(5, {{2, {walk(1, 1, 1)}}, {2, {walk(1, 9, 9)}}}));
        EXPECT_EQ(reader.readClientUpdate().updates.at(2), std::vector<PlayerInput>{walk(1, 1, 1)});
    }

    struct BadBody
    {
        const char* name;
        std::string body;
        /// What the reader reads after the kind: 'u' update, 'i' inputs, 'v' verification.
        char read;
    };

    // Lets gtest print a failing case by its name instead of the struct's bytes.
    std::ostream& operator<<(std::ostream& stream, const BadBody& bad)
    {
        return stream << bad.name;
    }

    class UnreadableBodyTest : public testing::TestWithParam<BadBody>
    {
    };

    TEST_P(UnreadableBodyTest, isALoadError)
    {
        const BadBody& bad = GetParam();
        // The reader is made inside the block, so a LoadError thrown while it reads the version or
        // kind counts as well as one thrown by the read itself.
        EXPECT_THROW(
            {
                MessageReader reader(bad.body);
                if (bad.read == 'u')
                    reader.readClientUpdate();
                else if (bad.read == 'i')
                    reader.readInputs();
                else
                    reader.readVerify();
            },
            Serial::LoadError);
    }

    // Each body breaks one rule: a wrong or missing version or kind, a record of the wrong type, a
    // missing field or closing record, an unknown input type, an input count the body cannot hold
    // or overruns, a malformed BOOL, or a string longer than the body or not ended by a line feed.
    INSTANTIATE_TEST_SUITE_P(
        ProtocolTest, UnreadableBodyTest,
        testing::Values(
            BadBody{"empty", "", 'u'}, BadBody{"anotherVersion", "U32 2\nU8 4\nI64 1\nBOOL false\n", 'u'},
            BadBody{"noKind", "U32 3\n", 'u'}, BadBody{"kindOfAnotherType", "U32 3\nI32 4\n", 'u'},
            BadBody{"noClosingRecord", "U32 3\nU8 4\nI64 1\nBOOL true\nU32 1\nU32 0\n", 'u'},
            BadBody{"inputOfTypeZero", "U32 3\nU8 4\nI64 1\nBOOL true\nU32 1\nU32 1\nU8 0\nI32 1\nBOOL false\n", 'u'},
            BadBody{"inputOfType17", "U32 3\nU8 4\nI64 1\nBOOL true\nU32 1\nU32 1\nU8 17\nI32 1\nBOOL false\n", 'u'},
            BadBody{"inputMissingAField",
                    "U32 3\nU8 4\nI64 1\nBOOL true\nU32 1\nU32 1\nU8 1\nI32 1\nI32 4\nBOOL false\n", 'u'},
            BadBody{"countTheBodyCannotHold", "U32 3\nU8 4\nI64 1\nBOOL true\nU32 1\nU32 4294967295\nBOOL false\n",
                    'u'},
            BadBody{"countOneTooMany", "U32 3\nU8 1\nBOOL true\nI64 1\nU32 2\nU8 1\nI32 1\nI32 2\nI32 3\nBOOL false\n",
                    'i'},
            BadBody{"malformedBool", "U32 3\nU8 1\nBOOL yes\n", 'i'},
            BadBody{"tickOfAnotherType", "U32 3\nU8 1\nBOOL true\nU32 1\nU32 0\nBOOL false\n", 'i'},
            BadBody{"dumpLongerThanTheBody", "U32 3\nU8 2\nI64 1\nSTRING 4000000000\nabc\n", 'v'},
            BadBody{"dumpNotEndedByALineFeed", "U32 3\nU8 2\nI64 1\nSTRING 2\nabc\n", 'v'}),
        [](const testing::TestParamInfo<BadBody>& info) { return std::string(info.param.name); });

    TEST(ProtocolTest, everyCutOfAnUpdateBodyIsALoadErrorOrTheWholeBody)
    {
        const std::string body =
            NetTest::clientUpdateBody(77, {{3, {walk(12, 4, 5), NetTest::widestInput(12)}}, {2, {walk(12, 6, 7)}}});
        MessageReader whole(body);
        const MessageReader::ClientUpdate expected = whole.readClientUpdate();
        // Every strict prefix, from the empty body to all but the last character, so the cuts fall
        // inside each kind of record.
        for (size_t length = 0; length < body.size(); length++)
        {
            try
            {
                MessageReader reader(body.substr(0, length));
                MessageReader::ClientUpdate read = reader.readClientUpdate();
                // Only the last line feed can go without changing what is read.
                EXPECT_EQ(length, body.size() - 1);
                EXPECT_EQ(read.tick, expected.tick);
                EXPECT_EQ(read.updates, expected.updates);
            }
            catch (const Serial::LoadError&)
            {
            }
        }
    }
}
