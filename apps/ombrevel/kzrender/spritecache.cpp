/*
 * Registers sprites by request string on the game thread and loads their textures by cache index
 * on the main thread, in a cache bounded by entry count and texture bytes. A request is split into
 * a path and "&name=value" options: get(request) uses them to work out frame counts from the
 * loader's image info, and load() reads the same options to pick one loader call. Registration
 * publishes index-to-request under mRequestMutex so that load() can copy the request out. Loaded
 * entries sit in mCache, each holding its node in mUsedList (most recent first). evict() walks
 * that list from the back, skipping pinned entries, and makeRoomFor() checks the pinned totals
 * before evicting anything.
 */
#include <apps/ombrevel/kzrender/spritecache.h>

#include <apps/ombrevel/kzrender/spriteloader.h>
#include <components/misc/assert.h>
#include <components/misc/stringutils.h>
#include <components/render/spritegroup.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <limits>
#include <optional>
#include <tuple>

namespace KzRender
{
    namespace
    {
        using Misc::StringUtils;

        /// An unsigned decimal as a stream reads one: leading blanks skipped,
        /// reading stops at the first non-digit, text that does not start with a
        /// digit is 0. Too large a number saturates.
        uint32_t readNumber(const std::string& text)
        {
            size_t i = 0;
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
                i++;
            uint64_t value = 0;
            // Clamping at every step keeps value at most 2^32-1, so value * 10 + 9 cannot wrap a
            // uint64_t: "4294967296" reads as 4294967295.
            for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); i++)
                value = std::min<uint64_t>(value * 10 + uint64_t(text[i] - '0'), std::numeric_limits<uint32_t>::max());
            return uint32_t(value);
        }

        /// "AxB" as two numbers; a missing part reads as 0.
        std::pair<uint32_t, uint32_t> readSize(const std::string& text)
        {
            // Empty parts are kept so that they read as 0: "x64" gives (0, 64), "8x" gives (8, 0),
            // and "32" gives (32, 0).
            auto parts = StringUtils::split(text, 'x', StringUtils::KeepEmpty);
            return {parts.size() > 0 ? readNumber(parts[0]) : 0, parts.size() > 1 ? readNumber(parts[1]) : 0};
        }

        /// One option of a request: its name and, when it has one, its value.
        struct Option
        {
            std::string name;
            bool hasValue = false;
            std::string value;
        };

        /// The source path and the options of a request string, in order.
        struct SplitRequest
        {
            std::string path;
            std::vector<Option> options;
        };

        SplitRequest splitRequest(const std::string& request)
        {
            SplitRequest result;
            // The first part is the path, even when it is empty. A part without '=' becomes an
            // option with no value, and "a=b=c" keeps only "b" as the value.
            auto parts = StringUtils::split(request, '&', StringUtils::KeepEmpty);
            if (parts.empty())
                return result;
            result.path = parts[0];
            for (size_t i = 1; i < parts.size(); i++)
            {
                auto pieces = StringUtils::split(parts[i], '=', StringUtils::KeepEmpty);
                Option option;
                if (!pieces.empty())
                    option.name = pieces[0];
                if (pieces.size() > 1)
                {
                    option.hasValue = true;
                    option.value = pieces[1];
                }
                result.options.push_back(std::move(option));
            }
            return result;
        }

        // Both sides are tested; on false the caller drops the whole option, not just the side
        // that is too large.
        bool withinTextureBounds(const std::string& request, const char* option, uint32_t width, uint32_t height)
        {
            if (width <= SpriteCache::maxTextureSide && height <= SpriteCache::maxTextureSide)
                return true;
            std::cerr << "Ignoring " << option << " of " << width << " x " << height << " (largest "
                      << SpriteCache::maxTextureSide << " x " << SpriteCache::maxTextureSide << ") in sprite request \""
                      << request << "\"" << std::endl;
            return false;
        }

        bool withinBandBound(const std::string& request, uint32_t bandHeight)
        {
            if (bandHeight <= SpriteCache::maxTextureSide)
                return true;
            std::cerr << "Ignoring vanim of " << bandHeight << " rows (largest " << SpriteCache::maxTextureSide
                      << ") in sprite request \"" << request << "\"" << std::endl;
            return false;
        }

    }

    SpriteCache::SpriteCache(uint32_t maxSize, SpriteLoader& loader, uint64_t maxBytes)
        : mLoader(loader), mMaxSize(maxSize), mMaxBytes(maxBytes)
    {
    }

    SpriteCache::~SpriteCache() = default;

    KzSpriteGroup* SpriteCache::allocNewSpriteGroup()
    {
        std::lock_guard lock(mRequestMutex);
        // A new block is added when none exists yet or the last one is full. The vector holds the
        // blocks by pointer, so growing it never moves a handed-out group.
        if (mGroupBlocks.empty() || mNextSlot == blockSize)
        {
            mGroupBlocks.push_back(std::make_unique<GroupBlock>());
            mNextSlot = 0;
        }
        return &(*mGroupBlocks.back())[mNextSlot++];
    }

    KzSpriteGroup* SpriteCache::get(const std::string& request)
    {
        // This map is touched only by the game thread, so it needs no lock. The match is on the
        // exact string, so the same options in another order make a second group.
        if (auto found = mRequestToGroup.find(request); found != mRequestToGroup.end())
            return found->second;

        SplitRequest split = splitRequest(request);
        std::vector<int32_t> widths;
        std::vector<int32_t> heights;
        int32_t animLength = 0;
        // A failed lookup or a negative count gives zero frames. The resizes make both size
        // vectors exactly animLength long, whatever the loader filled in.
        if (!mLoader.getImageInfo(split.path, widths, heights, animLength) || animLength < 0)
            animLength = 0;
        widths.resize(size_t(animLength));
        heights.resize(size_t(animLength));

        for (const Option& option : split.options)
        {
            if (option.name == "vanim" && option.hasValue)
            {
                // A band height of 0 cuts nothing when loading, so it registers as absent.
                uint32_t bandHeight = readNumber(option.value);
                // Each vanim option is applied in turn, after whatever earlier options did to the
                // frames.
                if (bandHeight == 0 || !withinBandBound(request, bandHeight))
                    continue;
                if (animLength != 1)
                {
                    std::cerr << "Sprite request \"" << request
                              << "\" cuts bands of a source without exactly one frame; it has no frames" << std::endl;
                    animLength = 0;
                    widths.clear();
                    heights.clear();
                    continue;
                }
                const int32_t width = widths[0];
                const uint64_t height = uint64_t(std::max(heights[0], 0));
                // Example: one 64 x 100 frame with vanim=32 gives (32 + 100 - 1) / 32 = 4 bands of
                // 64 x 32, the last one only partly covered. The sum is done in 64 bits so that it
                // cannot wrap.
                animLength = int32_t((bandHeight + height - 1) / bandHeight);
                widths.assign(size_t(animLength), width);
                heights.assign(size_t(animLength), int32_t(bandHeight));
            }
            else if (option.name == "convertToSingleTexture")
            {
                // The frames are laid side by side: widths {10, 20, 30} and heights {5, 8, 6}
                // become one 60 x 8 frame. The summed width is capped at INT32_MAX, and no frames
                // at all give one 0 x 0 frame.
                int64_t width = 0;
                for (int32_t w : widths)
                    width += w;
                const int32_t height = heights.empty() ? 0 : *std::max_element(heights.begin(), heights.end());
                animLength = 1;
                widths = {int32_t(std::min<int64_t>(width, std::numeric_limits<int32_t>::max()))};
                heights = {height};
            }
        }

        // The group is filled in before its index is published under the lock, so the main thread
        // never finds an index whose request is missing. Each frame handle pairs the group's index
        // with the frame number.
        KzSpriteGroup* group = allocNewSpriteGroup();
        const uint32_t index = newUniqueIndex();
        group->animLength = animLength;
        group->frameWidths = std::move(widths);
        group->frameHeights = std::move(heights);
        group->spriteCacheIndex = index;
        for (int32_t frame = 0; frame < animLength; frame++)
            group->frameHandles.emplace_back(index, uint32_t(frame));
        mRequestToGroup[request] = group;
        std::lock_guard lock(mRequestMutex);
        mIndexToRequest[index] = request;
        return group;
    }

    KzSpriteGroup* SpriteCache::getTileset(const std::string& celPath, const std::string& minPath, bool top)
    {
        // Asked every tick for the current level: found without building a key.
        if (auto found = mTilesetKeyToGroup.find(std::tie(celPath, minPath, top)); found != mTilesetKeyToGroup.end())
            return found->second;

        KzSpriteGroup* group = allocNewSpriteGroup();
        const uint32_t index = newUniqueIndex();
        group->spriteCacheIndex = index;
        // The tileset key map is used only by the game thread; only the index-to-tileset table is
        // shared and locked.
        mTilesetKeyToGroup.emplace(std::make_tuple(celPath, minPath, top), group);
        std::lock_guard lock(mRequestMutex);
        mIndexToTileset[index] = TilesetPath{celPath, minPath, top};
        return group;
    }

    std::string SpriteCache::getPathForIndex(uint32_t index)
    {
        std::lock_guard lock(mRequestMutex);
        auto found = mIndexToRequest.find(index);
        // Tileset indices and unknown indices both give the empty string.
        return found == mIndexToRequest.end() ? std::string() : found->second;
    }

    Render::SpriteGroup* SpriteCache::get(uint32_t index)
    {
        if (auto found = mCache.find(index); found != mCache.end())
        {
            moveToFront(index);
            return found->second.group.get();
        }
        // Remembered with its size, so that it is not loaded again every frame
        // but once the pinned groups leave it room.
        if (auto refused = mRefused.find(index); refused != mRefused.end())
        {
            // Checked again on each call: the index stays refused until the room beside the pinned
            // groups has grown to its recorded size, and only then is it forgotten and loaded
            // afresh.
            if (!fitsBesidePinned(refused->second))
                return nullptr;
            mRefused.erase(refused);
        }
        if (fullOfPinned())
        {
            // This case is neither cached nor remembered, so it is tried again on every call.
            std::cerr << "Refusing sprite " << index << ": every cached sprite is pinned" << std::endl;
            return nullptr;
        }
        // Nothing is evicted before the group's size is known: a group that is
        // refused anyway must not cost the groups in use.
        std::unique_ptr<Render::SpriteGroup> group = load(index);
        // An index that names nothing loads as null with 0 bytes and is then cached as a null
        // group, so its error line is printed only once.
        const uint64_t bytes = group ? mLoader.textureBytes(*group) : 0;
        if (!makeRoomFor(bytes))
        {
            std::cerr << "Refusing sprite " << index << ": its " << bytes << " bytes of textures do not fit beside "
                      << mPinnedBytes << " bytes of pinned ones (largest " << mMaxBytes << ")" << std::endl;
            if (group)
                mLoader.destroy(*group);
            mRefused[index] = bytes;
            return nullptr;
        }
        Render::SpriteGroup* result = group.get();
        insert(index, std::move(group), false, bytes);
        return result;
    }

    bool SpriteCache::makeRoomFor(uint64_t bytes)
    {
        // fitsBesidePinned guarantees bytes <= mMaxBytes, so the subtraction in the loop cannot
        // wrap. Example: a limit of 100, 30 bytes pinned, 90 loaded and 50 wanted: it fits beside
        // the pinned bytes, so entries are evicted until at most 50 bytes remain and a slot is
        // free.
        if (!fitsBesidePinned(bytes) || fullOfPinned())
            return false;
        // Known to end: while either limit is exceeded, an unpinned entry is left.
        while (mCurrentSize >= mMaxSize || mCurrentBytes > mMaxBytes - bytes)
        {
            if (!evict())
                return false;
        }
        return true;
    }

    std::unique_ptr<Render::SpriteGroup> SpriteCache::load(uint32_t index)
    {
        std::string request;
        std::optional<TilesetPath> tileset;
        {
            // The lock is held only to copy the request or the triple out; the slow load below
            // runs without it. A string request is looked for before a tileset.
            std::lock_guard lock(mRequestMutex);
            if (auto found = mIndexToRequest.find(index); found != mIndexToRequest.end())
                request = found->second;
            else if (auto foundTileset = mIndexToTileset.find(index); foundTileset != mIndexToTileset.end())
                tileset = foundTileset->second;
            else
            {
                std::cerr << "ERROR INVALID SPRITE CACHE REQUEST " << index << std::endl;
                return nullptr;
            }
        }
        if (tileset)
            return mLoader.loadTilesetSprite(tileset->celPath, tileset->minPath, tileset->top);

        SplitRequest split = splitRequest(request);
        bool hasTrans = false;
        size_t r = 0, g = 0, b = 0;
        uint32_t bandHeight = 0;
        bool resize = false, singleTexture = false, tiled = false;
        uint32_t width = 0, height = 0, tileWidth = 0, tileHeight = 0;
        // Options are read in order, and a later option overwrites an earlier one. Only
        // convertToSingleTexture works without a value.
        for (const Option& option : split.options)
        {
            if (option.name == "convertToSingleTexture")
                singleTexture = true;
            else if (!option.hasValue)
                continue;
            else if (option.name == "trans")
            {
                auto parts = StringUtils::split(option.value, ',', StringUtils::KeepEmpty);
                hasTrans = true;
                r = parts.size() > 0 ? readNumber(parts[0]) : 0;
                g = parts.size() > 1 ? readNumber(parts[1]) : 0;
                b = parts.size() > 2 ? readNumber(parts[2]) : 0;
            }
            else if (option.name == "vanim")
            {
                // Skipped as when registering: a later "vanim=0" must not undo
                // the bands the group was registered with.
                uint32_t value = readNumber(option.value);
                if (value != 0 && withinBandBound(request, value))
                    bandHeight = value;
            }
            else if (option.name == "resize" || option.name == "generateTiledTexture")
            {
                auto [w, h] = readSize(option.value);
                if (!withinTextureBounds(request, option.name.c_str(), w, h))
                    continue;
                (option.name == "resize" ? resize : tiled) = true;
                width = w;
                height = h;
            }
            else if (option.name == "tileSize")
                std::tie(tileWidth, tileHeight) = readSize(option.value);
        }

        // When several are given, the order of these tests decides: vanim, then resize, then a
        // single texture, then tiled, then a plain load.
        if (bandHeight != 0)
            return mLoader.loadVanimSprite(split.path, bandHeight, hasTrans, r, g, b);
        if (resize)
            return mLoader.loadResizedSprite(split.path, width, height, tileWidth, tileHeight, hasTrans, r, g, b);
        if (singleTexture)
            return mLoader.loadCelToSingleTexture(split.path);
        if (tiled)
            return mLoader.loadTiledTexture(split.path, width, height, hasTrans, r, g, b);
        return mLoader.loadSprite(split.path, hasTrans, r, g, b);
    }

    void SpriteCache::insert(uint32_t index, std::unique_ptr<Render::SpriteGroup> group, bool immortal, uint64_t bytes)
    {
        // The stored list iterator lets moveToFront and evict move or remove the node without
        // searching the list.
        mUsedList.push_front(index);
        mCache[index] = CacheEntry{std::move(group), mUsedList.begin(), immortal, bytes};
        mCurrentSize++;
        mCurrentBytes += bytes;
        if (immortal)
        {
            mPinnedCount++;
            mPinnedBytes += bytes;
        }
    }

    void SpriteCache::setImmortal(uint32_t index, bool immortal)
    {
        get(index);
        auto found = mCache.find(index);
        // An unchanged flag returns early, so the pinned count and bytes are never counted twice.
        if (found == mCache.end() || found->second.immortal == immortal)
            return;
        CacheEntry& entry = found->second;
        entry.immortal = immortal;
        if (immortal)
        {
            mPinnedCount++;
            mPinnedBytes += entry.bytes;
            return;
        }
        mPinnedCount--;
        mPinnedBytes -= entry.bytes;
    }

    bool SpriteCache::directInsert(std::unique_ptr<Render::SpriteGroup> group, uint32_t index)
    {
        release_assert(mCache.find(index) == mCache.end());
        const uint64_t bytes = group ? mLoader.textureBytes(*group) : 0;
        if (!makeRoomFor(bytes))
        {
            std::cerr << "Refusing sprite " << index << ": no room beside the pinned sprites" << std::endl;
            if (group)
                mLoader.destroy(*group);
            return false;
        }
        // Inserted pinned: nothing can evict it later.
        insert(index, std::move(group), true, bytes);
        return true;
    }

    void SpriteCache::moveToFront(uint32_t index)
    {
        CacheEntry& entry = mCache.at(index);
        // splice moves the node without invalidating its iterator, so the stored position stays
        // usable.
        mUsedList.splice(mUsedList.begin(), mUsedList, entry.usedListPosition);
        entry.usedListPosition = mUsedList.begin();
    }

    bool SpriteCache::evict()
    {
        // It scans from the least recently used end. Each index in the list has its entry in
        // mCache, because insert adds both together and evict removes both together.
        for (auto it = mUsedList.rbegin(); it != mUsedList.rend(); ++it)
        {
            auto entry = mCache.find(*it);
            if (entry->second.immortal)
                continue;
            if (entry->second.group)
                mLoader.destroy(*entry->second.group);
            mCurrentBytes -= entry->second.bytes;
            mUsedList.erase(entry->second.usedListPosition);
            mCache.erase(entry);
            mCurrentSize--;
            // Returning right after the erase means the reverse iterator is never used again.
            return true;
        }
        return false;
    }

    void SpriteCache::clear()
    {
        // Only the textures are released; entries, counts and byte totals stay, and a second call
        // skips groups that are already null.
        for (uint32_t index : mUsedList)
        {
            CacheEntry& entry = mCache.at(index);
            if (entry.group)
            {
                mLoader.destroy(*entry.group);
                entry.group.reset();
            }
        }
    }
}
