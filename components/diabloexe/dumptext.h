#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace DiabloExe
{
    /// Builds one record's dump text: "{", a line per field (a tab, the label,
    /// the value in decimal or as text, and a "," unless the record dumps
    /// without them), then "}". A scratch value of one dump call.
    class DumpText
    {
    public:
        explicit DumpText(bool trailingCommas = true) : mTrailingCommas(trailingCommas) {}

        void field(std::string_view label, const std::string& value) { line(label, value); }

        template <typename T>
        requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)void field(std::string_view label, T value)
        {
            // The unary plus widens 8-bit numbers so that they print as numbers.
            line(label, std::to_string(+value));
        }

        std::string finish() { return std::move(mText) + "}\n"; }

    private:
        void line(std::string_view label, const std::string& value)
        {
            mText += '\t';
            mText += label;
            mText += value;
            if (mTrailingCommas)
                mText += ',';
            mText += '\n';
        }

        std::string mText = "{\n";
        bool mTrailingCommas;
    };
}
