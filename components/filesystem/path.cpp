/*
 * Implements the path value over POSIX calls: text is split into components once, and str() joins
 * them back for every system call, so each query stats the path afresh. The free functions build
 * directories with mkdir and copy a file through two stdio streams in fixed-size blocks; they
 * report failure as false, while make_absolute, getcwd and file_size throw std::runtime_error.
 */
#include <components/filesystem/path.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace filesystem
{
    namespace
    {
        // Linux's PATH_MAX; realpath() needs a buffer at least that large.
        constexpr size_t systemPathBufferSize = 4096;
        // 5 MiB per read; copy_file takes this buffer from the heap, not the stack.
        constexpr size_t copyBlockSize = 5 * 1024 * 1024;

        // unique_ptr calls this only for a non-null stream, so fclose is never handed null.
        struct FileCloser
        {
            void operator()(std::FILE* file) const { std::fclose(file); }
        };
        using File = std::unique_ptr<std::FILE, FileCloser>;

        bool statPath(const path& p, struct stat& info)
        {
            return ::stat(p.str().c_str(), &info) == 0;
        }
    }

    path::path(const char* text) : path(std::string(text)) {}

    path::path(const std::string& text)
    {
        if (text.empty())
        {
            mComponents.emplace_back();
            return;
        }

        // Example: "/a//b/" is absolute with components a and b; the empty pieces between and
        // after the slashes are skipped by the check below.
        mAbsolute = text[0] == '/';
        size_t start = 0;
        // The loop runs while start <= size so that a last piece with no slash after it is still
        // taken; after it, start becomes size + 1 and the loop ends.
        while (start <= text.size())
        {
            size_t end = text.find('/', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                mComponents.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }

    std::string path::str(path_type t) const
    {
        // The root renders as "/" alone, since it has no components to join.
        std::string result(mAbsolute ? 1 : 0, '/');
        const char separator = t == posix ? '/' : '\\';
        for (size_t i = 0; i < mComponents.size(); i++)
        {
            if (i > 0)
                result += separator;
            result += mComponents[i];
        }
        return result;
    }

    path path::parent_path() const
    {
        path result;
        result.mAbsolute = mAbsolute;
        if (!mComponents.empty())
            result.mComponents.assign(mComponents.begin(), mComponents.end() - 1);
        else if (!mAbsolute)
            result.mComponents.push_back("..");
        return result;
    }

    path path::operator/(const path& other) const
    {
        if (other.mAbsolute)
            throw std::runtime_error("path::operator/(): expected a relative path!");
        path result = *this;
        result.mComponents.insert(result.mComponents.end(), other.mComponents.begin(), other.mComponents.end());
        return result;
    }

    path path::make_absolute() const
    {
        char buffer[systemPathBufferSize];
        // realpath() resolves symbolic links and "." and ".." components, so the result can differ
        // from the working directory joined with this path.
        if (!::realpath(str(posix).c_str(), buffer))
            throw std::runtime_error(std::string("Internal error in realpath(): ") + std::strerror(errno));
        return path(buffer);
    }

    path path::getcwd()
    {
        char buffer[systemPathBufferSize];
        if (!::getcwd(buffer, sizeof(buffer)))
            throw std::runtime_error(std::string("Internal error in getcwd(): ") + std::strerror(errno));
        return path(buffer);
    }

    bool path::exists() const
    {
        struct stat info;
        return statPath(*this, info);
    }

    bool path::is_file() const
    {
        struct stat info;
        return statPath(*this, info) && S_ISREG(info.st_mode);
    }

    bool path::is_directory() const
    {
        struct stat info;
        return statPath(*this, info) && S_ISDIR(info.st_mode);
    }

    uint64_t path::file_size() const
    {
        struct stat info;
        if (!statPath(*this, info))
            throw std::runtime_error("path::file_size(): cannot stat file \"" + str(posix) + "\"!");
        return uint64_t(info.st_size);
    }

    bool path::remove_file() const
    {
        return std::remove(str(posix).c_str()) == 0;
    }

    bool path::resize_file(uint64_t length) const
    {
        // off_t is 64 bits here; a length beyond its range cannot be asked for.
        if (length > uint64_t(INT64_MAX))
            return false;
        return ::truncate(str(posix).c_str(), off_t(length)) == 0;
    }

    bool create_directory(const path& p)
    {
        return ::mkdir(p.str(path::posix).c_str(), S_IRWXU) == 0;
    }

    bool create_directories(const path& p)
    {
        // The first attempt succeeds when the parent exists. Only ENOENT means a missing parent,
        // so any other failure, such as EEXIST, ends here; errno is read straight after that
        // failed mkdir.
        if (create_directory(p))
            return true;
        if (p.empty() || errno != ENOENT)
            return false;
        // For "a/b/c" with only "a" present, this creates "a/b" and then "a/b/c"; with "a" missing
        // too, mkdir of "a/b" fails and nothing is created.
        if (!create_directory(p.parent_path()))
            return false;
        return create_directory(p);
    }

    bool copy_file(const path& src, const path& dst)
    {
        std::unique_ptr<char[]> buffer = std::make_unique<char[]>(copyBlockSize);

        File in(std::fopen(src.str(path::posix).c_str(), "rb"));
        // When dst cannot be opened, the source stream is closed by its File on return.
        if (!in)
            return false;
        File out(std::fopen(dst.str(path::posix).c_str(), "wb"));
        if (!out)
            return false;

        bool ok = true;
        while (true)
        {
            // fread returns fewer bytes than asked only at end of file or on error; ferror tells
            // the two apart.
            size_t got = std::fread(buffer.get(), 1, copyBlockSize, in.get());
            if (std::ferror(in.get()))
            {
                ok = false;
                break;
            }
            size_t written = std::fwrite(buffer.get(), 1, got, out.get());
            if (std::ferror(out.get()) || written != got)
            {
                ok = false;
                break;
            }
            // written equals got here, so zero means end of file with nothing left to copy.
            if (written == 0)
                break;
        }
        // The last block may still sit in the stream's buffer: a failed flush
        // means the copy is short, which must not pass for success.
        if (std::fclose(out.release()) != 0)
            ok = false;
        return ok;
    }
}
