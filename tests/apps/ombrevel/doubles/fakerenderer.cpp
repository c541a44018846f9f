/*
 * Implements the fake sprite registry's behaviour. Sprite groups are made on first request and
 * cached by request string, each frame sized 1 x 1. Every new group's index goes both to the path
 * lookup and to the pending preload list, which the world fetches and clears. Animation lengths
 * can be read from sprite file bytes beforehand. Server slots copy groups made through the same
 * cache.
 */
#include <tests/apps/ombrevel/doubles/fakerenderer.h>

#include <cstring>

namespace TestDoubles
{
    namespace
    {
        // Reads four bytes in host order at `at`; past the end it answers 0, so an empty or short
        // file gives an animation length of 0.
        uint32_t read32(const std::string& bytes, size_t at)
        {
            uint32_t value = 0;
            if (at + 4 <= bytes.size())
                std::memcpy(&value, bytes.data() + at, 4);
            return value;
        }
    }

    void FakeRendererServices::setAnimLengths(const std::map<std::string, std::string>& files)
    {
        for (const auto& [name, bytes] : files)
        {
            if (!name.ends_with(".cel") && !name.ends_with(".cl2"))
                continue;
            // A grouped file starts with its 8 group offsets, 32 bytes; a plain one with its frame count.
            uint32_t first = read32(bytes, 0);
            // Example: a grouped file's first word is 32, so its length is the word at offset 32,
            // the frame count of its first group; a plain file starting with 12 gets 12.
            setAnimLength(name, int32_t(first == 32 ? read32(bytes, read32(bytes, 0)) : first));
        }
    }

    KzRender::KzSpriteGroup* FakeRendererServices::loadImage(const std::string& request)
    {
        requests.push_back(request);
        // operator[] inserts an empty pointer for a new request, so the null test below tells the
        // first request from a repeat; a repeat gets the same group and index but is still
        // recorded above.
        auto& group = mGroups[request];
        if (!group)
        {
            group = std::make_unique<KzRender::KzSpriteGroup>();
            auto length = mAnimLengths.find(request);
            group->animLength = length == mAnimLengths.end() ? 1 : length->second;
            group->spriteCacheIndex = mNextIndex++;
            for (int32_t frame = 0; frame < group->animLength; frame++)
            {
                group->frameWidths.push_back(1);
                group->frameHeights.push_back(1);
                group->frameHandles.emplace_back(group->spriteCacheIndex, uint32_t(frame));
            }
            mPaths[group->spriteCacheIndex] = request;
            pendingPreloads.push_back(group->spriteCacheIndex);
        }
        return group.get();
    }

    std::string FakeRendererServices::getPathForIndex(uint32_t spriteCacheIndex)
    {
        auto it = mPaths.find(spriteCacheIndex);
        return it == mPaths.end() ? std::string() : it->second;
    }

    KzRender::TileUnderPoint FakeRendererServices::getTileByScreenPos(size_t, size_t, const KzWorld::Position&)
    {
        return tileUnderPoint;
    }

    KzRender::RenderState* FakeRendererServices::getFreeState()
    {
        for (KzRender::RenderState& state : states)
        {
            bool expected = true;
            // Atomically claims the first state whose ready is true and clears it; with both
            // states claimed the answer is null.
            if (state.ready.compare_exchange_strong(expected, false))
                return &state;
        }
        return nullptr;
    }

    bool FakeRendererServices::getAndClearSpritesNeedingPreloading(std::vector<uint32_t>& out)
    {
        // The list is cleared after the move because a moved-from vector's contents are
        // unspecified.
        out = std::move(pendingPreloads);
        pendingPreloads.clear();
        return !out.empty();
    }

    KzRender::KzSpriteGroup* FakeRendererServices::loadServerImage(uint32_t serverIndex)
    {
        auto& group = mServerGroups[serverIndex];
        if (!group)
            group = std::make_unique<KzRender::KzSpriteGroup>();
        return group.get();
    }

    void FakeRendererServices::fillServerSprite(uint32_t serverIndex, const std::string& request)
    {
        *loadServerImage(serverIndex) = *loadImage(request);
    }
}
