/*
 * Writes and reads the line-based text form of typed values. TextWriteStream appends one tagged
 * line per value through writeTag and writeNumber, indenting by the current category depth.
 * TextReadStream walks its text with mPosition: readTypedLine returns the value text of the next
 * line that is not a category line, after checking its tag, and each typed reader converts that
 * text with fromString. Strings are the exception, since read_string takes the counted raw bytes
 * straight from mPosition. Values must therefore be read in exactly the order and kinds they were
 * written.
 */
#include <components/serial/textstream.h>

#include <charconv>

#include <components/serial/fromstring.h>
#include <components/serial/loader.h>

namespace Serial
{
    std::pair<const uint8_t*, size_t> TextWriteStream::getData()
    {
        return {reinterpret_cast<const uint8_t*>(mData.data()), mData.size()};
    }

    // Indents two spaces per open category, so at depth 2 a record reads "    I32 5".
    void TextWriteStream::writeTag(std::string_view tag)
    {
        if (mCategoryDepth > 0)
            mData.append(size_t(mCategoryDepth) * 2, ' ');
        mData.append(tag);
        mData.push_back(' ');
    }

    template <typename T> void TextWriteStream::writeNumber(std::string_view tag, T val)
    {
        writeTag(tag);
        // 24 bytes hold the longest result, the 20 characters of INT64_MIN or UINT64_MAX.
        char buffer[24];
        auto result = std::to_chars(buffer, buffer + sizeof(buffer), val);
        mData.append(buffer, result.ptr);
        mData.push_back('\n');
    }

    void TextWriteStream::write(bool val)
    {
        writeTag("BOOL");
        mData.append(val ? "true\n" : "false\n");
    }

    void TextWriteStream::write(int64_t val)
    {
        writeNumber("I64", val);
    }
    void TextWriteStream::write(uint64_t val)
    {
        writeNumber("U64", val);
    }
    void TextWriteStream::write(int32_t val)
    {
        writeNumber("I32", val);
    }
    void TextWriteStream::write(uint32_t val)
    {
        writeNumber("U32", val);
    }
    void TextWriteStream::write(int16_t val)
    {
        writeNumber("I16", val);
    }
    void TextWriteStream::write(uint16_t val)
    {
        writeNumber("U16", val);
    }
    // Widened so that to_chars prints a number, not a character.
    void TextWriteStream::write(int8_t val)
    {
        writeNumber("I8", int32_t(val));
    }
    void TextWriteStream::write(uint8_t val)
    {
        writeNumber("U8", uint32_t(val));
    }

    void TextWriteStream::write(const std::string& val)
    {
        // The byte count goes on the tagged line and the bytes follow unindented, so a string may
        // hold spaces and line feeds: "a\nb" becomes "STRING 3", then "a\nb", then a line feed.
        writeNumber("STRING", uint32_t(val.size()));
        mData.append(val);
        mData.push_back('\n');
    }

    void TextWriteStream::startCategory(const std::string& name)
    {
        writeTag("CATEGORY");
        mData.append(name);
        mData.push_back('\n');
        mCategoryDepth++;
    }

    void TextWriteStream::endCategory(const std::string& name)
    {
        // Lowered first so the end line gets the same indentation as its start line.
        mCategoryDepth--;
        writeTag("CATEGORY_END");
        mData.append(name);
        mData.push_back('\n');
    }

    std::string_view TextReadStream::readTypedLine(std::string_view expectedType)
    {
        const std::string_view text(mData);
        while (true)
        {
            // A last line without a line feed is still read. mPosition moves past the line before
            // it is checked, so a line that throws is already consumed.
            size_t end = text.find('\n', mPosition);
            std::string_view line;
            if (end == std::string_view::npos)
            {
                line = text.substr(mPosition);
                mPosition = text.size();
            }
            else
            {
                line = text.substr(mPosition, end - mPosition);
                mPosition = end + 1;
            }

            // A line of only spaces becomes empty and is refused below.
            size_t firstNonSpace = line.find_first_not_of(' ');
            line.remove_prefix(firstNonSpace == std::string_view::npos ? line.size() : firstNonSpace);

            // Split at single spaces, keeping empty parts but none after a
            // trailing space: exactly two parts make a record.
            size_t space = line.find(' ');
            if (line.empty() || space == std::string_view::npos)
                throw LoadError("data.size() == 2");
            std::string_view tag = line.substr(0, space);
            std::string_view value = line.substr(space + 1);
            if (value.empty())
                throw LoadError("data.size() == 2");
            // "I32 5 " yields "5", while "I32 5 6" and "I32 5  " throw.
            size_t nextSpace = value.find(' ');
            if (nextSpace != std::string_view::npos)
            {
                if (nextSpace != value.size() - 1)
                    throw LoadError("data.size() == 2");
                value.remove_suffix(1); // "I32  " is a record with an empty value
            }

            // Category lines are skipped whatever their name or nesting, so the reader's
            // startCategory and endCategory never need to match them.
            if (tag == "CATEGORY" || tag == "CATEGORY_END")
                continue;
            if (tag != expectedType)
                throw LoadError("data[0] == expectedType");
            return value;
        }
    }

    bool TextReadStream::read_bool()
    {
        std::string_view value = readTypedLine("BOOL");
        if (value == "true")
            return true;
        if (value == "false")
            return false;
        throw LoadError("bool value is \"true\" or \"false\"");
    }

    int64_t TextReadStream::read_int64_t()
    {
        return fromString<int64_t>(readTypedLine("I64"));
    }
    uint64_t TextReadStream::read_uint64_t()
    {
        return fromString<uint64_t>(readTypedLine("U64"));
    }
    int32_t TextReadStream::read_int32_t()
    {
        return fromString<int32_t>(readTypedLine("I32"));
    }
    uint32_t TextReadStream::read_uint32_t()
    {
        return fromString<uint32_t>(readTypedLine("U32"));
    }
    int16_t TextReadStream::read_int16_t()
    {
        return fromString<int16_t>(readTypedLine("I16"));
    }
    uint16_t TextReadStream::read_uint16_t()
    {
        return fromString<uint16_t>(readTypedLine("U16"));
    }
    int8_t TextReadStream::read_int8_t()
    {
        // Read as int32_t and then narrowed, so "300" becomes 300 and then 44.
        return int8_t(fromString<int32_t>(readTypedLine("I8")));
    }
    uint8_t TextReadStream::read_uint8_t()
    {
        // "-1" becomes 4294967295 through fromString and then 255 after narrowing.
        return uint8_t(fromString<uint32_t>(readTypedLine("U8")));
    }

    std::string TextReadStream::read_string()
    {
        // After this call mPosition stands at the first raw byte, just past the STRING line.
        uint32_t length = fromString<uint32_t>(readTypedLine("STRING"));
        // Checked before anything is allocated: the length comes from outside.
        size_t left = mData.size() - mPosition;
        // With length 5 at position 10 of 16 bytes, 6 bytes are left, which is enough, and byte 15
        // must then be the line feed.
        if (left < size_t(length) + 1)
            throw LoadError("string length <= bytes left");
        if (mData[mPosition + length] != '\n')
            throw LoadError("string is followed by a line feed");
        std::string result(mData, mPosition, length);
        // Skips the bytes and their line feed, so the next read starts at the next record.
        mPosition += size_t(length) + 1;
        return result;
    }
}
