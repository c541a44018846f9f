/*
 * Wraps a SpriteCache with the bookkeeping around it. Requests registered on the game thread put
 * each new index once into a preload list, which the main thread drains with
 * getAndClearSpritesNeedingPreloading. getFromRaw copies pixels into mRawCache under its mutex.
 * The first lookup by index takes that entry out and loads it outside the lock. Server sprite
 * numbers map to placeholder groups that stay at fixed addresses, and fillServerSprite later
 * copies a registered group's frames into them.
 */
#include <apps/ombrevel/kzrender/spritemanager.h>

#include <apps/ombrevel/kzrender/spriteloader.h>
#include <components/render/spritegroup.h>

#include <optional>

namespace KzRender
{
    SpriteManager::SpriteManager(uint32_t cacheSize, SpriteLoader& loader)
        : mSpriteCache(cacheSize, loader), mLoader(loader)
    {
    }

    SpriteManager::~SpriteManager() = default;

    KzSpriteGroup* SpriteManager::get(const std::string& request)
    {
        KzSpriteGroup* group = mSpriteCache.get(request);
        // The set behind addToPreloadList makes a repeated request add nothing to the list.
        addToPreloadList(group->spriteCacheIndex);
        return group;
    }

    KzSpriteGroup* SpriteManager::getTileset(const std::string& celPath, const std::string& minPath, bool top)
    {
        KzSpriteGroup* group = mSpriteCache.getTileset(celPath, minPath, top);
        addToPreloadList(group->spriteCacheIndex);
        return group;
    }

    KzSpriteGroup* SpriteManager::getFromRaw(const uint8_t* rgba, uint32_t width, uint32_t height)
    {
        // The product is taken in size_t. Where that is 64 bits, 40000x40000x4 = 6,400,000,000
        // bytes does not wrap as a 32-bit product would.
        RawCacheTmp raw{std::vector<uint8_t>(rgba, rgba + size_t(width) * size_t(height) * 4), width, height};
        // The pixels are stored under the index before the group and its preload entry exist, so
        // any lookup that learns the index finds them.
        const uint32_t index = mSpriteCache.newUniqueIndex();
        {
            std::lock_guard lock(mRawCacheMutex);
            mRawCache[index] = std::move(raw);
        }
        KzSpriteGroup* group = mSpriteCache.allocNewSpriteGroup();
        group->animLength = 1;
        group->frameWidths = {int32_t(width)};
        group->frameHeights = {int32_t(height)};
        group->spriteCacheIndex = index;
        // The group's single frame is frame 0 of this index.
        group->frameHandles = {{index, 0}};
        addToPreloadList(index);
        return group;
    }

    Render::SpriteGroup* SpriteManager::get(uint32_t index)
    {
        std::optional<RawCacheTmp> raw;
        {
            std::lock_guard lock(mRawCacheMutex);
            // The entry is moved out and erased while the lock is held, then loaded after the lock
            // is dropped. A second lookup of the same index therefore misses here and goes to the
            // cache.
            if (auto found = mRawCache.find(index); found != mRawCache.end())
            {
                raw = std::move(found->second);
                mRawCache.erase(found);
            }
        }
        if (!raw)
            return mSpriteCache.get(index);

        std::unique_ptr<Render::SpriteGroup> sprite = mLoader.loadRawSprite(raw->data.data(), raw->width, raw->height);
        Render::SpriteGroup* result = sprite.get();
        // The raw pointer is taken before ownership moves into directInsert. A failed insert
        // returns nullptr.
        return mSpriteCache.directInsert(std::move(sprite), index) ? result : nullptr;
    }

    void SpriteManager::setImmortal(uint32_t index, bool immortal)
    {
        get(index);
        mSpriteCache.setImmortal(index, immortal);
    }

    bool SpriteManager::getAndClearSpritesNeedingPreloading(std::vector<uint32_t>& out)
    {
        // Swapped, not copied: both vectors keep their storage from tick to tick.
        out.clear();
        out.swap(mSpritesNeedingPreloading);
        return !out.empty();
    }

    void SpriteManager::addToPreloadList(uint32_t index)
    {
        // insert().second is true only for a new index. An index is therefore listed at most once
        // over the manager's life, even after the list has been drained.
        if (mPreloadedSprites.insert(index).second)
            mSpritesNeedingPreloading.push_back(index);
    }

    KzSpriteGroup* SpriteManager::getByServerSpriteIndex(uint32_t serverIndex)
    {
        // operator[] creates a null entry for an unseen number, and the new group is stored
        // through the reference.
        KzSpriteGroup*& group = mServerSprites[serverIndex];
        if (!group)
            group = mSpriteCache.allocNewSpriteGroup();
        return group;
    }

    void SpriteManager::fillServerSprite(uint32_t serverIndex, const std::string& request)
    {
        KzSpriteGroup* source = get(request);
        KzSpriteGroup* placeholder = getByServerSpriteIndex(serverIndex);
        // When the request's group is the placeholder itself, copying it onto itself is skipped.
        if (source == placeholder)
            return;
        // The placeholder object is updated in place, so callers already holding its pointer draw
        // the request's frames from now on.
        placeholder->animLength = source->animLength;
        placeholder->frameWidths = source->frameWidths;
        placeholder->frameHeights = source->frameHeights;
        placeholder->spriteCacheIndex = source->spriteCacheIndex;
        placeholder->frameHandles = source->frameHandles;
    }
}
