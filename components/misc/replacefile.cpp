/*
 * Replaces a file whole by writing a new copy beside it and renaming that copy over the target.
 * replaceFile resolves links to the real path, refuses a read-only target, and creates a temporary
 * file under a unique name. It copies the old permission bits into it, writes it with writeAll,
 * then syncs and closes it, and only then renames it; any failure deletes the temporary file and
 * leaves the target as it was. A final sync of the directory makes the rename itself outlast a
 * crash.
 */
#include <components/misc/replacefile.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Misc
{
    namespace
    {
        std::string directoryOf(const std::string& file)
        {
            // A name with no slash is in the working directory; "/a" has its slash at 0, so its
            // directory is "/", not the empty text.
            size_t slash = file.rfind('/');
            if (slash == std::string::npos)
                return ".";
            return slash == 0 ? "/" : file.substr(0, slash);
        }

        ReplaceResult fail(ReplaceResult result, std::string* reason, const std::string& what, int error)
        {
            if (reason)
                *reason = what + ": " + std::strerror(error);
            return result;
        }
    }

    bool writeAll(int fd, const std::string& text)
    {
        size_t done = 0;
        while (done < text.size())
        {
            ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }

    ReplaceResult replaceFile(const std::string& requestedTarget, const std::string& text, std::string* reason)
    {
        std::string target = requestedTarget;
        char resolved[PATH_MAX];
        // A target that does not exist yet fails realpath and keeps the given path; the rename
        // then creates it.
        if (::realpath(requestedTarget.c_str(), resolved))
            target = resolved;

        struct stat old;
        bool existed = ::stat(target.c_str(), &old) == 0;
        // Writing in place would refuse a file the user made read-only; a
        // rename would not, so ask first.
        if (existed && ::access(target.c_str(), W_OK) != 0)
            return fail(ReplaceResult::failed, reason, "not writable", errno);

        static std::atomic<unsigned> counter{0};
        std::string temporary;
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; attempt++)
        {
            // The process id and a shared atomic counter keep names apart across processes and
            // threads; a name already taken (EEXIST) moves on to the next, up to 100 times.
            temporary = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
            fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                return fail(ReplaceResult::noTemporaryFile, reason, "cannot make a temporary file", errno);
        }
        if (fd < 0)
            return fail(ReplaceResult::noTemporaryFile, reason, "cannot make a temporary file", EEXIST);

        // Only the old mode's permission bits are copied; a new target keeps 0666 less the umask.
        if (existed)
            (void)::fchmod(fd, old.st_mode & 07777);
        int error = 0;
        bool ok = writeAll(fd, text);
        // writeAll can stop on a write of zero bytes with errno unset; EIO is then given as the
        // reason.
        if (!ok)
            error = errno ? errno : EIO;
        if (ok && ::fsync(fd) != 0)
        {
            ok = false;
            error = errno;
        }
        // The close is checked too, since a write error can first show there; an earlier error is
        // kept.
        if (::close(fd) != 0 && ok)
        {
            ok = false;
            error = errno;
        }
        if (ok && ::rename(temporary.c_str(), target.c_str()) != 0)
        {
            ok = false;
            error = errno;
        }
        if (!ok)
        {
            ::unlink(temporary.c_str());
            return fail(ReplaceResult::failed, reason, "cannot write", error);
        }

        // Make the rename itself durable; the new contents are in place
        // either way, so a failure here changes nothing for the caller.
        int dirFd = ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0)
        {
            (void)::fsync(dirFd);
            ::close(dirFd);
        }
        return ReplaceResult::replaced;
    }
}
