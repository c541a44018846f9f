#include <components/audio/audio.h>

#include <components/io/kzfileobject.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>
#include <vector>

namespace Audio
{
    namespace
    {
        struct FreeChunk
        {
            void operator()(Mix_Chunk* chunk) const noexcept { Mix_FreeChunk(chunk); }
        };
        struct FreeMixMusic
        {
            void operator()(Mix_Music* music) const noexcept { Mix_FreeMusic(music); }
        };

        /// The whole file, or nothing when it cannot be opened (the file layer
        /// has said why) or is too large for a memory source, whose size is an int.
        std::vector<std::byte> readWholeFile(const std::string& path)
        {
            KzIO::KzFileObject file(path);
            if (!file.isValid())
                return {};
            size_t size = file.Kzsize();
            if (size > static_cast<size_t>(INT_MAX))
            {
                std::fprintf(stderr, "Cannot play %s: %zu bytes is too large\n", path.c_str(), size);
                return {};
            }
            std::vector<std::byte> bytes(size);
            // The file layer may deliver fewer bytes than it announced.
            bytes.resize(file.Kzfread(bytes.data(), 1, bytes.size()));
            return bytes;
        }

        /// Whether the device is open. The mixer's channel calls may only be
        /// made then: SDL_mixer keeps its channel count when it closes but
        /// frees the channel table, so after a close and an open that failed
        /// they would read a table that is gone.
        bool deviceOpen = false;

        /// A read-only source over `bytes`, which must outlive it; null for no bytes.
        SDL_RWops* sourceOver(const std::vector<std::byte>& bytes)
        {
            if (bytes.empty())
                return nullptr;
            return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        }
    }

    struct SoundRecord
    {
        // Declared before the chunk so that they outlive it.
        std::vector<std::byte> bytes;
        std::unique_ptr<Mix_Chunk, FreeChunk> chunk;
    };

    struct MusicRecord
    {
        // Declared before the music so that they outlive it: the mixer streams
        // from them for as long as the music exists.
        std::vector<std::byte> bytes;
        std::unique_ptr<Mix_Music, FreeMixMusic> music;
    };

    void FreeSoundRecord::operator()(SoundRecord* sound) const noexcept
    {
        std::default_delete<SoundRecord>()(sound);
    }

    void FreeMusicRecord::operator()(MusicRecord* music) const noexcept
    {
        std::default_delete<MusicRecord>()(music);
    }

    void init(size_t channels)
    {
        Mix_Init(0);
        deviceOpen = Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 2048) == 0;
        if (!deviceOpen)
        {
            std::fprintf(stderr, "SDL_mixer could not initialize! SDL_mixer Error: %s\n", SDL_GetError());
            return;
        }
        Mix_AllocateChannels(static_cast<int>(std::min(channels, static_cast<size_t>(INT_MAX))));
    }

    void quit()
    {
        if (deviceOpen)
            Mix_CloseAudio();
        deviceOpen = false;
        Mix_Quit();
    }

    Sound loadSound(const std::string& path)
    {
        auto record = std::make_unique<SoundRecord>();
        record->bytes = readWholeFile(path);
        SDL_RWops* source = sourceOver(record->bytes);
        if (!source)
            return nullptr;
        // Frees the source whether or not it succeeds.
        record->chunk.reset(Mix_LoadWAV_RW(source, 1));
        if (!record->chunk)
            return nullptr;
        return Sound(record.release());
    }

    Music loadMusic(const std::string& path)
    {
        auto record = std::make_unique<MusicRecord>();
        record->bytes = readWholeFile(path);
        SDL_RWops* source = sourceOver(record->bytes);
        if (!source)
            return nullptr;
        // The music takes the source and frees it with itself, or at once on failure.
        record->music.reset(Mix_LoadMUS_RW(source, 1));
        if (!record->music)
            return nullptr;
        return Music(record.release());
    }

    void freeSound(Sound sound)
    {
        sound.reset();
    }

    void freeMusic(Music music)
    {
        music.reset();
    }

    int playSound(const Sound& sound)
    {
        if (!sound || !deviceOpen)
            return -1;
        return Mix_PlayChannelTimed(-1, sound->chunk.get(), 0, -1);
    }

    void playMusic(const Music& music)
    {
        if (music && deviceOpen)
            Mix_PlayMusic(music->music.get(), -1);
    }

    void stopSound()
    {
        if (deviceOpen)
            Mix_HaltChannel(-1);
    }

    bool channelPlaying(int channel)
    {
        // Mix_Playing(-1) counts every channel: not a channel of its own.
        return deviceOpen && channel >= 0 && Mix_Playing(channel) != 0;
    }
}
