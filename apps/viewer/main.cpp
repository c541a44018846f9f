/*
 * Runs the sprite viewer, which accepts at most one file name argument.
 */
#include <apps/viewer/viewer.h>

int main(int argc, char** argv)
{
    return Viewer::runViewer(argc, argv);
}
