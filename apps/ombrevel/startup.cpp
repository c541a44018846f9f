#include <apps/ombrevel/startup.h>

#include <apps/ombrevel/engine/enginemainimpl.h>
#include <apps/ombrevel/gui/guimanagerhook.h>
#include <apps/ombrevel/kzworld/playerclass.h>
#include <components/diabloexe/datafiles.h>
#include <components/filesystem/path.h>
#include <components/io/kzio.h>
#include <components/misc/programlocation.h>
#include <components/misc/runprogram.h>
#include <components/settings/settings.h>

#include <cxxopts.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace
{
    cxxopts::Options makeOptions()
    {
        cxxopts::Options options("Options", "");
        options.add_options()("h,help", "Print help")("l,level", "Level number to load (0-16)",
                                                      cxxopts::value<int32_t>()->default_value("-1"))(
            "c,character", "Choose Warrior, Rogue or Sorceror",
            cxxopts::value<std::string>()->default_value("Warrior"))(
            "invuln", "on or off", cxxopts::value<std::string>()->default_value("off"))(
            "connect", "Ip Address or hostname to connect to", cxxopts::value<std::string>()->default_value(""))(
            "seed", "Seed for level generation", cxxopts::value<uint32_t>()->default_value("0"));
        return options;
    }

    /// The class of exactly one of the three names; nothing for any other text.
    std::optional<KzWorld::PlayerClass> playerClassNamed(const std::string& name)
    {
        for (int32_t value = 0; value < KzWorld::playerClassCount; value++)
        {
            auto playerClass = KzWorld::PlayerClass(value);
            if (name == KzWorld::playerClassToString(playerClass))
                return playerClass;
        }
        return std::nullopt;
    }
}

bool dataFilesSetUp(const Settings::Settings& settings, const std::vector<Misc::Md5Digest>& acceptedArchiveDigests)
{
    std::optional<DataFilesProblem> problem = dataFilesProblem(settings, acceptedArchiveDigests);
    // The version check has named an unknown executable itself, and the
    // launcher that follows asks for missing paths.
    if (problem && problem->kind == DataFilesProblem::Kind::archive)
        std::fprintf(stderr, "%s\n", problem->text.c_str());
    return !problem;
}

bool parseOptions(int argc, char** argv, cxxopts::ParseResult& result)
{
    cxxopts::Options options = makeOptions();
    try
    {
        result = options.parse(argc, argv);
        if (result.count("help"))
        {
            std::cout << options.help() << std::endl;
            return false;
        }
        int32_t level = result["level"].as<int32_t>();
        if (level > 16)
            throw cxxopts::exceptions::parsing("There is no level after 16");
        // -1 is the start menus; anything lower would start a game whose hero
        // stands on no level.
        if (level < -1)
            throw cxxopts::exceptions::parsing("There is no level before 0");
    }
    catch (const cxxopts::exceptions::parsing& error)
    {
        std::cerr << "ERROR: " << error.what() << "\n\n" << options.help() << std::endl;
        return false;
    }

    // Checked here rather than when the game thread starts, so that a
    // misspelt class ends the program before any window opens.
    std::string character = result["character"].as<std::string>();
    if (!playerClassNamed(character))
    {
        std::fprintf(stderr, "Invalid character class string: \"%s\"\n", character.c_str());
        return false;
    }
    return true;
}

Engine::GameOptions gameOptions(const cxxopts::ParseResult& result)
{
    Engine::GameOptions options;
    options.level = result["level"].as<int32_t>();
    options.playerClass =
        playerClassNamed(result["character"].as<std::string>()).value_or(KzWorld::PlayerClass::warrior);
    options.invuln = result["invuln"].as<std::string>() == "on";
    options.connect = result["connect"].as<std::string>();
    options.seed = result["seed"].as<uint32_t>();
    return options;
}

int startLauncher(const std::string& programPath)
{
    std::string launcher;
    try
    {
        filesystem::path path = filesystem::path(programPath).parent_path() / filesystem::path("launcher");
        launcher = path.make_absolute().str();
    }
    catch (const std::runtime_error& error)
    {
        std::fprintf(stderr, "Cannot start launcher: %s\n", error.what());
        return 1;
    }

    // Started directly, never through a shell: no character of the path can
    // change what runs.
    Misc::ProgramRun run = Misc::runProgram(launcher);
    if (!run.started)
    {
        std::fprintf(stderr, "Cannot start launcher: %s\n", run.failure.c_str());
        return 1;
    }
    // A launcher that could not open its window has said why.
    return run.exitStatus == 0 ? 0 : 1;
}

int kz_main(int argc, char** argv, const std::vector<Misc::Md5Digest>& acceptedArchiveDigests)
{
    // A write past a file size limit must fail as on a full disk, so that a
    // save keeps the old file and says so instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    Misc::saveArgv0(argc > 0 ? argv[0] : nullptr);
    const std::string resources = Misc::getResourcesPath().str();
    Settings::Settings settings(resources + "/settings-default.ini", resources + "/settings-user.ini");
    const bool loaded = settings.loadUserSettings();
    std::optional<DataFilesProblem> problem;
    if (loaded)
        problem = dataFilesProblem(settings, acceptedArchiveDigests);
    if (!loaded || problem)
    {
        if (problem && problem->kind == DataFilesProblem::Kind::archive)
            std::fprintf(stderr, "%s\n", problem->text.c_str());
        // The launcher checked these files before it started this game: going
        // back to it would open a launcher behind the launcher.
        if (std::getenv(startedByLauncherVariable))
        {
            if (!loaded)
                std::fprintf(stderr, "The user settings cannot be loaded\n");
            else if (problem->kind == DataFilesProblem::Kind::noPaths)
                std::fprintf(stderr, "%s\n", problem->text.c_str());
            return 1;
        }
        return startLauncher(Misc::programPath().str());
    }

    // The data check accepted this archive by its digest: its tables go to
    // the library unchecked, as they always have.
    if (!KzIO::init(settings.get<std::string>("Game", "PathMPQ", ""), "", false))
        return 1;

    Engine::EngineMainImpl::Hooks hooks;
    hooks.makeGuiManager = KzGui::makeGuiManager;
    auto engine = std::make_unique<Engine::EngineMainImpl>(std::move(hooks));
    auto options = std::make_unique<cxxopts::ParseResult>();
    int status = 1;
    if (parseOptions(argc, argv, *options))
        status = engine->run(gameOptions(*options));

    // The archive closes before the world and the tables go.
    KzIO::quit();
    options.reset();
    engine.reset();
    return status;
}
