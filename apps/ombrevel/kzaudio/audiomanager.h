#pragma once

#include <components/audio/audio.h>

#include <atomic>
#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace KzAudio
{
    /// A cached sound and where its path stands in the manager's used list.
    struct CacheEntry
    {
        Audio::Sound sound;
        std::list<std::string>::iterator usedListPosition;
    };

    /// The game's sound effects and music. Opens the mixer for its lifetime and
    /// owns every loaded sound, in a cache of at most `cacheSize` that drops
    /// the least recently played silent sound to make room, and the one
    /// current music track. Everything runs on the thread that owns the audio
    /// device (the main thread) except isPlayingSound, which any thread may call.
    class AudioManager
    {
    public:
        /// `cacheSize` must exceed `channels`, so that a silent sound can
        /// always be dropped: the channels can hold no more sounds than that.
        AudioManager(int channels, size_t cacheSize);
        ~AudioManager();
        AudioManager(const AudioManager&) = delete;
        AudioManager& operator=(const AudioManager&) = delete;

        /// Plays the file once on a free channel, loading it on first use; a
        /// file that cannot be loaded stays cached and plays nothing. With every
        /// channel busy nothing plays.
        void playSound(const std::string& path);
        /// Stops and frees the current track, then loads `path` and loops it.
        /// The same path again starts it over.
        void playMusic(const std::string& path);
        /// Silences every sound effect, not the music.
        void stopSound();
        /// Whether a sound was asked for since the last stopSound, audible or
        /// not. Any thread.
        bool isPlayingSound() const { return mPlayingSound; }

    private:
        /// Some channel's last sound is `path` and that channel is sounding.
        bool isAudible(const std::string& path) const;
        /// Drops the least recently played sound that is silent.
        void evictOne();

        /// The path last started on each channel; "" for none yet.
        std::vector<std::string> mChannelSounds;
        std::map<std::string, CacheEntry> mCache;
        /// The cached paths, most recently played first.
        std::list<std::string> mUsedList;
        size_t mCacheSize;
        Audio::Music mMusic;
        std::atomic<bool> mPlayingSound = false;
    };
}
