#include <apps/ombrevel/kzrender/animationplayer.h>

#include <apps/ombrevel/kzrender/kzspritegroup.h>
#include <apps/ombrevel/kzrender/renderer.h>
#include <apps/ombrevel/kzsavegame/gameloader.h>
#include <apps/ombrevel/kzsavegame/gamesaver.h>
#include <components/misc/assert.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace KzRender
{
    namespace
    {
        // Idle sequences of town NPCs are a few dozen frames; the bound only keeps
        // a forged count from running millions of reads.
        constexpr uint32_t maxSavedFrameSequenceLength = 1 << 16;
        // The frame rule is defined for counts the fixed-point type can hold
        // (below 2^63 / 10^9): at 60 ticks a second, nearly five years of play.
        constexpr int64_t maxTickCount = INT64_MAX / 1000000000;

        // A request string the world saved is an archive path ("monsters/zombie/zombiew.cl2"),
        // optionally followed by "&"-separated options. Anything that could name a
        // file outside the archive and the resources tree is refused.
        bool isArchiveStyleRequest(std::string_view request)
        {
            if (request.empty())
                return false;
            for (char c : request)
            {
                if (static_cast<unsigned char>(c) < 32 || c == 127)
                    return false;
            }

            std::string_view path = request.substr(0, request.find('&'));
            if (path.empty() || path.front() == '/' || path.front() == '\\' || path.find(':') != std::string_view::npos)
                return false;

            size_t start = 0;
            while (start <= path.size())
            {
                size_t end = path.find_first_of("/\\", start);
                if (end == std::string_view::npos)
                    end = path.size();
                if (path.substr(start, end - start) == "..")
                    return false;
                start = end + 1;
            }
            return true;
        }
    }

    KzSpriteGroup* loadSavedSprite(const std::string& request, const char* what)
    {
        if (!isArchiveStyleRequest(request))
            throw Serial::LoadError(what);
        Renderer* renderer = Renderer::get();
        if (!renderer)
            return nullptr;
        for (size_t at = request.find('&'); at != std::string::npos; at = request.find('&', at + 1))
        {
            std::string_view option = std::string_view(request).substr(at + 1);
            option = option.substr(0, std::min(option.find('&'), option.find('=')));
            if (option != "trans" && option != "vanim" && option != "convertToSingleTexture")
            {
                std::fprintf(stderr,
                             "Refusing saved sprite request \"%.60s%s\": option \"%.*s\" is not one the game uses\n",
                             request.c_str(), request.size() > 60 ? "..." : "",
                             int(std::min<size_t>(option.size(), 60)), option.data());
                return getDefaultSprite();
            }
        }
        return renderer->loadImage(request);
    }

    AnimationPlayer::AnimationPlayer(KzSaveGame::GameLoader& loader)
    {
        bool hasGroup = loader.load<bool>();
        if (hasGroup)
        {
            std::string path = loader.load<std::string>();
            // A program without a renderer draws nothing and keeps no groups.
            if (path.empty())
                mCurrentAnim = getDefaultSprite();
            else
                mCurrentAnim = loadSavedSprite(path, "animation sprite path is not a relative archive name");
        }

        mTicksPerFrame = loader.load<int64_t>();
        if (hasGroup ? mTicksPerFrame < 1 : mTicksPerFrame < 0)
            throw Serial::LoadError("animation ticks per frame out of range");

        uint8_t type = loader.load<uint8_t>();
        if (type > static_cast<uint8_t>(AnimationType::FrameSequence))
            throw Serial::LoadError("animation type out of range");
        mPlayingAnimType = static_cast<AnimationType>(type);

        mTicksSinceAnimStarted = loader.load<int64_t>();
        if (mTicksSinceAnimStarted < 0 || mTicksSinceAnimStarted > maxTickCount)
            throw Serial::LoadError("animation tick count out of range");

        uint32_t count = loader.load<uint32_t>();
        if (count > maxSavedFrameSequenceLength)
            throw Serial::LoadError("animation frame sequence too long");
        for (uint32_t i = 0; i < count; i++)
            mFrameSequence.push_back(loader.load<int32_t>());
        if (mPlayingAnimType == AnimationType::FrameSequence && mFrameSequence.empty())
            throw Serial::LoadError("frame sequence animation without frames");
    }

    void AnimationPlayer::save(KzSaveGame::GameSaver& saver) const
    {
        Serial::ScopedCategory cat("AnimationPlayer", saver);

        saver.save(mCurrentAnim != nullptr);
        if (mCurrentAnim)
        {
            // The default sprite (an actor's slot that has no sprite of its own,
            // such as a monster's block) has no request path: it is saved as
            // the empty path, which no real request can be, and comes back as
            // the default sprite with its ticks, so a game saved while one
            // plays goes on alike.
            std::string spritePath;
            if (mCurrentAnim->spriteCacheIndex != 0)
            {
                Renderer* renderer = Renderer::get();
                release_assert(renderer);
                spritePath = renderer->getPathForIndex(mCurrentAnim->spriteCacheIndex);
                release_assert(spritePath.size());
            }
            saver.save(spritePath);
        }
        saver.save(mTicksPerFrame);
        saver.save(static_cast<uint8_t>(mPlayingAnimType));
        saver.save(mTicksSinceAnimStarted);
        saver.save(static_cast<uint32_t>(mFrameSequence.size()));
        for (int32_t frame : mFrameSequence)
            saver.save(frame);
    }

    void AnimationPlayer::playAnimation(KzSpriteGroup* group, int64_t ticksPerFrame, AnimationType type,
                                        int32_t startFrame)
    {
        mCurrentAnim = group;
        mTicksPerFrame = ticksPerFrame;
        mPlayingAnimType = type;
        mTicksSinceAnimStarted = ticksPerFrame * startFrame;
    }

    void AnimationPlayer::playAnimation(KzSpriteGroup* group, int64_t ticksPerFrame, std::vector<int32_t> sequence)
    {
        mCurrentAnim = group;
        mTicksPerFrame = ticksPerFrame;
        mPlayingAnimType = AnimationType::FrameSequence;
        mFrameSequence = std::move(sequence);
    }

    void AnimationPlayer::stopAnimation()
    {
        mCurrentAnim = nullptr;
        mTicksPerFrame = 0;
        mPlayingAnimType = AnimationType::Looped;
        mTicksSinceAnimStarted = 0;
    }

    std::pair<KzSpriteGroup*, int32_t> AnimationPlayer::getCurrentFrame()
    {
        if (!mCurrentAnim)
            return {nullptr, 0};

        // The integer part of the fixed-point quotient of the two counts, which
        // equals the truncating integer quotient for every count the fixed-point
        // type can hold. A speed below one tick per frame holds the first frame
        // (replaceAnimation after stopAnimation leaves a speed of 0).
        int64_t index = mTicksPerFrame >= 1 ? mTicksSinceAnimStarted / mTicksPerFrame : 0;

        if (mPlayingAnimType == AnimationType::FrameSequence)
        {
            if (mFrameSequence.empty())
                return {mCurrentAnim, 0};
            int64_t length = static_cast<int64_t>(mFrameSequence.size());
            int64_t position = ((index % length) + length) % length;
            return {mCurrentAnim, mFrameSequence[static_cast<size_t>(position)]};
        }

        // Compared and wrapped in 64 bits: a game may run past 2^31 ticks, and
        // an index cut to 32 bits would wrap to a negative frame.
        const int32_t animLength = mCurrentAnim->animLength;
        if (index < animLength)
            return {mCurrentAnim, static_cast<int32_t>(index)};

        switch (mPlayingAnimType)
        {
            // A group without frames (the default sprite, or a sprite that could
            // not be read) shows frame 0 rather than wrapping by 0 or freezing at -1.
            case AnimationType::Looped:
                return {mCurrentAnim, animLength > 0 ? static_cast<int32_t>(index % animLength) : 0};
            case AnimationType::Once: stopAnimation(); return {nullptr, 0};
            case AnimationType::FreezeAtEnd: return {mCurrentAnim, animLength > 0 ? animLength - 1 : 0};
            default: return {mCurrentAnim, 0};
        }
    }

    Render::GuiImage AnimationPlayer::getCurrentGuiImage()
    {
        auto [group, frame] = getCurrentFrame();
        return group ? group->getGuiImage(frame) : Render::GuiImage{};
    }

    int32_t AnimationPlayer::getAnimLength() const
    {
        return mCurrentAnim ? mCurrentAnim->animLength : -1;
    }
}
