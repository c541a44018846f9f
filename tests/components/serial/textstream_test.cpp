/*
 * Tests the text save format end to end. TextWriteStream writes each value as a type tag and value
 * on one line, indented two spaces for each open category, and writes a string as a length line
 * followed by its raw bytes and a line feed. Saver writes the version record U32 3 when
 * constructed, and Loader reads it back and refuses versions outside its range before any value is
 * read. TextReadStream parses the lines, skips category lines and throws a LoadError whose what()
 * is the failed condition. Number parsing is held to the standard library's formatted stream input
 * through viaStream.
 */
#include <components/serial/fromstring.h>
#include <components/serial/loader.h>
#include <components/serial/textstream.h>

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace
{
    using Serial::LoadError;
    using Serial::Saver;
    using Serial::TextReadStream;
    using Serial::TextWriteStream;

    // getData gives a pointer and a byte count; the bytes are copied into a string so the tests
    // can compare text.
    std::string text(TextWriteStream& stream)
    {
        auto [data, size] = stream.getData();
        return std::string(reinterpret_cast<const char*>(data), size);
    }

    // Reads past the version record a Saver would have written.
    std::string withVersion(const std::string& body)
    {
        // Version 3 lies in the range Loader accepts, as the version test below shows.
        return "U32 3\n" + body;
    }

    TEST(TextWriteStream, writesTheDocumentedLinesForCategoriesAndStrings)
    {
        TextWriteStream stream;
        Saver saver(stream);
        saver.startCategory("Dun");
        saver.save(int32_t(5));
        saver.save(std::string("hello"));
        saver.endCategory("Dun");
        EXPECT_EQ(text(stream), "U32 3\nCATEGORY Dun\n  I32 5\n  STRING 5\nhello\nCATEGORY_END Dun\n");
    }

    TEST(TextWriteStream, aSaverAloneWritesOnlyTheVersion)
    {
        TextWriteStream stream;
        Saver saver(stream);
        EXPECT_EQ(text(stream), "U32 3\n");
    }

    TEST(TextWriteStream, aBoolAtDepthZeroIsTenBytes)
    {
        TextWriteStream stream;
        stream.write(true);
        // BOOL, a space, true and a line feed make 4 + 1 + 4 + 1 = 10 bytes, with no indentation
        // at depth zero.
        EXPECT_EQ(stream.getCurrentSize(), 10u);
        EXPECT_EQ(text(stream), "BOOL true\n");
    }

    TEST(TextWriteStream, emptyStringIsALengthLineAndAnEmptyLine)
    {
        TextWriteStream stream;
        stream.write(std::string());
        EXPECT_EQ(text(stream), "STRING 0\n\n");
    }

    TEST(TextWriteStream, resizeDropsExactlyTheLastRecord)
    {
        TextWriteStream stream;
        stream.write(int32_t(1));
        // The size taken before a write is the byte offset to resize back to, which removes the
        // whole STRING record with its text.
        uint64_t before = stream.getCurrentSize();
        stream.write(std::string("dropped"));
        stream.resize(before);
        stream.write(int32_t(2));
        EXPECT_EQ(text(stream), "I32 1\nI32 2\n");
        uint64_t full = stream.getCurrentSize();
        stream.resize(full + 2);
        EXPECT_EQ(text(stream).substr(full), std::string(2, '\0')) << "growing pads with zero bytes";
    }

    TEST(TextWriteStream, unbalancedEndCategoryNeverIndentsBelowZero)
    {
        TextWriteStream stream;
        // Closing with no category open still writes the end line, and the depth stays at zero, so
        // the next record has no indent.
        stream.endCategory("a");
        stream.write(uint8_t(1));
        EXPECT_EQ(text(stream), "CATEGORY_END a\nU8 1\n");
    }

    TEST(TextStreams, everyKindRoundTripsAtItsExtremes)
    {
        TextWriteStream out;
        Saver saver(out);
        saver.startCategory("Limits");
        saver.save(true);
        saver.save(false);
        saver.save(std::numeric_limits<int64_t>::min());
        saver.save(std::numeric_limits<uint64_t>::max());
        saver.save(std::numeric_limits<int32_t>::min());
        saver.save(std::numeric_limits<uint32_t>::max());
        saver.save(int16_t(-32768));
        saver.save(uint16_t(65535));
        saver.save(int8_t(-1));
        saver.save(uint8_t(255));
        // 20 bytes, 4 for "two\n" and 16 for the rest; the record-like text inside is read back as
        // string bytes because the length line decides how many to take.
        saver.save(std::string("two\nlines and I32 7\n"));
        saver.save(std::string());
        saver.save(int32_t(42));
        saver.endCategory("Limits");

        std::string written = text(out);
        EXPECT_NE(written.find("I64 -9223372036854775808\n"), std::string::npos);
        EXPECT_NE(written.find("U64 18446744073709551615\n"), std::string::npos);
        EXPECT_NE(written.find("I16 -32768\n"), std::string::npos);
        EXPECT_NE(written.find("I8 -1\n"), std::string::npos);
        EXPECT_NE(written.find("U8 255\n"), std::string::npos);
        // The STRING line carries the category's indent, while the string's own bytes start at
        // column 0.
        EXPECT_NE(written.find("  STRING 20\ntwo\n"), std::string::npos) << "string bytes are never indented";

        TextReadStream in(written);
        Serial::Loader loader(in);
        EXPECT_EQ(loader.mVersion, 3u);
        EXPECT_TRUE(loader.load<bool>());
        EXPECT_FALSE(loader.load<bool>());
        EXPECT_EQ(loader.load<int64_t>(), std::numeric_limits<int64_t>::min());
        EXPECT_EQ(loader.load<uint64_t>(), std::numeric_limits<uint64_t>::max());
        EXPECT_EQ(loader.load<int32_t>(), std::numeric_limits<int32_t>::min());
        EXPECT_EQ(loader.load<uint32_t>(), std::numeric_limits<uint32_t>::max());
        EXPECT_EQ(loader.load<int16_t>(), -32768);
        EXPECT_EQ(loader.load<uint16_t>(), 65535);
        EXPECT_EQ(loader.load<int8_t>(), -1);
        EXPECT_EQ(loader.load<uint8_t>(), 255);
        EXPECT_EQ(loader.load<std::string>(), "two\nlines and I32 7\n");
        EXPECT_EQ(loader.load<std::string>(), "");
        EXPECT_EQ(loader.load<int32_t>(), 42);
        // After the saved values only end-category lines remain, and those are skipped, so a
        // further load finds nothing.
        EXPECT_THROW(loader.load<int32_t>(), LoadError) << "reading past the end";
    }

    TEST(TextReadStream, categoryLinesAreSkippedWhereverTheyStand)
    {
        // Category lines may open and close in any order and with unmatched names, and the last
        // record may lack its line feed and carry deep indentation.
        for (const char* body : {"I32 5\nI32 6\n", "CATEGORY x\n  I32 5\nCATEGORY_END y\nCATEGORY_END z\nI32 6\n",
                                 "CATEGORY_END a\nI32 5\nCATEGORY b\nCATEGORY c\n      I32 6"})
        {
            TextReadStream in(withVersion(body));
            Serial::Loader loader(in);
            EXPECT_EQ(loader.load<int32_t>(), 5) << body;
            EXPECT_EQ(loader.load<int32_t>(), 6) << body;
        }
    }

    struct LooseNumber
    {
        const char* line;
        int64_t expected;
    };

    // Saves and peers rely on these readings: none of them is a failure.
    TEST(TextReadStream, looseNumberTextsReadAsFormattedInputDoes)
    {
        // Out-of-range values saturate for I32, I16 and U16 (99999999999 gives 2147483647). The
        // 8-bit kinds wrap (300 mod 256 = 44, 200 - 256 = -56), and a leading minus on an unsigned
        // kind wraps too (-2 gives 65534). Trailing junk stops the number, and text with no digits
        // reads as 0.
        const LooseNumber cases[] = {
            {"I32 7x", 7},
            {"I32 x", 0},
            {"I32 99999999999", 2147483647},
            {"I32 -99999999999", -2147483648LL},
            {"I32 +12", 12},
            {"I32 5 ", 5},
            {"I32  ", 0},
            {"U8 300", 44},
            {"U8 -1", 255},
            {"I8 200", -56},
            {"U32 -1", 4294967295LL},
            {"I16 40000", 32767},
            {"U16 -2", 65534},
            {"U16 70000", 65535},
            {"   I32 9", 9},
        };
        for (const LooseNumber& c : cases)
        {
            std::string line = c.line;
            TextReadStream in(line + "\n");
            int64_t value = 0;
            // The three characters after any leading spaces select the reader; U16 is the
            // fallback, and "U8 " and "I8 " match their two-character tags.
            std::string tag = line.substr(line.find_first_not_of(' '), 3);
            if (tag.starts_with("I32"))
                value = in.read_int32_t();
            else if (tag.starts_with("U8"))
                value = in.read_uint8_t();
            else if (tag.starts_with("I8"))
                value = in.read_int8_t();
            else if (tag.starts_with("U32"))
                value = in.read_uint32_t();
            else if (tag.starts_with("I16"))
                value = in.read_int16_t();
            else
                value = in.read_uint16_t();
            EXPECT_EQ(value, c.expected) << c.line;
        }
    }

    struct Malformed
    {
        const char* text;
        const char* condition; // null: any LoadError
    };

    TEST(TextReadStream, malformedRecordsFailWithTheirCondition)
    {
        // A record must split into exactly a tag and a value, so a doubled space, two trailing
        // spaces or an extra field fail, though the single trailing space above is accepted; the
        // tag must also match the read's type exactly, case included.
        const Malformed cases[] = {
            {"", "data.size() == 2"},
            {"\n", "data.size() == 2"},
            {"I32\n", "data.size() == 2"},
            {"I32  5\n", "data.size() == 2"},
            {"I32 5  \n", "data.size() == 2"},
            {"I32 5 6\n", "data.size() == 2"},
            {"CATEGORY two words\nI32 5\n", "data.size() == 2"},
            {"I16 5\n", "data[0] == expectedType"},
            {"i32 5\n", "data[0] == expectedType"},
        };
        for (const Malformed& c : cases)
        {
            TextReadStream in(c.text);
            try
            {
                // Every case is read as an I32.
                in.read_int32_t();
                ADD_FAILURE() << "accepted: " << c.text;
            }
            catch (const LoadError& e)
            {
                // The exception text is the condition that failed, compared character for
                // character.
                EXPECT_STREQ(e.what(), c.condition) << c.text;
            }
        }
    }

    TEST(TextReadStream, badBoolsAndShortStringsFail)
    {
        // Only the lowercase words the writer produces are read as bools; upper case, digits and
        // an empty value fail.
        for (const char* text : {"BOOL TRUE\n", "BOOL 1\n", "BOOL \n"})
        {
            TextReadStream in(text);
            EXPECT_THROW(in.read_bool(), LoadError) << text;
        }
        // Each case fails: fewer bytes than the length, no line feed after them, an extra byte
        // before the line feed, or a length far past the data.
        for (const char* text : {"STRING 5\nhell", "STRING 5\nhello", "STRING 5\nhelloX\n", "STRING 4294967295\nx\n"})
        {
            TextReadStream in(text);
            EXPECT_THROW(in.read_string(), LoadError) << text;
        }
        TextReadStream last("STRING 2\nab\nI32 1");
        EXPECT_EQ(last.read_string(), "ab");
        EXPECT_EQ(last.read_int32_t(), 1) << "the last line needs no line feed";
    }

    TEST(Loader, refusesOtherVersionsBeforeReadingAnyValue)
    {
        struct
        {
            const char* text;
            const char* condition;
        } cases[] = {
            {"U32 2\nI32 1\n", "mVersion >= MinimumSupportedSaveVersion"},
            {"U32 4\nI32 1\n", "mVersion <= CurrentSaveVersion"},
            {"I32 3\n", "data[0] == expectedType"},
        };
        // Each case fails inside the Loader constructor: version 2 is below the minimum, 4 is
        // above the current one, and the third case's first record is not U32.
        for (const auto& c : cases)
        {
            TextReadStream in(c.text);
            try
            {
                Serial::Loader loader(in);
                ADD_FAILURE() << "accepted: " << c.text;
            }
            catch (const LoadError& e)
            {
                EXPECT_STREQ(e.what(), c.condition);
            }
        }
    }

    TEST(Loader, theKindWrittenMustBeTheKindRead)
    {
        TextWriteStream out;
        Saver saver(out);
        saver.save(int16_t(5));
        TextReadStream in(text(out));
        Serial::Loader loader(in);
        // Tags are not converted: an I16 record cannot be read as I32, even though 5 fits.
        EXPECT_THROW(loader.load<int32_t>(), LoadError);
    }

    TEST(ScopedCategory, indentsWhatItHoldsAndClosesOnScopeExit)
    {
        TextWriteStream out;
        Saver saver(out);
        {
            // The constructor starts the category and the destructor ends it, so each level adds
            // two spaces to the records inside until its scope closes.
            Serial::ScopedCategory<Saver> outer("Outer", saver);
            {
                Serial::ScopedCategory<Saver> inner("Inner", saver);
                saver.save(uint16_t(1));
            }
        }
        saver.save(uint16_t(2));
        EXPECT_EQ(
            text(out),
            "U32 3\nCATEGORY Outer\n  CATEGORY Inner\n    U16 1\n  CATEGORY_END Inner\nCATEGORY_END Outer\nU16 2\n");
    }

    // The parser is checked against the standard library's formatted input,
    // which is what the text readers of older saves and other peers did.
    template <typename T> T viaStream(const std::string& text)
    {
        std::istringstream in(text);
        // The classic locale keeps digit grouping and other locale rules out of the comparison;
        // value starts at 0 for texts where extraction fails.
        in.imbue(std::locale::classic());
        T value = 0;
        in >> value;
        return value;
    }

    TEST(FromString, agreesWithFormattedStreamInput)
    {
        // The texts probe whitespace, signs, leading zeros and the first values past each type's
        // range in both directions.
        const char* texts[] = {"0",
                               "-0",
                               "+",
                               "-",
                               "",
                               " \t\r\n42",
                               "12abc",
                               "007",
                               "-32768",
                               "-32769",
                               "32768",
                               "65535",
                               "65536",
                               "-65535",
                               "2147483647",
                               "2147483648",
                               "-2147483648",
                               "-2147483649",
                               "4294967295",
                               "4294967296",
                               "-4294967295",
                               "-4294967296",
                               "9223372036854775807",
                               "9223372036854775808",
                               "-9223372036854775808",
                               "-9223372036854775809",
                               "18446744073709551615",
                               "18446744073709551616",
                               "-18446744073709551615",
                               "-18446744073709551616",
                               "99999999999999999999999",
                               "+-1",
                               "--1",
                               " - 1",
                               "\v7"};
        for (const char* t : texts)
        {
            // Each text is parsed at every width from 64 down to 16 bits, signed and unsigned; the
            // 8-bit types are left out.
            EXPECT_EQ(Serial::fromString<int64_t>(t), viaStream<int64_t>(t)) << t;
            EXPECT_EQ(Serial::fromString<uint64_t>(t), viaStream<uint64_t>(t)) << t;
            EXPECT_EQ(Serial::fromString<int32_t>(t), viaStream<int32_t>(t)) << t;
            EXPECT_EQ(Serial::fromString<uint32_t>(t), viaStream<uint32_t>(t)) << t;
            EXPECT_EQ(Serial::fromString<int16_t>(t), viaStream<int16_t>(t)) << t;
            EXPECT_EQ(Serial::fromString<uint16_t>(t), viaStream<uint16_t>(t)) << t;
        }
    }
}
