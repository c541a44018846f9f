// Stands in for a program that runProgram starts. Appends to the file named
// by RUNPROGRAM_STUB_RECORD what it was given: its arguments, its parent's
// process id and its working directory; then, a moment later, "done", so
// that a caller which did not wait finds the record unfinished. With
// RUNPROGRAM_STUB_INTERRUPT set it also records how it would take SIGINT and
// SIGQUIT and sends both to its parent, as Ctrl+C in a terminal sends it to
// every process of the foreground group.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

int main(int argc, char** argv)
{
    const char* recordPath = std::getenv("RUNPROGRAM_STUB_RECORD");
    if (!recordPath)
        return 2;
    std::ofstream record(recordPath, std::ios::app);
    record << "argc " << argc << "\n";
    for (int i = 0; i < argc; i++)
        record << "argv " << argv[i] << "\n";
    record << "parent " << getppid() << "\n";
    record << "cwd " << std::filesystem::current_path().string() << "\n";
    if (std::getenv("RUNPROGRAM_STUB_INTERRUPT"))
    {
        for (auto [signal, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGQUIT, "SIGQUIT"}})
        {
            struct sigaction action = {};
            sigaction(signal, nullptr, &action);
            record << name << (action.sa_handler == SIG_DFL ? " default" : " not default") << "\n";
        }
        record.flush();
        kill(getppid(), SIGINT);
        kill(getppid(), SIGQUIT);
    }
    record.flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    record << "done\n";
    return 0;
}
