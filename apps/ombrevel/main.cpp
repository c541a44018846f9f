#include <apps/ombrevel/archivedigests.h>
#include <apps/ombrevel/startup.h>

int main(int argc, char** argv)
{
    return kz_main(argc, argv, acceptedArchiveDigests());
}
