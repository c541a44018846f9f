#include <components/misc/runprogram.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Misc
{
    ProgramRun runProgram(const std::string& absolutePath)
    {
        if (absolutePath.empty() || absolutePath.front() != '/')
            return {false, "\"" + absolutePath + "\" is not an absolute path"};

        // posix_spawn takes the argument vector as non-const char* for
        // historical reasons; it does not write to it.
        std::vector<char> argv0(absolutePath.begin(), absolutePath.end());
        argv0.push_back('\0');
        char* argv[] = {argv0.data(), nullptr};

        pid_t pid = 0;
        int error = ::posix_spawn(&pid, absolutePath.c_str(), nullptr, nullptr, argv, environ);
        if (error != 0)
            return {false, absolutePath + ": " + std::generic_category().message(error)};

        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        return {true, ""};
    }
}
