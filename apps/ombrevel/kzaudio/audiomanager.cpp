/*
 * Caches loaded sounds by path, with a least-recently-played list beside the map. Each cache entry
 * holds its path's list iterator, so a hit moves that node to the front in constant time. Eviction
 * walks from the back and skips any path still sounding on a channel. Each channel's last path is
 * recorded to tell which sounds are audible.
 */
#include <apps/ombrevel/kzaudio/audiomanager.h>

#include <components/misc/assert.h>

#include <cstdio>
#include <utility>

namespace KzAudio
{
    AudioManager::AudioManager(int channels, size_t cacheSize) : mCacheSize(cacheSize)
    {
        Audio::init(static_cast<size_t>(channels));
        mChannelSounds.resize(static_cast<size_t>(channels));
    }

    AudioManager::~AudioManager()
    {
        // The mixer closes last: nothing may be freed after it.
        mCache.clear();
        Audio::freeMusic(std::move(mMusic));
        Audio::quit();
    }

    void AudioManager::playSound(const std::string& path)
    {
        mPlayingSound = true;

        auto cached = mCache.find(path);
        if (cached != mCache.end())
        {
            // splice moves the node without invalidating it, so the iterator stored in the entry
            // stays correct.
            mUsedList.splice(mUsedList.begin(), mUsedList, cached->second.usedListPosition);
        }
        else
        {
            // Evicting before the insert keeps the cache at most mCacheSize and keeps the new
            // front path out of the scan. For example, with size 3 and list [c, b, a] where a
            // still sounds, playing d drops b and leaves [d, c, a].
            if (mCache.size() >= mCacheSize)
                evictOne();
            mUsedList.push_front(path);
            cached = mCache.emplace(path, CacheEntry{Audio::loadSound(path), mUsedList.begin()}).first;
        }

        int channel = Audio::playSound(cached->second.sound);
        // A negative channel means nothing played, and then no path is recorded.
        if (channel >= 0 && static_cast<size_t>(channel) < mChannelSounds.size())
            mChannelSounds[static_cast<size_t>(channel)] = path;
    }

    void AudioManager::playMusic(const std::string& path)
    {
        // Freed before the next is read: the old track stops at once and the
        // two files are never in memory together.
        Audio::freeMusic(std::move(mMusic));
        mMusic = Audio::loadMusic(path);
        Audio::playMusic(mMusic);
    }

    void AudioManager::stopSound()
    {
        mPlayingSound = false;
        Audio::stopSound();
    }

    bool AudioManager::isAudible(const std::string& path) const
    {
        for (size_t channel = 0; channel < mChannelSounds.size(); channel++)
        {
            if (mChannelSounds[channel] == path && Audio::channelPlaying(static_cast<int>(channel)))
                return true;
        }
        return false;
    }

    void AudioManager::evictOne()
    {
        auto it = mUsedList.rbegin();
        while (it != mUsedList.rend() && isAudible(*it))
            ++it;
        release_assert(it != mUsedList.rend() && "no evictable sounds found, this should never happen");

        std::string path = *it;
        std::fprintf(stderr, "EVICTING %s\n", path.c_str());
        auto entry = mCache.find(path);
        Audio::freeSound(std::move(entry->second.sound));
        mUsedList.erase(entry->second.usedListPosition);
        mCache.erase(entry);
    }
}
