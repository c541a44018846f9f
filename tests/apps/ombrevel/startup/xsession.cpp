/*
 * Runs the X command-line tools the whole-program tests rely on and reads pixel colours and pixel
 * differences out of what they print. Each helper here goes through runXTool, which looks each
 * tool up on PATH once, rebuilds the environment so that DISPLAY and XAUTHORITY name the chosen
 * server, and strips the trailing newlines from standard output. pixelAt and pixelsAt have convert
 * format colours from a PNG file. waitForPixels repeats import screenshots through pixelsAt until
 * a predicate holds for all the pixels or a deadline passes. differingPixels parses the count that
 * compare prints on standard error.
 */
#include <tests/apps/ombrevel/startup/xsession.h>

#include <tests/fixtures/subprocess.h>

#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace StartupTests
{
    // Copies every NAME=value string, stopping at the null pointer that ends environ.
    std::vector<std::string> inheritedEnvironment()
    {
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; variable++)
            environment.emplace_back(*variable);
        return environment;
    }

    ToolResult runXTool(const std::string& name, std::vector<std::string> arguments, const XServer& server)
    {
        // Built on the first call and kept for the process; a tool absent from PATH is stored with
        // an empty path, which the check below reports as an unknown tool.
        static const std::map<std::string, std::string> programs = {
            {"xdotool", Fixtures::findOnPath("xdotool")},
            {"import", Fixtures::findOnPath("import")},
            {"convert", Fixtures::findOnPath("convert")},
            {"compare", Fixtures::findOnPath("compare")},
        };
        auto program = programs.find(name);
        if (program == programs.end() || program->second.empty())
            throw std::runtime_error("no X tool named " + name);

        std::vector<std::string> environment;
        for (std::string& variable : inheritedEnvironment())
        {
            // rfind with position 0 is a prefix test, so "DISPLAY=:1" matches but "XDISPLAY=:1"
            // does not.
            const bool replaced = variable.rfind("DISPLAY=", 0) == 0 || variable.rfind("XAUTHORITY=", 0) == 0;
            // With no display given, the inherited DISPLAY and XAUTHORITY pass through unchanged;
            // otherwise they are dropped so that only the server's values below reach the tool.
            if (server.display.empty() || !replaced)
                environment.push_back(std::move(variable));
        }
        if (!server.display.empty())
        {
            environment.push_back("DISPLAY=" + server.display);
            environment.push_back("XAUTHORITY=" + server.authority);
        }

        // The tool's name becomes argv[0], which is why arguments is taken by value.
        arguments.insert(arguments.begin(), name);
        Fixtures::ProcessResult result = Fixtures::runProcess(program->second, arguments, "/", environment);
        ToolResult tool{std::move(result.out), std::move(result.err), result.exitStatus};
        // Removes every trailing newline, so "srgb(1,2,3)\n\n" becomes "srgb(1,2,3)"; standard
        // error is kept as printed.
        while (!tool.out.empty() && tool.out.back() == '\n')
            tool.out.pop_back();
        return tool;
    }

    std::string srgb(const Fixtures::Rgb& colour)
    {
        return "srgb(" + std::to_string(colour.r) + "," + std::to_string(colour.g) + "," + std::to_string(colour.b) +
               ")";
    }

    std::string pixelAt(const std::string& png, int x, int y)
    {
        // The ImageMagick format escape that prints the colour of the pixel at x,y; "info:" prints
        // it instead of writing an image.
        const std::string where = "%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}]";
        return runXTool("convert", {png, "-format", where, "info:"}).out;
    }

    std::vector<std::string> pixelsAt(const std::string& png, const std::vector<Pixel>& pixels)
    {
        // One reading of the file for all the pixels, a line each.
        std::string format;
        // For (1,2) and (3,4) the format is "%[pixel:p{1,2}]\n%[pixel:p{3,4}]\n", so line i of the
        // output belongs to pixels[i].
        for (const Pixel& pixel : pixels)
            format += "%[pixel:p{" + std::to_string(pixel.x) + "," + std::to_string(pixel.y) + "}]\n";
        std::istringstream lines(runXTool("convert", {png, "-format", format, "info:"}).out);
        // One entry per requested pixel; if the output has fewer lines, the entries without one
        // stay empty.
        std::vector<std::string> colours(pixels.size());
        for (std::string& colour : colours)
            std::getline(lines, colour);
        return colours;
    }

    std::vector<std::string> waitForPixels(const std::string& window, const std::string& png,
                                           const std::vector<Pixel>& pixels,
                                           const std::function<bool(size_t, const std::string&)>& wanted,
                                           std::chrono::milliseconds timeout, const XServer& server)
    {
        using namespace std::chrono_literals;
        std::vector<std::string> colours;
        // The deadline is fixed before the first screenshot, and the do-while takes at least one
        // even with a zero timeout.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do
        {
            runXTool("import", {"-window", window, png}, server);
            colours = pixelsAt(png, pixels);
            bool all = true;
            for (size_t i = 0; i < colours.size(); i++)
                all = all && wanted(i, colours[i]);
            if (all)
                break;
            // The last pass can run past the deadline by one import and one sleep.
            std::this_thread::sleep_for(200ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return colours;
    }

    long differingPixels(const std::string& first, const std::string& second)
    {
        // compare writes the count to standard error and ends with 1 when the
        // images differ; 2 is its error.
        ToolResult result = runXTool("compare", {"-metric", "AE", first, second, "null:"});
        // Any other status, including a tool that could not run, gives -1.
        if (result.status != 0 && result.status != 1)
            return -1;
        // Large counts come in exponent notation.
        try
        {
            // stod reads the leading number, so "1.2e+06" becomes 1200000; text that is not a
            // number, or that is out of range, throws and gives -1.
            return std::lround(std::stod(result.err));
        }
        catch (const std::exception&)
        {
            return -1;
        }
    }
}
