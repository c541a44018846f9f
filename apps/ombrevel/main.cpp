/*
 * Runs the whole start-up in kz_main and returns its exit status, 0 or 1.
 */
#include <apps/ombrevel/startup.h>
#include <components/diabloexe/archivedigests.h>

int main(int argc, char** argv)
{
    return kz_main(argc, argv, acceptedArchiveDigests());
}
