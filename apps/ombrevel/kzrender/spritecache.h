#pragma once

#include <apps/ombrevel/kzrender/kzspritegroup.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace Render
{
    class SpriteGroup;
}

namespace KzRender
{
    class SpriteLoader;

    /// A registered tileset triple.
    struct TilesetPath
    {
        std::string celPath;
        std::string minPath;
        bool top = false;
    };

    /// Sprite requests and the textures behind them. On the game thread a
    /// sprite is named by a request string ("path&option=value...") or a
    /// tileset triple, and registering one makes a KzSpriteGroup of metadata
    /// only (cache index, frame sizes), the same group for the same request for
    /// the whole run. On the main thread a sprite is named by its cache index,
    /// and get() loads its textures from the registered request, keeping at
    /// most `maxSize` loaded groups and at most `maxBytes` bytes of textures,
    /// evicting the least recently used groups that are not pinned. The bytes
    /// are those a group holds when it is loaded. A tileset group holds none
    /// then: it makes each pillar's texture on the pillar's first draw, so its
    /// textures stay outside this budget, bounded instead by the group's own
    /// ceiling (Render::tilesetByteCeiling); as only MIN files that exist make
    /// pillars, they grow only with the tilesets drawn. A group that would not
    /// fit even with every unpinned group gone is refused with one line,
    /// evicting nothing, and is not loaded again until the room beside the
    /// pinned groups has grown to its size.
    ///
    /// Owns the groups of both kinds: metadata groups live until the cache
    /// goes, loaded groups until they are evicted or cleared. Threads: the
    /// game thread registers (get by request, getTileset, getPathForIndex);
    /// the main thread loads (get by index, setImmortal, directInsert,
    /// moveToFront, evict, clear); newUniqueIndex and allocNewSpriteGroup from
    /// either. The tables both touch are guarded by one mutex, held only to
    /// copy or insert an entry, never while loading.
    class SpriteCache
    {
    public:
        /// Request sides above this many pixels would ask for huge textures
        /// (requests come from saves and peers): such options are ignored.
        static constexpr uint32_t maxTextureSide = 4096;
        /// Textures the cache keeps by default: far more than the game's sprites
        /// of a level and its interface need at once.
        static constexpr uint64_t defaultMaxBytes = uint64_t(1) << 30;

        /// `loader` must outlive the cache.
        SpriteCache(uint32_t maxSize, SpriteLoader& loader, uint64_t maxBytes = defaultMaxBytes);
        ~SpriteCache();
        SpriteCache(const SpriteCache&) = delete;
        SpriteCache& operator=(const SpriteCache&) = delete;

        /// The next cache index, from 1; 0 is never given out. Any thread.
        uint32_t newUniqueIndex() { return mNextIndex++; }
        /// An empty group that keeps its address until the cache goes. Any thread.
        KzSpriteGroup* allocNewSpriteGroup();

        /// The group of the request, registered on first use. Game thread.
        KzSpriteGroup* get(const std::string& request);
        /// The group of the top (or bottom) parts of a tileset's pillars; its
        /// frame count is known only once loaded, so it has no frames. Game thread.
        KzSpriteGroup* getTileset(const std::string& celPath, const std::string& minPath, bool top);
        /// The request string of an index registered by string; "" otherwise. Any thread.
        std::string getPathForIndex(uint32_t index);

        /// The loaded textures of the index, loading them when not cached; null
        /// (cached too, with one line the first time) for an index that names
        /// nothing; null with one line the first time for an index whose
        /// textures do not fit beside the pinned ones; null with one line, not
        /// cached, when every cached entry is pinned. Main thread.
        Render::SpriteGroup* get(uint32_t index);
        /// Loads the index when needed, then pins or releases it. Main thread.
        void setImmortal(uint32_t index, bool immortal);
        /// Caches an already loaded group under an index not cached yet, pinned;
        /// when no room can be made for it, releases it with one line and gives
        /// false. Main thread.
        bool directInsert(std::unique_ptr<Render::SpriteGroup> group, uint32_t index);
        /// Marks a cached index as the most recently used; std::out_of_range for
        /// an index that is not cached. Main thread.
        void moveToFront(uint32_t index);
        /// Releases the least recently used entry that is not pinned; false when
        /// every entry is pinned. Main thread.
        bool evict();
        /// Releases the textures of every cached entry, once, at shutdown, while
        /// the GL context exists. Main thread.
        void clear();

        /// Loaded entries, pinned ones included. Main thread.
        uint32_t size() const { return mCurrentSize; }
        /// Bytes of the textures of the loaded entries. Main thread.
        uint64_t bytes() const { return mCurrentBytes; }

    private:
        struct CacheEntry
        {
            std::unique_ptr<Render::SpriteGroup> group; ///< null when the index named nothing
            std::list<uint32_t>::iterator usedListPosition;
            bool immortal = false;
            uint64_t bytes = 0; ///< of the group's textures
        };

        static constexpr size_t blockSize = 256;
        using GroupBlock = std::array<KzSpriteGroup, blockSize>;

        std::unique_ptr<Render::SpriteGroup> load(uint32_t index);
        void insert(uint32_t index, std::unique_ptr<Render::SpriteGroup> group, bool immortal, uint64_t bytes);
        /// Evicts until one more entry of `bytes` fits both limits; false, having
        /// evicted nothing, when it would not fit even with every unpinned entry
        /// gone.
        bool makeRoomFor(uint64_t bytes);
        /// Whether `bytes` more would stay within the byte limit with every
        /// unpinned entry gone.
        bool fitsBesidePinned(uint64_t bytes) const { return bytes <= mMaxBytes && mPinnedBytes <= mMaxBytes - bytes; }
        /// Whether a full cache has nothing it could evict.
        bool fullOfPinned() const { return mCurrentSize >= mMaxSize && mPinnedCount >= mCurrentSize; }

        SpriteLoader& mLoader;

        // Game thread.
        std::map<std::string, KzSpriteGroup*> mRequestToGroup;
        /// By (tile CEL path, MIN path, top); looked up without copying the paths.
        std::map<std::tuple<std::string, std::string, bool>, KzSpriteGroup*, std::less<>> mTilesetKeyToGroup;

        // Written by the game thread, read by the main thread; mRequestMutex
        // guards them and the group blocks.
        std::mutex mRequestMutex;
        std::map<uint32_t, std::string> mIndexToRequest;
        std::map<uint32_t, TilesetPath> mIndexToTileset;
        std::vector<std::unique_ptr<GroupBlock>> mGroupBlocks;
        size_t mNextSlot = 0;

        std::atomic<uint32_t> mNextIndex{1};

        // Main thread.
        std::map<uint32_t, CacheEntry> mCache;
        std::list<uint32_t> mUsedList; ///< most recently used first
        uint32_t mCurrentSize = 0;
        uint64_t mCurrentBytes = 0;
        /// Of the pinned entries alone: what no eviction can free.
        uint32_t mPinnedCount = 0;
        uint64_t mPinnedBytes = 0;
        /// Indices refused for their size, with the bytes of their textures;
        /// not cached, so as to take no slot.
        std::map<uint32_t, uint64_t> mRefused;
        const uint32_t mMaxSize;
        const uint64_t mMaxBytes;
    };
}
