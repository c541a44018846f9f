#pragma once

// Sound effects and music over SDL2_mixer, read whole through the file layer
// (a disk file, else the archive entry of that name) and decoded from memory.
// The mixer and its device are process-wide: init() once before anything
// else, quit() once after every handle is gone, and make every call from the
// one thread that owns the audio device (the game program's main thread).
// When the device cannot be opened everything still works and nothing sounds.

#include <cstddef>
#include <memory>
#include <string>

namespace Audio
{
    /// A loaded sound effect: the mixer's decoded chunk and the file's bytes it
    /// was made from, freed together.
    struct SoundRecord;
    /// A loaded music track: the mixer's music object and the file's bytes,
    /// which the mixer keeps reading while the track plays, freed together.
    struct MusicRecord;

    struct FreeSoundRecord
    {
        void operator()(SoundRecord* sound) const noexcept;
    };
    struct FreeMusicRecord
    {
        void operator()(MusicRecord* music) const noexcept;
    };

    /// Null when the file could not be read or the mixer refused it: such a
    /// handle plays nothing.
    using Sound = std::unique_ptr<SoundRecord, FreeSoundRecord>;
    using Music = std::unique_ptr<MusicRecord, FreeMusicRecord>;

    /// Opens the device at 44100 Hz, signed 16-bit little-endian stereo in
    /// 2048-sample chunks, and gives the mixer `channels` sound channels. A
    /// device that will not open is reported in one line on standard error and
    /// the program goes on without sound.
    void init(size_t channels);
    /// Closes the device. Every handle must be freed first.
    void quit();

    /// A missing file is reported by the file layer; a file the mixer cannot
    /// decode gives a null handle without a word; so does one too large for
    /// the mixer to read from memory (2 GiB and more), which is reported.
    Sound loadSound(const std::string& path);
    Music loadMusic(const std::string& path);

    /// Frees at once (halting the channels that play it); the same as letting
    /// the handle go, for callers whose order of freeing matters.
    void freeSound(Sound sound);
    /// Frees at once, stopping the track if it is the one playing.
    void freeMusic(Music music);

    /// Plays once on the first free channel: that channel, or -1 when none is
    /// free or the handle is null.
    int playSound(const Sound& sound);
    /// Replaces the playing track and loops it until stopped; a null handle
    /// changes nothing.
    void playMusic(const Music& music);
    /// Halts every sound channel; music goes on.
    void stopSound();
    /// Whether `channel` is sounding now (false for a channel that does not exist).
    bool channelPlaying(int channel);
}
