#pragma once

#include <tests/fixtures/syntheticinterface.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The tools of an X session as the whole-program suites use them: xdotool to
// find windows and send real input, ImageMagick to take and read screenshots.

namespace StartupTests
{
    /// This process's environment as NAME=value entries.
    std::vector<std::string> inheritedEnvironment();

    /// Where an X server listens and the authority file it asks for; both
    /// empty: the server this process was given.
    struct XServer
    {
        std::string display;
        std::string authority;
    };

    /// What a tool said and how it ended.
    struct ToolResult
    {
        /// Standard output without its last newlines.
        std::string out;
        std::string err;
        int status = -1;
    };

    /// Runs `name` (xdotool, import, convert or compare, found on PATH, no
    /// shell) against `server`.
    ToolResult runXTool(const std::string& name, std::vector<std::string> arguments, const XServer& server = {});

    /// A point of a window or a screenshot.
    struct Pixel
    {
        int x;
        int y;
    };

    /// How ImageMagick names a colour ("srgb(r,g,b)").
    std::string srgb(const Fixtures::Rgb& colour);

    /// The colour of one pixel of a PNG file as ImageMagick names it ("srgb(r,g,b)").
    std::string pixelAt(const std::string& png, int x, int y);
    /// The colours of several pixels of a PNG file, in their order, from one reading of it.
    std::vector<std::string> pixelsAt(const std::string& png, const std::vector<Pixel>& pixels);

    /// Screenshots `window` of `server` into `png` until every pixel satisfies
    /// `wanted` (given its place in `pixels` and its colour) or `timeout` has
    /// passed; the colours of the last screenshot. Frames are software-rendered
    /// and may be slow, so the test waits for them rather than for a fixed time.
    std::vector<std::string> waitForPixels(const std::string& window, const std::string& png,
                                           const std::vector<Pixel>& pixels,
                                           const std::function<bool(size_t, const std::string&)>& wanted,
                                           std::chrono::milliseconds timeout, const XServer& server = {});
    /// How many pixels of two same-sized PNG files differ; -1 when they cannot be compared.
    long differingPixels(const std::string& first, const std::string& second);
}
