/*
 * Runs the launcher over the accepted archive digests and returns its exit status.
 */
#include <apps/launcher/launcher.h>
#include <components/diabloexe/archivedigests.h>

int main(int argc, char** argv)
{
    return Launcher::runLauncher(argc, argv, acceptedArchiveDigests());
}
