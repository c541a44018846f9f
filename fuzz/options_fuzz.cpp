// The game program's command line: any arguments are either accepted with a
// level from -1 to 16 and one of the three classes, or refused; never a crash.

#include <apps/ombrevel/startup.h>

#include <cxxopts.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The help and the reasons would flood the fuzzer's output; its own
    // reports go through the C stream, which stays.
    std::cout.rdbuf(nullptr);
    std::cerr.rdbuf(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Arguments are separated by NUL bytes, as in a process's argument block.
    std::vector<std::string> arguments{"ombrevel"};
    std::string current;
    for (size_t i = 0; i < size; i++)
    {
        if (data[i] == 0)
        {
            arguments.push_back(current);
            current.clear();
        }
        else
            current.push_back(char(data[i]));
    }
    arguments.push_back(current);
    if (arguments.size() > 64)
        return 0;

    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    cxxopts::ParseResult result;
    if (parseOptions(int(arguments.size()), argv.data(), result))
    {
        Engine::GameOptions options = gameOptions(result);
        if (options.level < -1 || options.level > 16)
            std::abort();
    }
    return 0;
}
