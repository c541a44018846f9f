// A tiny program for the resources search: the location is cached once per
// process, so each scenario runs it afresh. Prints what two calls returned.
// With the argument --unsaved it skips saveArgv0, as a faulty program would.

#include <components/misc/programlocation.h>

#include <cstdio>
#include <cstring>

#include <sys/resource.h>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--unsaved") == 0)
    {
        // That run stops on a fatal assertion; leave no core file behind.
        rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
    }
    else
        Misc::saveArgv0(argc > 0 ? argv[0] : nullptr);

    filesystem::path first = Misc::getResourcesPath();
    filesystem::path second = Misc::getResourcesPath();
    std::printf("found %s\n", first.str().c_str());
    std::printf("again %s\n", second.str().c_str());
    return 0;
}
