/*
 * Exercises the save machinery on a small graph of nodes that name each other by id. GameSaver
 * writes the format version on construction, and GameLoader refuses any other. saveNodes then
 * writes a count and, for each node, its type id, its id and its target's id. Loading builds each
 * node through the ObjectIdMapper factory registered for that type id under Node, records it by id
 * in a registry, and queues a fix-up that resolves its target only after the whole stream is read.
 * Further tests cover unknown and wrong-family type ids, dangling references, the fix-up queue's
 * order and clearing, and duplicate registration.
 */
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <apps/ombrevel/kzsavegame/objectidmapper.h>
#include <components/serial/textstream.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using KzSaveGame::GameLoader;
    using KzSaveGame::GameSaver;
    using KzSaveGame::ObjectIdMapper;

    // A miniature object graph in the shape of the world's: objects rebuilt by
    // type id, each naming another one by id (a target), resolved after load.
    struct Registry;

    struct Node
    {
        virtual ~Node() = default;
        virtual std::string getTypeId() const = 0;

        void save(GameSaver& saver) const
        {
            saver.save(id);
            // A node with no target is saved with target id -1, which loadBody treats as none.
            saver.save(target ? target->id : int32_t(-1));
        }

        void loadBody(GameLoader& loader, Registry& registry);

        int32_t id = 0;
        Node* target = nullptr;
    };

    struct Registry
    {
        std::map<int32_t, Node*> byId;
    };

    void Node::loadBody(GameLoader& loader, Registry& registry)
    {
        id = loader.load<int32_t>();
        int32_t targetId = loader.load<int32_t>();
        // The node is registered under its id at once, before any fix-up runs, so a target later
        // in the stream is known by the time fix-ups resolve.
        registry.byId[id] = this;
        if (targetId != -1)
        {
            // The fix-up captures this and the registry by reference, so both must outlive
            // runFunctionsToRunAtEnd; a target id that no node registered throws LoadError.
            loader.addFunctionToRunAtEnd(
                [this, targetId, &registry]()
                {
                    auto it = registry.byId.find(targetId);
                    if (it == registry.byId.end())
                        throw Serial::LoadError("target id names a node");
                    target = it->second;
                });
        }
    }

    struct Walker : Node
    {
        std::string getTypeId() const override { return "walker"; }
    };
    struct Flyer : Node
    {
        std::string getTypeId() const override { return "flyer"; }
    };

    // A second family, to check that ids of one family never build the other.
    struct Mind
    {
        virtual ~Mind() = default;
    };
    struct SleepyMind : Mind
    {
    };

    struct Fixture
    {
        Fixture()
        {
            // Each factory captures this to reach registry, so a Fixture must stay where it was
            // constructed.
            mapper.addClass<Node>("walker",
                                  [this](GameLoader& loader)
                                  {
                                      auto node = std::make_unique<Walker>();
                                      node->loadBody(loader, registry);
                                      return node;
                                  });
            mapper.addClass<Node>("flyer",
                                  [this](GameLoader& loader)
                                  {
                                      auto node = std::make_unique<Flyer>();
                                      node->loadBody(loader, registry);
                                      return node;
                                  });
            mapper.addClass<Mind>("sleepy-mind", [](GameLoader&) { return std::make_unique<SleepyMind>(); });
        }

        std::vector<std::unique_ptr<Node>> load(const std::string& text)
        {
            Serial::TextReadStream stream(text);
            GameLoader loader(stream);
            std::vector<std::unique_ptr<Node>> nodes;
            uint32_t count = loader.load<uint32_t>();
            for (uint32_t i = 0; i < count; i++)
                nodes.push_back(mapper.construct<Node>(loader.load<std::string>(), loader));
            // Fix-ups run only after every node is built, which lets forward and self references
            // resolve.
            loader.runFunctionsToRunAtEnd();
            return nodes;
        }

        Registry registry;
        ObjectIdMapper mapper;
    };

    std::string saveNodes(const std::vector<Node*>& nodes)
    {
        Serial::TextWriteStream stream;
        GameSaver saver(stream);
        // No version is written here: GameSaver's constructor has already put it first.
        saver.save(uint32_t(nodes.size()));
        for (const Node* node : nodes)
        {
            saver.save(node->getTypeId());
            node->save(saver);
        }
        auto [data, size] = stream.getData();
        return std::string(reinterpret_cast<const char*>(data), size);
    }

    TEST(GameSaver, putsTheFormatVersionFirst)
    {
        Serial::TextWriteStream stream;
        GameSaver saver(stream);
        auto [data, size] = stream.getData();
        // Constructing the saver alone writes the version, format 3.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "U32 3\n");
    }

    TEST(GameLoader, refusesAnotherFormatVersion)
    {
        Serial::TextReadStream stream("U32 2\n");
        // The version check happens in GameLoader's constructor.
        EXPECT_THROW(GameLoader loader(stream), Serial::LoadError);
    }

    TEST(SaveMachinery, objectsComeBackOfTheirClassAndLinkedToTheSameObjects)
    {
        // The first node names one later in the stream, the last one an earlier
        // one, and one names itself: all resolve only after everything is read.
        Walker a;
        Flyer b;
        Walker c;
        a.id = 10;
        b.id = 20;
        c.id = 30;
        a.target = &c;
        c.target = &a;
        b.target = &b;

        Fixture fixture;
        auto nodes = fixture.load(saveNodes({&a, &b, &c}));

        ASSERT_EQ(nodes.size(), 3u);
        EXPECT_NE(dynamic_cast<Walker*>(nodes[0].get()), nullptr);
        EXPECT_NE(dynamic_cast<Flyer*>(nodes[1].get()), nullptr);
        EXPECT_NE(dynamic_cast<Walker*>(nodes[2].get()), nullptr);
        EXPECT_EQ(nodes[0]->target, nodes[2].get());
        EXPECT_EQ(nodes[1]->target, nodes[1].get());
        EXPECT_EQ(nodes[2]->target, nodes[0].get());
    }

    TEST(SaveMachinery, anUnknownTypeIdIsAFailedLoad)
    {
        Fixture fixture;
        // The stream is version 3, then one node of type id runner, which nothing registered.
        EXPECT_THROW(fixture.load("U32 3\nU32 1\nSTRING 6\nrunner\nI32 1\nI32 -1\n"), Serial::LoadError);
    }

    TEST(SaveMachinery, aTypeIdOfAnotherFamilyIsAFailedLoadNotAWrongCast)
    {
        Fixture fixture;
        // sleepy-mind is registered under Mind, so constructing it as a Node throws instead of
        // building a SleepyMind.
        EXPECT_THROW(fixture.load("U32 3\nU32 1\nSTRING 11\nsleepy-mind\n"), Serial::LoadError);

        Serial::TextReadStream stream("U32 3\n");
        GameLoader loader(stream);
        // The same holds the other way: walker is not a Mind, while sleepy-mind under Mind builds.
        EXPECT_THROW(fixture.mapper.construct<Mind>("walker", loader), Serial::LoadError);
        EXPECT_NE(fixture.mapper.construct<Mind>("sleepy-mind", loader), nullptr);
    }

    TEST(SaveMachinery, aReferenceToNoObjectIsAFailedLoad)
    {
        Walker a;
        Walker ghost;
        a.id = 1;
        ghost.id = 2;
        a.target = &ghost;

        Fixture fixture;
        // ghost is not saved, so id 2 never reaches the registry and a's fix-up throws.
        EXPECT_THROW(fixture.load(saveNodes({&a})), Serial::LoadError);
    }

    TEST(GameLoader, runsFixUpsInQueueOrderOnceAndEmptiesTheQueue)
    {
        Serial::TextReadStream stream("U32 3\n");
        GameLoader loader(stream);
        std::vector<int> order;
        for (int i = 0; i < 3; i++)
            loader.addFunctionToRunAtEnd([&order, i]() { order.push_back(i); });

        loader.runFunctionsToRunAtEnd();
        // The second run finds the queue empty, so each fix-up ran exactly once.
        loader.runFunctionsToRunAtEnd();
        EXPECT_THAT(order, testing::ElementsAre(0, 1, 2));
    }

    TEST(GameLoader, aFailingFixUpLeavesNothingQueued)
    {
        Serial::TextReadStream stream("U32 3\n");
        GameLoader loader(stream);
        int ran = 0;
        loader.addFunctionToRunAtEnd([]() { throw Serial::LoadError("unresolved"); });
        loader.addFunctionToRunAtEnd([&ran]() { ran++; });
        EXPECT_THROW(loader.runFunctionsToRunAtEnd(), Serial::LoadError);
        // The throw ends the run, yet the queue is emptied anyway, so the second fix-up never
        // runs, even when the queue is run again.
        loader.runFunctionsToRunAtEnd();
        EXPECT_EQ(ran, 0);
    }

    TEST(GameLoader, startsWithoutWorldOrLevel)
    {
        Serial::TextReadStream stream("U32 3\n");
        GameLoader loader(stream);
        EXPECT_EQ(loader.currentlyLoadingWorld, nullptr);
        EXPECT_EQ(loader.currentlyLoadingLevel, nullptr);
    }

    TEST(ObjectIdMapperDeathTest, registeringAnIdTwiceEndsTheProgram)
    {
        ObjectIdMapper mapper;
        mapper.addClass<Mind>("sleepy-mind", [](GameLoader&) { return std::make_unique<SleepyMind>(); });
        // The death message must name the failed condition and the header it is in.
        EXPECT_DEATH(mapper.addClass<Mind>("sleepy-mind", [](GameLoader&) { return std::make_unique<SleepyMind>(); }),
                     "ASSERTION FAILED: \\(!mMappings.count\\(name\\)\\) in .*objectidmapper.h:[0-9]+");
    }
}
