#include <tests/apps/ombrevel/startup/xsession.h>

#include <tests/fixtures/subprocess.h>

#include <cmath>
#include <map>
#include <stdexcept>

extern char** environ;

namespace StartupTests
{
    std::vector<std::string> inheritedEnvironment()
    {
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; variable++)
            environment.emplace_back(*variable);
        return environment;
    }

    ToolResult runXTool(const std::string& name, std::vector<std::string> arguments, const XServer& server)
    {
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
            const bool replaced = variable.rfind("DISPLAY=", 0) == 0 || variable.rfind("XAUTHORITY=", 0) == 0;
            if (server.display.empty() || !replaced)
                environment.push_back(std::move(variable));
        }
        if (!server.display.empty())
        {
            environment.push_back("DISPLAY=" + server.display);
            environment.push_back("XAUTHORITY=" + server.authority);
        }

        arguments.insert(arguments.begin(), name);
        Fixtures::ProcessResult result = Fixtures::runProcess(program->second, arguments, "/", environment);
        ToolResult tool{std::move(result.out), std::move(result.err), result.exitStatus};
        while (!tool.out.empty() && tool.out.back() == '\n')
            tool.out.pop_back();
        return tool;
    }

    std::string pixelAt(const std::string& png, int x, int y)
    {
        const std::string where = "%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}]";
        return runXTool("convert", {png, "-format", where, "info:"}).out;
    }

    long differingPixels(const std::string& first, const std::string& second)
    {
        // compare writes the count to standard error and ends with 1 when the
        // images differ; 2 is its error.
        ToolResult result = runXTool("compare", {"-metric", "AE", first, second, "null:"});
        if (result.status != 0 && result.status != 1)
            return -1;
        // Large counts come in exponent notation.
        try
        {
            return std::lround(std::stod(result.err));
        }
        catch (const std::exception&)
        {
            return -1;
        }
    }
}
