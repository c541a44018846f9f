/*
 * Builds a throwaway install for each test. A Stage copies the program, the launcher unless told
 * otherwise, and the shared synthetic game's resources into a scratch directory, then runs that
 * copy as a subprocess with a fixed environment. setUserSettings or useSyntheticGame must come
 * before run for the run to see those settings. launcherRecord reads back the file that the
 * environment points the launcher at.
 */
#include <tests/apps/ombrevel/startup/stage.h>

#include <filesystem>
#include <fstream>

namespace StartupTests
{
    const Fixtures::SyntheticGame& syntheticGame()
    {
        // Both statics are made on the first call and live until the process ends, so the paths in
        // the returned game stay valid for every Stage.
        static Fixtures::TempDir directory;
        static const Fixtures::SyntheticGame game =
            Fixtures::writeSyntheticGame(directory.path(), std::string(OMBREVEL_SOURCE_DIR) + "/resources");
        return game;
    }

    // directory is initialised from root, which the class declares first, so root already exists
    // here; an empty subdirectory puts everything straight in root.
    Stage::Stage(bool withLauncher, const std::string& subdirectory)
        : directory(subdirectory.empty() ? root.path() : root.file(subdirectory)), program(directory + "/ombrevel"),
          resources(directory + "/resources")
    {
        namespace fs = std::filesystem;
        fs::create_directories(directory);
        fs::copy_file(OMBREVEL_SYNTHETIC, program);
        if (withLauncher)
            fs::copy_file(LAUNCHER_STUB, directory + "/launcher");
        fs::copy(syntheticGame().resourcesPath, resources, fs::copy_options::recursive);
    }

    void Stage::setUserSettings(const std::string& text) const
    {
        Fixtures::writeFile(resources + "/settings-user.ini", text);
    }

    void Stage::useSyntheticGame() const
    {
        setUserSettings("[Game]\nPathMPQ = " + syntheticGame().archivePath + "\nPathEXE = " + syntheticGame().exePath +
                        "\n");
    }

    std::vector<std::string> Stage::environment() const
    {
        return {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                "RUNPROGRAM_STUB_RECORD=" + root.file("launcher.log")};
    }

    Fixtures::ProcessResult Stage::run(const std::vector<std::string>& arguments, const std::string& argv0,
                                       const std::string& workingDirectory) const
    {
        std::vector<std::string> argv{argv0.empty() ? program : argv0};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return Fixtures::runProcess(program, argv, workingDirectory.empty() ? directory : workingDirectory,
                                    environment());
    }

    Fixtures::ProcessResult Stage::runMeasuringMemory(const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return Fixtures::runProcessMeasuringMemory(program, argv, directory, environment());
    }

    std::string Stage::launcherRecord() const
    {
        // A record file that was never written fails to open and reads as an empty string.
        std::ifstream file(root.file("launcher.log"));
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
}
