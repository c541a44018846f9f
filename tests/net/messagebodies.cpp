/*
 * Builds raw message bodies in the two shapes the tests need, a client's update to the server and
 * the server's inputs to a client, by saving fields in order through the engine's MessageWriter.
 * Each entry is preceded by true and the list ends with false, so a reader loops until it reads
 * false; an empty list gives only the header fields and that false.
 */
#include <tests/net/messagebodies.h>

namespace NetTest
{
    std::string clientUpdateBody(int64_t tick,
                                 const std::vector<std::pair<uint32_t, std::vector<KzWorld::PlayerInput>>>& updates)
    {
        Engine::MessageWriter writer(Engine::MessageType::ClientUpdateToServer);
        writer.saver().save(tick);
        for (const auto& [id, inputs] : updates)
        {
            writer.saver().save(true);
            writer.saver().save(id);
            // The count is saved ahead of the inputs so a reader knows how many follow.
            writer.saver().save(uint32_t(inputs.size()));
            for (const KzWorld::PlayerInput& input : inputs)
                input.save(writer.saver());
        }
        writer.saver().save(false);
        return writer.text();
    }

    std::string inputsBody(const std::vector<Engine::TickInputs>& ticks)
    {
        Engine::MessageWriter writer(Engine::MessageType::InputsToClient);
        for (const Engine::TickInputs& entry : ticks)
        {
            writer.saver().save(true);
            writer.saver().save(entry.tick);
            writer.saver().save(uint32_t(entry.inputs.size()));
            for (const KzWorld::PlayerInput& input : entry.inputs)
                input.save(writer.saver());
        }
        writer.saver().save(false);
        return writer.text();
    }
}
