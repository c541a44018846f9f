#include <components/misc/runprogram.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include <csignal>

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

        // As system() does: while the program runs, Ctrl+C and Ctrl+Backslash in the
        // terminal are for it, not for the waiting parent, which must outlive
        // it; the program itself gets both back at their defaults, since
        // ignored signals would stay ignored across exec.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        struct sigaction previousInterrupt = {};
        struct sigaction previousQuit = {};
        ::sigaction(SIGINT, &ignore, &previousInterrupt);
        ::sigaction(SIGQUIT, &ignore, &previousQuit);

        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        sigset_t defaults;
        ::sigemptyset(&defaults);
        ::sigaddset(&defaults, SIGINT);
        ::sigaddset(&defaults, SIGQUIT);
        ::posix_spawnattr_setsigdefault(&attributes, &defaults);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

        pid_t pid = 0;
        int error = ::posix_spawn(&pid, absolutePath.c_str(), nullptr, &attributes, argv, environ);
        ::posix_spawnattr_destroy(&attributes);
        int exitStatus = -1;
        if (error == 0)
        {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
            if (WIFEXITED(status))
                exitStatus = WEXITSTATUS(status);
        }
        ::sigaction(SIGINT, &previousInterrupt, nullptr);
        ::sigaction(SIGQUIT, &previousQuit, nullptr);
        if (error != 0)
            return {false, absolutePath + ": " + std::generic_category().message(error)};
        return {true, "", exitStatus};
    }
}
