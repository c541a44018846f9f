/*
 * Runs the tools' window: the host gets a GUI context and window from Render, routes every input
 * callback into a GuiInputBridge, and keeps a registry of GuiSprite objects by id that the GUI
 * drawing resolves through get. Each update ends the frame the tool built and copies its draw
 * data. It then feeds the input polled since into the bridge and begins the next GUI frame, and
 * only then draws the copy, so the tool can build its next frame as soon as update returns. Sprite
 * and host reach each other: a sprite erases its id from the host when it goes, and a host that
 * goes first detaches every sprite still registered.
 */
#include <components/guimisc/standaloneguihandler.h>

#include <imgui.h>

#include <algorithm>
#include <utility>

namespace GuiMisc
{
    namespace
    {
        /// The GUI library refuses a frame of no time; the steady clock may
        /// show none between two fast frames.
        constexpr float shortestFrame = 1e-6f;
        // There is no earlier frame to measure the first one against, so the first GUI frame is
        // given one sixtieth of a second.
        constexpr float firstFrame = 1.0f / 60.0f;
    }

    GuiSprite::GuiSprite(std::unique_ptr<Render::SpriteGroup> spriteGroup, uint32_t id, StandaloneGuiHandler* handler)
        : mSpriteGroup(std::move(spriteGroup)), mHandler(handler), mId(id)
    {
        for (size_t frame = 0; frame < mSpriteGroup->size(); frame++)
            mFrameHandles.emplace_back(mId, uint32_t(frame));
    }

    GuiSprite::~GuiSprite()
    {
        // A detached sprite has already lost its textures and its id, so there is nothing left to
        // release.
        if (mHandler == nullptr)
            return;
        mSpriteGroup->destroy();
        mHandler->forget(mId);
    }

    void GuiSprite::detach()
    {
        mSpriteGroup->destroy();
        // An empty group in place of the destroyed one keeps getSpriteGroup usable for an owner
        // that still holds the sprite.
        mSpriteGroup = std::make_unique<Render::SpriteGroup>();
        // With no host, the destructor returns early instead of destroying the group again and
        // calling forget on a host that is gone.
        mHandler = nullptr;
    }

    Render::GuiImage GuiSprite::getGuiImage(size_t frame) const
    {
        int32_t width = 0;
        int32_t height = 0;
        Render::spriteSize((*mSpriteGroup)[frame], width, height);
        // The packed value carries both the sprite id and the frame; the sprite id is the one get
        // resolves to this group.
        return Render::GuiImage{Render::packGuiImageId(mId, uint32_t(frame)), width, height};
    }

    std::unique_ptr<StandaloneGuiHandler> StandaloneGuiHandler::create(const std::string& title,
                                                                       const Render::RenderSettings& settings)
    {
        Render::GuiContextPtr guiContext = Render::createGuiContext();
        Render::GuiGraphicsContext graphicsContext;
        if (!Render::init(title, settings, graphicsContext, guiContext.get()))
        {
            // A failed init may have opened part of the window system; quit closes it, and
            // guiContext is released on return.
            Render::quit();
            return nullptr;
        }
        // Key can only be made inside the class, so create is the only way to reach the public
        // constructor.
        return std::make_unique<StandaloneGuiHandler>(Key(), std::move(guiContext), graphicsContext);
    }

    StandaloneGuiHandler::StandaloneGuiHandler(Key, Render::GuiContextPtr guiContext,
                                               const Render::GuiGraphicsContext& graphicsContext)
        : mGuiContext(std::move(guiContext)), mGraphicsContext(graphicsContext)
    {
        // The bridge must exist before the input manager, since every callback below holds a
        // reference to it.
        mBridge = std::make_unique<GuiInputBridge>(mGuiContext.get());
        GuiInputBridge& bridge = *mBridge;
        bool& seen = mInputSeen;
        // Each callback marks that input arrived, which update passes to the redraw schedule; the
        // key callbacks also take the modifiers of the event being dispatched from mInput.
        mInput = std::make_unique<Input::InputManager>(
            [this, &bridge, &seen](Input::Key key)
            {
                seen = true;
                bridge.handleGuiKeyboardEvent(true, key, mInput->eventModifiers());
            },
            [this, &bridge, &seen](Input::Key key)
            {
                seen = true;
                bridge.handleGuiKeyboardEvent(false, key, mInput->eventModifiers());
            },
            [&bridge, &seen](unsigned x, unsigned y, Input::Key button, bool isDoubleClick)
            {
                seen = true;
                bridge.handleGuiMouseEvent(int32_t(x), int32_t(y), button, true, isDoubleClick);
            },
            [&bridge, &seen](unsigned x, unsigned y, Input::Key button)
            {
                seen = true;
                bridge.handleGuiMouseEvent(int32_t(x), int32_t(y), button, false, false);
            },
            [&bridge, &seen](unsigned x, unsigned y, unsigned xrel, unsigned yrel)
            {
                seen = true;
                bridge.handleGuiMouseMoveEvent(int32_t(x), int32_t(y), int32_t(xrel), int32_t(yrel));
            },
            [&bridge, &seen](int x, int y)
            {
                seen = true;
                bridge.handleGuiMouseWheelEvent(x, y);
            },
            [&bridge, &seen](const std::string& text)
            {
                seen = true;
                bridge.handleGuiTextInputEvent(text);
            });
        mInput->setWindowResizedCallback(
            [&seen](int32_t width, int32_t height)
            {
                seen = true;
                // A negative size would wrap to a huge size_t, so it is clamped first: -5 becomes
                // 0.
                Render::resize(size_t(std::max(width, 0)), size_t(std::max(height, 0)));
            });
        mInput->setDisplayChangedCallback([this] { mPacer.displayChanged(); });

        // With no font added the library bakes its default font.
        ImGuiIO& io = ImGui::GetIO();
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        // As the first sprite registered, the font atlas takes id 1.
        mFontAtlas = getSprite(Render::loadSprite(pixels, size_t(width), size_t(height)));
        // The library draws its text with this texture id; packing (atlas id, frame 0) lets the
        // drawing find the atlas through get like any other sprite.
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(uintptr_t(Render::packGuiImageId(mFontAtlas->getId(), 0))));
        // The pixels now live in the sprite's texture, so the library's own copy is freed.
        io.Fonts->ClearTexData();

