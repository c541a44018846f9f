#pragma once

#include <apps/ombrevel/kzrender/spritecache.h>
#include <components/render/spritecachebase.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace KzRender
{
    /// A raw upload waiting for the main thread: width x height pixels of 4
    /// bytes, red first, rows top first.
    struct RawCacheTmp
    {
        std::vector<uint8_t> data;
        uint32_t width = 0;
        uint32_t height = 0;
    };

    /// The game's sprite registry and texture cache: the sprite cache, plus the
    /// list of indices registered since the main thread last heard of them (so
    /// that it loads each once, in the frame after it was requested), raw pixel
    /// uploads made on one thread and turned into textures on the main thread,
    /// and placeholder groups keyed by a server's sprite number.
    ///
    /// Owns the cache and the pending uploads. Threads: the game thread
    /// registers (get by request, getTileset, the preload list, the server
    /// sprites); the main thread loads through Render::SpriteCacheBase (get by
    /// index, setImmortal) and clears; getFromRaw from either, the pending
    /// uploads guarded by their own mutex, never held while loading.
    class SpriteManager final : public Render::SpriteCacheBase
    {
    public:
        /// `loader` must outlive the manager.
        SpriteManager(uint32_t cacheSize, SpriteLoader& loader);
        ~SpriteManager();
        SpriteManager(const SpriteManager&) = delete;
        SpriteManager& operator=(const SpriteManager&) = delete;

        /// Registers the request and lists its index for preloading once. Game thread.
        KzSpriteGroup* get(const std::string& request);
        /// The same for a tileset triple. Game thread.
        KzSpriteGroup* getTileset(const std::string& celPath, const std::string& minPath, bool top);
        /// A one-frame group of a copy of the pixels; the texture is made on the
        /// main thread by the first get or setImmortal of its index, and stays
        /// pinned. Any thread.
        KzSpriteGroup* getFromRaw(const uint8_t* rgba, uint32_t width, uint32_t height);

        /// Main thread.
        Render::SpriteGroup* get(uint32_t index) override;
        /// Main thread.
        void setImmortal(uint32_t index, bool immortal) override;

        /// Moves the indices listed since the last call into `out`; whether there
        /// were any. Game thread.
        bool getAndClearSpritesNeedingPreloading(std::vector<uint32_t>& out);
        /// Lists the index unless it was listed before. Game thread.
        void addToPreloadList(uint32_t index);
        /// The request string of an index registered by string; "" otherwise. Any thread.
        std::string getPathForIndex(uint32_t index) { return mSpriteCache.getPathForIndex(index); }
        /// Releases every loaded texture; shutdown, main thread.
        void clear() { mSpriteCache.clear(); }

        /// The placeholder group of the number (empty until filled). Game thread.
        KzSpriteGroup* getByServerSpriteIndex(uint32_t serverIndex);
        /// Makes the placeholder a copy of the request's group. Game thread.
        void fillServerSprite(uint32_t serverIndex, const std::string& request);

    private:
        SpriteCache mSpriteCache;
        SpriteLoader& mLoader;

        std::mutex mRawCacheMutex;
        std::map<uint32_t, RawCacheTmp> mRawCache; ///< guarded by mRawCacheMutex

        // Game thread.
        std::map<uint32_t, KzSpriteGroup*> mServerSprites;
        std::vector<uint32_t> mSpritesNeedingPreloading;
        std::set<uint32_t> mPreloadedSprites;
    };
}
