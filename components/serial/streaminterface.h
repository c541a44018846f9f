#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace Serial
{
    /// Where a Saver writes typed values. No virtual destructor on purpose:
    /// streams are always owned and destroyed as their concrete type.
    class WriteStreamInterface
    {
    public:
        virtual uint64_t getCurrentSize() const = 0;
        /// Cuts the written bytes back to `size` (drops a partly written entry).
        virtual void resize(uint64_t size) = 0;
        /// The bytes written so far; valid until the stream next changes.
        virtual std::pair<const uint8_t*, size_t> getData() = 0;

        virtual void write(bool val) = 0;
        virtual void write(int64_t val) = 0;
        virtual void write(uint64_t val) = 0;
        virtual void write(int32_t val) = 0;
        virtual void write(uint32_t val) = 0;
        virtual void write(int16_t val) = 0;
        virtual void write(uint16_t val) = 0;
        virtual void write(int8_t val) = 0;
        virtual void write(uint8_t val) = 0;
        virtual void write(const std::string& val) = 0;

        virtual void startCategory(const std::string&) {}
        virtual void endCategory(const std::string&) {}

    protected:
        ~WriteStreamInterface() = default;
    };

    /// Where a Loader reads typed values. Every read either returns the next
    /// value of its kind or throws Serial::LoadError.
    class ReadStreamInterface
    {
    public:
        virtual bool read_bool() = 0;
        virtual int64_t read_int64_t() = 0;
        virtual uint64_t read_uint64_t() = 0;
        virtual int32_t read_int32_t() = 0;
        virtual uint32_t read_uint32_t() = 0;
        virtual int16_t read_int16_t() = 0;
        virtual uint16_t read_uint16_t() = 0;
        virtual int8_t read_int8_t() = 0;
        virtual uint8_t read_uint8_t() = 0;
        virtual std::string read_string() = 0;

        virtual void startCategory(const std::string&) {}
        virtual void endCategory(const std::string&) {}

    protected:
        ~ReadStreamInterface() = default;
    };
}
