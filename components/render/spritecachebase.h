#pragma once

#include <cstdint>

namespace Render
{
    class SpriteGroup;

    /// Textures by sprite cache index, for drawing code that holds only
    /// indices (the level drawing, the GUI backend). The implementer owns the
    /// groups it hands out; a group stays valid until the next get() of
    /// another index may evict it, unless its index is pinned. Called on the
    /// thread that owns the GL context. Never deleted through this interface.
    class SpriteCacheBase
    {
    public:
        /// The loaded group of the index, loading it on the calling thread when
        /// needed; null for an index that names nothing.
        virtual SpriteGroup* get(uint32_t index) = 0;
        /// Pins (true) or releases (false) the index against eviction; one
        /// release undoes any number of pins.
        virtual void setImmortal(uint32_t index, bool immortal) = 0;

    protected:
        SpriteCacheBase() = default;
        ~SpriteCacheBase() = default;
        SpriteCacheBase(const SpriteCacheBase&) = default;
        SpriteCacheBase& operator=(const SpriteCacheBase&) = default;
    };
}
