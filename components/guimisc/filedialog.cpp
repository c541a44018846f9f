#include <components/guimisc/filedialog.h>

#include <components/input/inputmanager.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace GuiMisc
{
    namespace
    {
        /// One end of a pipe, closed when it goes.
        class FileDescriptor
        {
        public:
            explicit FileDescriptor(int fd = -1) : mFd(fd) {}
            ~FileDescriptor() { reset(); }
            FileDescriptor(const FileDescriptor&) = delete;
            FileDescriptor& operator=(const FileDescriptor&) = delete;

            int get() const { return mFd; }
            void reset()
            {
                if (mFd >= 0)
                    ::close(mFd);
                mFd = -1;
            }

        private:
            int mFd;
        };

        /// The child's file set-up for posix_spawn, released when it goes.
        class SpawnFileActions
        {
        public:
            SpawnFileActions() : mValid(::posix_spawn_file_actions_init(&mActions) == 0) {}
            ~SpawnFileActions()
            {
                if (mValid)
                    ::posix_spawn_file_actions_destroy(&mActions);
            }
            SpawnFileActions(const SpawnFileActions&) = delete;
            SpawnFileActions& operator=(const SpawnFileActions&) = delete;

            bool valid() const { return mValid; }
            posix_spawn_file_actions_t* get() { return &mActions; }

        private:
            posix_spawn_file_actions_t mActions;
            bool mValid;
        };

        std::vector<std::string> zenityArguments(bool save, const std::string& filters)
        {
            std::vector<std::string> arguments = {"zenity", "--file-selection"};
            if (save)
            {
                arguments.push_back("--save");
                arguments.push_back("--confirm-overwrite");
            }
            std::string patterns;
            size_t start = 0;
            while (start <= filters.size())
            {
                size_t end = std::min(filters.find(',', start), filters.size());
                if (end > start)
                    patterns += (patterns.empty() ? "*." : " *.") + filters.substr(start, end - start);
                start = end + 1;
            }
            if (!patterns.empty())
                arguments.push_back("--file-filter=" + patterns);
            return arguments;
        }

        /// The first `keep` bytes of everything the program writes until it
        /// closes its output; the rest is read and dropped, so that the
        /// program never stalls on a full pipe.
        std::string readToEnd(int fd, size_t keep)
        {
            std::string text;
            char buffer[4096];
            while (true)
            {
                ssize_t got = ::read(fd, buffer, sizeof(buffer));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    return text;
                text.append(buffer, std::min(size_t(got), keep - text.size()));
            }
        }

        std::optional<std::string> runDialog(const std::vector<std::string>& arguments)
        {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0)
                return std::nullopt;
            FileDescriptor readEnd(ends[0]);
            FileDescriptor writeEnd(ends[1]);

            // The dialog's messages (GTK warnings, mostly) are not the user's business.
            SpawnFileActions actions;
            if (!actions.valid() ||
                ::posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), STDOUT_FILENO) != 0 ||
                ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0) != 0)
                return std::nullopt;

            // posix_spawnp takes the arguments as char*; it leaves them unchanged.
            std::vector<std::vector<char>> texts;
            std::vector<char*> argv;
            texts.reserve(arguments.size());
            argv.reserve(arguments.size() + 1);
            for (const std::string& a : arguments)
                texts.emplace_back(a.c_str(), a.c_str() + a.size() + 1);
            for (std::vector<char>& t : texts)
                argv.push_back(t.data());
            argv.push_back(nullptr);

            pid_t pid = 0;
            int error = ::posix_spawnp(&pid, argv[0], actions.get(), nullptr, argv.data(), environ);
            writeEnd.reset(); // else the read below never sees the end
            if (error != 0)
                return std::nullopt;

            // One byte over the longest path and its line end is enough to refuse a longer answer.
            std::string answer = readToEnd(readEnd.get(), maxDialogPathLength + 2);
            int status = 0;
            pid_t waited = 0;
            while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR)
            {
            }
            // An exit status that could not be collected proves nothing.
            if (waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                return std::nullopt;

            if (!answer.empty() && answer.back() == '\n')
                answer.pop_back();
            if (answer.empty() || answer.size() > maxDialogPathLength || answer.find('\n') != std::string::npos)
                return std::nullopt;
            return answer;
        }

        std::optional<std::string> showDialog(const std::vector<std::string>& arguments)
        {
            std::optional<std::string> answer = runDialog(arguments);
            // The tool's window stayed open while this thread waited, and the
            // presses made on it queued up: acted on now, long after they
            // were made, they would surprise the user.
            if (Input::InputManager* input = Input::InputManager::get())
                input->dropWaitingPresses();
            return answer;
        }
    }

    std::optional<std::string> openFileDialog(const std::string& filters)
    {
        return showDialog(zenityArguments(false, filters));
    }

    std::optional<std::string> saveFileDialog(const std::string& filters)
    {
        return showDialog(zenityArguments(true, filters));
    }
}
