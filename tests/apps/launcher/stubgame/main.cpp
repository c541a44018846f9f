// Stands in for the game program in the launcher's tests. Appends to the file
// named by OMBREVEL_STUB_GAME_LOG one record: its argument count, each
// argument on a line of its own, its parent's process id, its working
// directory and the value of OMBREVEL_STARTED_BY_LAUNCHER ("unset" without
// it). Exits with 0.

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

int main(int argc, char** argv)
{
    const char* log = std::getenv("OMBREVEL_STUB_GAME_LOG");
    if (log == nullptr)
        return 0;
    std::ofstream out(log, std::ios::app);
    out << argc << "\n";
    for (int i = 0; i < argc; i++)
        out << argv[i] << "\n";
    char cwd[4096] = {};
    out << ::getppid() << "\n" << (::getcwd(cwd, sizeof(cwd)) ? cwd : "") << "\n";
    const char* startedByLauncher = std::getenv("OMBREVEL_STARTED_BY_LAUNCHER");
    out << (startedByLauncher ? startedByLauncher : "unset") << "\n";
    return 0;
}
