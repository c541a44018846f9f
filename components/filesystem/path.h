#pragma once

// A small path value over POSIX calls. It keeps the text split into
// components exactly as given (nothing is normalised) and asks the file
// system only in the queries below.

#include <cstdint>
#include <string>
#include <vector>

namespace filesystem
{
    /// A path as a list of components plus an absolute flag. A plain value:
    /// it owns its components, shares nothing, and distinct values may be used
    /// on different threads at once. Nothing is cached; every query asks the
    /// file system again.
    class path
    {
    public:
        /// The notation of a rendered path; it only chooses the separator.
        enum path_type : int32_t
        {
            windows = 0,
            posix = 1,
        };

        /// The empty relative path.
        path() = default;
        /// Splits at every "/" and drops the empty pieces; the empty text is the
        /// one exception and gives a single empty component. A backslash is an
        /// ordinary character.
        path(const char* text);
        path(const std::string& text);

        /// Components joined by "/" (posix) or a backslash (windows); an absolute
        /// path starts with "/" in both notations.
        std::string str(path_type t = posix) const;

        /// All components but the last. The parent of the empty relative path is
        /// ".." and the parent of the root is the root.
        path parent_path() const;

        /// Appends the components of `other`; throws std::runtime_error when
        /// `other` is absolute.
        path operator/(const path& other) const;

        /// The canonical absolute path through realpath(): every component must
        /// exist. Throws std::runtime_error with the system's reason.
        path make_absolute() const;
        /// The working directory; throws std::runtime_error when it cannot be read.
        static path getcwd();

        /// These follow symbolic links; any failure of the system call is false.
        bool exists() const;
        bool is_file() const;
        bool is_directory() const;
        /// Size in bytes; throws std::runtime_error when the file cannot be stat'ed.
        uint64_t file_size() const;
        /// Removes a file or an empty directory.
        bool remove_file() const;
        /// Cuts the file, or extends it with zero bytes, to `length` bytes.
        bool resize_file(uint64_t length) const;

        path_type type() const { return mType; }
        const std::vector<std::string>& components() const { return mComponents; }
        bool is_absolute() const { return mAbsolute; }
        bool empty() const { return mComponents.empty(); }

    private:
        path_type mType = posix;
        std::vector<std::string> mComponents;
        bool mAbsolute = false;
    };

    /// mkdir with the permission bits 0700 (before the umask); an existing
    /// directory gives false.
    bool create_directory(const path& p);
    /// Creates `p` and, when only its parent is missing, the parent first. Never
    /// more than one missing level: a longer missing chain gives false and
    /// creates nothing.
    bool create_directories(const path& p);
    /// Copies the bytes of `src` into `dst` (created or truncated); neither the
    /// permission bits nor the times are kept. False when any read, write or
    /// the final flush of `dst` fails.
    bool copy_file(const path& src, const path& dst);
}
