/*
 * Builds an EngineMainImpl wired to test doubles, so tests can drive game iterations by hand: a
 * scripted clock, a fake GUI manager and scripted endpoints. syntheticExePath writes the synthetic
 * game once per process, and the constructor calls it before anything else, ahead of
 * setUpGameLoop. In client mode a ScriptedEndpoint hands out inputs stored by tick. In server mode
 * it hands out the local input handler's list once per update. iterate plays the main thread's
 * part by releasing every render state except the newest one handed over.
 */
#include <tests/apps/ombrevel/engine_game/enginegame.h>

#include <apps/ombrevel/engine/engineinputmanager.h>
#include <apps/ombrevel/engine/guiinput.h>
#include <apps/ombrevel/kzworld/world.h>
#include <components/io/kzio.h>
#include <tests/fixtures/processresources.h>
#include <tests/fixtures/syntheticgame.h>
#include <tests/fixtures/tempdir.h>

#include <stdexcept>

namespace EngineTests
{
    const std::string& syntheticExePath()
    {
        // Both values are static, so the temporary directory and the written files last for the
        // rest of the process. The lambda runs on the first call only.
        static Fixtures::TempDir directory;
        static const std::string exePath = []
        {
            const Fixtures::TestResources& resources = Fixtures::processResources();
            Fixtures::SyntheticGameFiles files = Fixtures::syntheticGameFiles();
            Fixtures::SyntheticGame written = Fixtures::writeSyntheticGame(files, directory.path());
            // If the archive does not open, the throw leaves exePath uninitialized, so C++ runs
            // the lambda again on the next call.
            if (!KzIO::init(written.archivePath, ""))
                throw std::runtime_error("the synthetic game's archive does not open");
            files.exe.install(resources.path(), written.exePath);
            for (const auto& [name, contents] : files.resources)
                resources.write(name, contents);
            // hotkeys.ini is copied from the project's source tree, not from the synthetic files.
            resources.write("hotkeys.ini",
                            Fixtures::readFile(std::string(OMBREVEL_SOURCE_DIR) + "/resources/hotkeys.ini"));
            return written.exePath;
        }();
        return exePath;
    }

    void ScriptedClock::sleepUntil(TimePoint deadline)
    {
        // Records how long each sleep asked for without ever moving the clock backwards. With
        // current at 10 ms and a deadline of 16 ms, it records 6 ms and current becomes 16 ms. A
        // deadline already past records zero.
        sleeps.push_back(deadline > current ? deadline - current : std::chrono::nanoseconds(0));
        if (deadline > current)
            current = deadline;
    }

    std::optional<std::vector<KzWorld::PlayerInput>> ScriptedEndpoint::getAndClearInputs(int64_t tick)
    {
        // Without mServer the endpoint acts as a client and returns inputs stored per tick.
        if (!mServer)
        {
            auto list = delivered.find(tick);
            if (list == delivered.end())
                return std::nullopt;
            std::vector<KzWorld::PlayerInput> inputs = std::move(list->second);
            // Each tick's list is handed out only once and then erased, and a tick with no list
            // gives nullopt.
            delivered.erase(list);
            return inputs;
        }
        // A server returns at most one input list per update, because update sets mListDue and
        // this call clears it.
        if (!mListDue)
            return std::nullopt;
        mListDue = false;
        return mEngine.localInputHandler()->getAndClearInputs();
    }

    void ScriptedEndpoint::update()
    {
        updates++;
        if (onUpdate)
            onUpdate();
        // mListDue is set after onUpdate has run.
        mListDue = true;
    }

    EngineGame::EngineGame(Engine::LoopClock* loopClock)
    {
        syntheticExePath();
        Engine::EngineMainImpl::Hooks hooks;
        // A clock passed in by the caller takes the place of the member ScriptedClock.
        hooks.clock = loopClock ? loopClock : &clock;
        hooks.makeGuiManager = [this](Engine::EngineMain&)
        {
            auto manager = std::make_unique<TestDoubles::FakeGuiManager>();
            // gui is only a pointer to the manager, which is moved into the engine.
            gui = manager.get();
            return Engine::GuiManagerParts{std::move(manager), nullptr};
        };
        hooks.makeEndpoint = [this](Engine::EngineMainImpl& host, const Engine::EndpointRequest& request)
        {
            requests.push_back(request);
            auto made = std::make_unique<ScriptedEndpoint>(host, request.kind == Engine::EndpointRequest::Kind::server);
            // Every request is recorded, and endpoint always points to the most recently made
            // endpoint.
            endpoint = made.get();
            return made;
        };
        engine = std::make_unique<Engine::EngineMainImpl>(std::move(hooks));
        engine->useInputManager(std::make_shared<Engine::EngineInputManager>(std::make_unique<Engine::GuiInput>()));
    }

    EngineGame::~EngineGame() = default;

    bool EngineGame::setUp(const Engine::GameOptions& options)
    {
        return engine->setUpGameLoop(options, syntheticExePath());
    }

    Engine::GameOptions EngineGame::onLevel(int32_t level, uint32_t seed)
    {
        Engine::GameOptions options;
        options.level = level;
        options.seed = seed;
        return options;
    }

    void EngineGame::iterate(int count)
    {
        for (int i = 0; i < count; i++)
        {
            engine->runIteration();
            // The main thread adopts the newest state and frees the others.
            KzRender::RenderState* newest =
                renderer.services.handedOver.empty() ? nullptr : renderer.services.handedOver.back();
            for (KzRender::RenderState& state : renderer.services.states)
                if (&state != newest)
                    state.ready = true;
        }
    }
}
