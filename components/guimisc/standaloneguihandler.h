#pragma once

// The one-window, one-thread GUI host of the tools (the sprite viewer and
// the launcher): the window with its GL context, the GUI context with its
// default font, the input wired to the GUI, and the sprites the tools show.
// A tool builds its windows into the GUI context, then calls update, which
// draws that frame and begins the next one.

#include <components/guimisc/guiinputbridge.h>
#include <components/guimisc/redrawschedule.h>
#include <components/input/inputmanager.h>
#include <components/render/framepacer.h>
#include <components/render/gui_gl3.h>
#include <components/render/guicontext.h>
#include <components/render/guiframedump.h>
#include <components/render/guiimage.h>
#include <components/render/render.h>
#include <components/render/spritecachebase.h>
#include <components/render/spritegroup.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace GuiMisc
{
    class StandaloneGuiHandler;

    /// One sprite group a tool shows, registered with the host under an id
    /// that is never reused; frame f is drawn as the packed image (id, f).
    /// Owns the group and its textures, and releases the textures when it goes:
    /// its owner drops it only after the frame that drew it was drawn (after
    /// update), and before the host. The host's thread only.
    class GuiSprite
    {
    public:
        /// Prefer StandaloneGuiHandler::getSprite, which registers it.
        GuiSprite(std::unique_ptr<Render::SpriteGroup> spriteGroup, uint32_t id, StandaloneGuiHandler* handler);
        /// Deletes the group's textures and takes its id out of the host.
        ~GuiSprite();
        GuiSprite(const GuiSprite&) = delete;
        GuiSprite& operator=(const GuiSprite&) = delete;

        uint32_t getId() const { return mId; }
        Render::SpriteGroup& getSpriteGroup() const { return *mSpriteGroup; }
        /// One (id, frame index) pair per frame, in frame order.
        const std::vector<std::pair<uint32_t, uint32_t>>& getFrameHandles() const { return mFrameHandles; }

        /// The GUI image of a frame below getSpriteGroup().size(), with the
        /// size of its texture (read from GL).
        Render::GuiImage getGuiImage(size_t frame) const;

    private:
        friend class StandaloneGuiHandler;
        /// Called by a host that goes first: the textures are deleted while
        /// the GL context still exists, and the sprite forgets the host.
        void detach();

        std::unique_ptr<Render::SpriteGroup> mSpriteGroup;
        StandaloneGuiHandler* mHandler;
        uint32_t mId;
        std::vector<std::pair<uint32_t, uint32_t>> mFrameHandles;
    };

    /// The host. One per process (the window and the input manager are the
    /// process's own), made first and destroyed last by the tool, which runs
    /// everything on the thread that made it. It is the tools' sprite cache:
    /// the GUI drawing turns an image's sprite id into the group of the
    /// GuiSprite registered under it. The font atlas is sprite 1.
    class StandaloneGuiHandler final : public Render::SpriteCacheBase
    {
        /// Lets create() alone use the constructor.
        struct Key
        {
            explicit Key() = default;
        };

    public:
        /// Opens the window with that title and size and begins the first GUI
        /// frame. Null, with the reason on standard output, when there is no
        /// window or no GL context; nothing is left open then.
        static std::unique_ptr<StandaloneGuiHandler> create(const std::string& title,
                                                            const Render::RenderSettings& settings);
        /// Releases the textures of the sprites still registered, the GUI's GL
        /// objects and the GUI context, and closes the window.
        ~StandaloneGuiHandler();
        StandaloneGuiHandler(const StandaloneGuiHandler&) = delete;
        StandaloneGuiHandler& operator=(const StandaloneGuiHandler&) = delete;

        /// For create(): takes over the open window's GUI context and device.
        StandaloneGuiHandler(Key, Render::GuiContextPtr guiContext, const Render::GuiGraphicsContext& graphicsContext);

        /// Ends the frame the tool built and keeps a copy of it, delivers the
        /// input that arrived since the last call to the GUI, begins the next
        /// frame, and draws the kept one over a blue window. Then it waits:
        /// for the display's next refresh (FramePacer) while the GUI settles
        /// after input, the tool animates or a mouse button is down (a held
        /// button repeats), otherwise for input, up to
        /// RedrawSchedule::longestWait. True when the window was asked to close.
        bool update();

        /// The frame being built changes by itself (an animation): the next
        /// update paces to the display instead of waiting for input. Asked
        /// for each such frame.
        void keepDrawing() { mAnimating = true; }

        /// Whether update waits for input once the GUI has settled (it does
        /// unless told otherwise). Suites that step frames by hand have no
        /// input to wake the wait, and a window system that queues events of
        /// its own while it is waited on shifts by a frame what they count:
        /// they pace every frame instead.
        void setWaitsForInput(bool waits) { mWaitsForInput = waits; }

        /// Registers the group under the next id. The caller owns the sprite.
        std::unique_ptr<GuiSprite> getSprite(std::unique_ptr<Render::SpriteGroup> spriteGroup);

        /// The group of the sprite registered under `id`; null when none is.
        Render::SpriteGroup* get(uint32_t id) override;
        /// Nothing: the tools never evict.
        void setImmortal(uint32_t id, bool immortal) override;

    private:
        friend class GuiSprite;

        void forget(uint32_t id) { mSprites.erase(id); }

        Render::GuiContextPtr mGuiContext;
        Render::GuiGraphicsContext mGraphicsContext;
        std::unique_ptr<GuiInputBridge> mBridge;
        std::unique_ptr<Input::InputManager> mInput;
        Render::GuiFrameDump mFrameDump;
        /// Every live sprite by id, the font atlas's included; not owned.
        std::map<uint32_t, GuiSprite*> mSprites;
        uint32_t mNextId = 1;
        std::unique_ptr<GuiSprite> mFontAtlas;
        std::chrono::steady_clock::time_point mLastFrame;
        /// Made with the handler, after the window: its display's refresh.
        Render::FramePacer mPacer;
        RedrawSchedule mSchedule;
        /// Set by keepDrawing and by the input callbacks; cleared by update.
        bool mAnimating = false;
        bool mWaitsForInput = true;
        bool mInputSeen = false;
    };
}
