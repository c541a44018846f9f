#pragma once

// Shared helpers of the sprite tests: palettes written to disk and pixel
// comparisons against the frames the encoders were given.

#include <components/cel/celframe.h>
#include <components/cel/pal.h>

#include <tests/fixtures/celencoder.h>
#include <tests/fixtures/palettebuilder.h>
#include <tests/fixtures/tempdir.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace CelTesting
{
    inline std::vector<uint8_t> bytes(const std::string& text)
    {
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    /// The palette as the product reads it, through a PAL file in `dir`.
    inline Cel::Pal loadPalette(const Fixtures::TempDir& dir, const Fixtures::PaletteBuilder& builder)
    {
        return Cel::Pal(dir.write("palette.pal", builder.bytes()));
    }

    inline Cel::Colour colourOf(const Fixtures::PaletteBuilder& palette, int16_t index)
    {
        if (index < 0)
            return Cel::Colour::transparent();
        auto i = uint8_t(index);
        return Cel::Colour(palette.red(i), palette.green(i), palette.blue(i), true);
    }

    /// Pixel for pixel, with the first difference in the message.
    inline testing::AssertionResult sameFrame(const Cel::CelFrame& frame, const Fixtures::IndexedFrame& expected,
                                              const Fixtures::PaletteBuilder& palette)
    {
        if (frame.width != expected.width || frame.height != expected.height)
            return testing::AssertionFailure() << "size " << frame.width << "x" << frame.height << ", expected "
                                               << expected.width << "x" << expected.height;
        if (frame.pixels.size() != expected.pixels.size())
            return testing::AssertionFailure() << frame.pixels.size() << " pixels";
        for (size_t i = 0; i < frame.pixels.size(); i++)
        {
            Cel::Colour want = colourOf(palette, expected.pixels[i]);
            const Cel::Colour& got = frame.pixels[i];
            if (!(got == want))
                return testing::AssertionFailure()
                       << "pixel " << i << " (x " << i % size_t(frame.width) << ", row from bottom "
                       << i / size_t(frame.width) << "): got " << int(got.r) << "," << int(got.g) << "," << int(got.b)
                       << (got.visible ? "" : " hidden") << ", expected index " << expected.pixels[i];
        }
        return testing::AssertionSuccess();
    }

    /// A frame of default pixels, as the sprite reader hands it to a decoder.
    inline Cel::CelFrame blankFrame(int32_t width, int32_t height)
    {
        Cel::CelFrame frame;
        frame.width = width;
        frame.height = height;
        frame.pixels.assign(size_t(width) * size_t(height), Cel::Colour());
        return frame;
    }
}
