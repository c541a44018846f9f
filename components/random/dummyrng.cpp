/*
 * Defines the single DummyRng instance and its save and load, both of which end the program with a
 * fatal error.
 */
#include <components/random/dummyrng.h>

#include <components/misc/assert.h>

namespace Random
{
    DummyRng DummyRng::instance;

    void DummyRng::load(Serial::Loader&)
    {
        Misc::fatalError("cannot load DummRng");
    }

    void DummyRng::save(Serial::Saver&) const
    {
        Misc::fatalError("cannot save DummRng");
    }
}