        mFrameDump.init(mGraphicsContext.dev);
        mLastFrame = std::chrono::steady_clock::now();
        mBridge->beginFrame();
        // Beginning a GUI frame here lets the tool build its first windows right after create,
        // before any update.
        mBridge->endFrame(firstFrame, Render::WIDTH, Render::HEIGHT);
    }

    StandaloneGuiHandler::~StandaloneGuiHandler()
    {
        // Sprites their owners keep past the host lose their textures now,
        // while the GL context exists.
        while (!mSprites.empty())
        {
            // Each sprite is erased before it is detached, and detach clears its host, so its own
            // destructor later neither erases again nor destroys twice.
            GuiSprite* sprite = mSprites.begin()->second;
            mSprites.erase(mSprites.begin());
            sprite->detach();
        }
        // The atlas is registered too, so the loop above already detached it; this only frees the
        // object.
        mFontAtlas.reset();
        // The GUI's GL objects go before quit closes the window and its GL context.
        Render::destroyGuiGraphicsContext(mGraphicsContext);
        mGuiContext.reset();
        Render::quit();
    }

    bool StandaloneGuiHandler::update()
    {
        // The draw data lasts only until the next GUI frame begins, so it is copied into the dump
        // before endFrame below.
        ImGui::Render();
        mFrameDump.fill(ImGui::GetDrawData());

        mBridge->beginFrame();
        // Polled events reach the bridge through the constructor's callbacks, between beginFrame
        // and endFrame as the bridge requires.
        mInput->poll();
        const bool quit = mInput->processInput();
        const auto now = std::chrono::steady_clock::now();
        const float elapsed = std::chrono::duration<float>(now - mLastFrame).count();
        mLastFrame = now;
        // Two updates within one tick of the steady clock measure 0 s, which is raised to 1e-6 s.
        mBridge->endFrame(std::max(elapsed, shortestFrame), Render::WIDTH, Render::HEIGHT);

        Render::clear(0, 0, 255);
        // Passes this host as the sprite cache, so each image's sprite id is resolved through get.
        Render::drawGui(mFrameDump, *this);
        Render::draw();

        // Input the bridge holds back for the next frames counts as input
        // until they have shown it.
        const bool input = std::exchange(mInputSeen, false) || mBridge->hasWaitingEvents();
        // Both flags are cleared here, so keepDrawing has to be called for every frame that
        // animates; the held button is read from the GUI frame just begun.
        mSchedule.frameDrawn(input, std::exchange(mAnimating, false), ImGui::IsAnyMouseDown());
        // With waiting turned off every frame is paced, even when the GUI has settled.
        if (mWaitsForInput && mSchedule.waitForInput())
        {
            // Whatever wakes the wait (input, or a window event such as an
            // exposure) is drawn by the next update at least.
            mInput->waitForEvent(RedrawSchedule::longestWait);
        }
        else
        {
            mPacer.wait();
        }
        return quit;
    }

    std::unique_ptr<GuiSprite> StandaloneGuiHandler::getSprite(std::unique_ptr<Render::SpriteGroup> spriteGroup)
    {
        // Ids count up from 1, so a new sprite does not take the id of one dropped earlier.
        const uint32_t id = mNextId++;
        auto sprite = std::make_unique<GuiSprite>(std::move(spriteGroup), id, this);
        // The host keeps only a plain pointer; the sprite erases it again in its destructor.
        mSprites[id] = sprite.get();
        return sprite;
    }

    Render::SpriteGroup* StandaloneGuiHandler::get(uint32_t id)
    {
        auto found = mSprites.find(id);
        return found == mSprites.end() ? nullptr : &found->second->getSpriteGroup();
    }

    // Sprites stay until their owners drop them, so there is nothing to pin.
    void StandaloneGuiHandler::setImmortal(uint32_t, bool) {}
}
