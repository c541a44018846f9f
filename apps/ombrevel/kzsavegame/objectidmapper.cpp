/*
 * Looks up a type id's entry and throws Serial::LoadError when the id is unknown or was registered
 * under a different base class.
 */
#include <apps/ombrevel/kzsavegame/objectidmapper.h>

namespace KzSaveGame
{
    const ObjectIdMapper::Entry& ObjectIdMapper::find(const std::string& name, std::type_index base) const
    {
        auto it = mMappings.find(name);
        if (it == mMappings.end())
            throw Serial::LoadError("mMappings.count(name) for type id \"" + name + "\"");
        if (it->second.base != base)
            throw Serial::LoadError("type id \"" + name + "\" names an object of the expected kind");
        return it->second;
    }
}
