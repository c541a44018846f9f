#include <apps/launcher/launcher.h>
#include <apps/ombrevel/archivedigests.h>

int main(int argc, char** argv)
{
    return Launcher::runLauncher(argc, argv, acceptedArchiveDigests());
}
