#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include <components/misc/assert.h>
#include <components/serial/loader.h>

namespace KzSaveGame
{
    class GameLoader;

    /// The registry that rebuilds saved objects by their type id: each id names a
    /// factory that reads the object's body from the loader. A factory is
    /// registered with the base class its callers ask for (actor, behaviour,
    /// state), and construction checks that base, so a damaged stream that puts
    /// an actor's id where a behaviour belongs is a failed load rather than a
    /// wrong cast. Filled once by its owner (the world); game thread only.
    class ObjectIdMapper
    {
    public:
        /// `factory` takes the GameLoader& and returns a std::unique_ptr to Base
        /// or to a class derived from it. An id registered twice is a programming
        /// error and ends the program.
        template <typename Base, typename Factory> void addClass(const std::string& name, Factory factory)
        {
            static_assert(std::has_virtual_destructor_v<Base>, "objects are deleted through their base");
            release_assert(!mMappings.count(name));
            Entry entry{std::type_index(typeid(Base)),
                        [factory = std::move(factory)](GameLoader& loader) -> Object
                        {
                            std::unique_ptr<Base> object = factory(loader);
                            return Object(object.release(), [](void* p) { delete static_cast<Base*>(p); });
                        }};
            mMappings.emplace(name, std::move(entry));
        }

        /// A new object that has read its body from the loader. An id that is not
        /// registered, or registered for another base, comes only from a damaged
        /// or foreign stream: Serial::LoadError.
        template <typename Base> std::unique_ptr<Base> construct(const std::string& name, GameLoader& loader) const
        {
            const Entry& entry = find(name, std::type_index(typeid(Base)));
            Object object = entry.factory(loader);
            return std::unique_ptr<Base>(static_cast<Base*>(object.release()));
        }

    private:
        using Object = std::unique_ptr<void, void (*)(void*)>;

        struct Entry
        {
            std::type_index base;
            std::function<Object(GameLoader&)> factory;
        };

        const Entry& find(const std::string& name, std::type_index base) const;

        std::unordered_map<std::string, Entry> mMappings;
    };
}
