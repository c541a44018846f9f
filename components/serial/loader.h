#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <components/serial/streaminterface.h>

namespace Serial
{
    constexpr uint32_t CurrentSaveVersion = 3;
    constexpr uint32_t MinimumSupportedSaveVersion = 3;

    /// A stream that cannot be read: another format version or a malformed
    /// record. what() is the violated condition. Save files and peers' messages
    /// reach it, so it travels to whoever owns that input; it never ends the
    /// program.
    class LoadError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    /// Writes typed values, in order, through one stream it does not own. Its
    /// constructor writes the save version, so each stream gets exactly one
    /// Saver. One thread at a time.
    class Saver
    {
    public:
        explicit Saver(WriteStreamInterface& stream) : mStream(stream) { mStream.write(CurrentSaveVersion); }

        void save(bool val) { mStream.write(val); }
        void save(int64_t val) { mStream.write(val); }
        void save(uint64_t val) { mStream.write(val); }
        void save(int32_t val) { mStream.write(val); }
        void save(uint32_t val) { mStream.write(val); }
        void save(int16_t val) { mStream.write(val); }
        void save(uint16_t val) { mStream.write(val); }
        void save(int8_t val) { mStream.write(val); }
        void save(uint8_t val) { mStream.write(val); }
        void save(const std::string& val) { mStream.write(val); }
        // Without this a string literal would pick the bool overload.
        void save(const char* val) = delete;

        void startCategory(const std::string& name) { mStream.startCategory(name); }
        void endCategory(const std::string& name) { mStream.endCategory(name); }

        WriteStreamInterface& mStream;
    };

    /// Reads the values a Saver wrote, in the same order and of the same kinds.
    /// The constructor reads and checks the save version. Does not own its
    /// stream; one thread at a time. Failures throw LoadError.
    class Loader
    {
    public:
        explicit Loader(ReadStreamInterface& stream) : mStream(stream)
        {
            mVersion = mStream.read_uint32_t();
            if (!(mVersion <= CurrentSaveVersion))
                throw LoadError("mVersion <= CurrentSaveVersion");
            if (!(mVersion >= MinimumSupportedSaveVersion))
                throw LoadError("mVersion >= MinimumSupportedSaveVersion");
        }

        template <typename T> T load()
        {
            if constexpr (std::is_same_v<T, bool>)
                return mStream.read_bool();
            else if constexpr (std::is_same_v<T, int64_t>)
                return mStream.read_int64_t();
            else if constexpr (std::is_same_v<T, uint64_t>)
                return mStream.read_uint64_t();
            else if constexpr (std::is_same_v<T, int32_t>)
                return mStream.read_int32_t();
            else if constexpr (std::is_same_v<T, uint32_t>)
                return mStream.read_uint32_t();
            else if constexpr (std::is_same_v<T, int16_t>)
                return mStream.read_int16_t();
            else if constexpr (std::is_same_v<T, uint16_t>)
                return mStream.read_uint16_t();
            else if constexpr (std::is_same_v<T, int8_t>)
                return mStream.read_int8_t();
            else if constexpr (std::is_same_v<T, uint8_t>)
                return mStream.read_uint8_t();
            else
            {
                static_assert(std::is_same_v<T, std::string>, "no record kind for this type");
                return mStream.read_string();
            }
        }

        void startCategory(const std::string& name) { mStream.startCategory(name); }
        void endCategory(const std::string& name) { mStream.endCategory(name); }

        ReadStreamInterface& mStream;
        uint32_t mVersion = UINT32_MAX;
    };

    /// Opens a named category for its lifetime. Categories only indent the
    /// text; readers skip them.
    template <typename Serialiser> class ScopedCategory
    {
    public:
        ScopedCategory(std::string name, Serialiser& serialiser) : mName(std::move(name)), mSerialiser(serialiser)
        {
            mSerialiser.startCategory(mName);
        }
        ~ScopedCategory() { mSerialiser.endCategory(mName); }

        ScopedCategory(const ScopedCategory&) = delete;
        ScopedCategory& operator=(const ScopedCategory&) = delete;

    private:
        std::string mName;
        Serialiser& mSerialiser;
    };
}
