#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <components/serial/streaminterface.h>

namespace Serial
{
    /// The line-based text form of the save file and of every network payload:
    /// one typed record per line ("I32 5"), two spaces of indentation per open
    /// category, strings as a length record followed by their raw bytes and a
    /// line feed. Owns its text; one thread at a time.
    class TextWriteStream : public WriteStreamInterface
    {
    public:
        uint64_t getCurrentSize() const override { return mData.size(); }
        /// Cuts or zero-pads the text; the category depth is left as it is.
        void resize(uint64_t size) override { mData.resize(size); }
        std::pair<const uint8_t*, size_t> getData() override;

        void write(bool val) override;
        void write(int64_t val) override;
        void write(uint64_t val) override;
        void write(int32_t val) override;
        void write(uint32_t val) override;
        void write(int16_t val) override;
        void write(uint16_t val) override;
        void write(int8_t val) override;
        void write(uint8_t val) override;
        void write(const std::string& val) override;

        /// `name` must be non-empty and hold no space or line feed.
        void startCategory(const std::string& name) override;
        void endCategory(const std::string& name) override;

    private:
        void writeTag(std::string_view tag);
        template <typename T> void writeNumber(std::string_view tag, T val);

        int32_t mCategoryDepth = 0;
        std::string mData;
    };

    /// Reads the text of a TextWriteStream from its own copy of the bytes.
    /// Category lines are skipped wherever they stand. A malformed record
    /// throws LoadError with the violated condition; loose number texts are
    /// not failures (see fromString). One thread at a time.
    class TextReadStream : public ReadStreamInterface
    {
    public:
        explicit TextReadStream(std::string data) : mData(std::move(data)) {}

        bool read_bool() override;
        int64_t read_int64_t() override;
        uint64_t read_uint64_t() override;
        int32_t read_int32_t() override;
        uint32_t read_uint32_t() override;
        int16_t read_int16_t() override;
        uint16_t read_uint16_t() override;
        int8_t read_int8_t() override;
        uint8_t read_uint8_t() override;
        std::string read_string() override;

    private:
        /// The value text of the next record with this tag.
        std::string_view readTypedLine(std::string_view expectedType);

        std::string mData;
        size_t mPosition = 0;
    };
}
