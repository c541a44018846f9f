/*
 * Draws GUI images through the GUI library, with the effect of the innermost live
 * ScopedGuiImageEffect packed into each texture id. Each scope saves the effect it replaces and
 * puts it back when destroyed, so nested scopes unwind like a stack through their own members.
 */
#include <components/render/guiimages.h>

namespace Render
{
    namespace
    {
        /// The GUI is built on one thread, which alone reads and writes this.
        ImageEffect currentEffect = ImageEffect::None;

        // The image's pixel size scaled by the part's UV span: a 64 x 32 image with u from 0 to
        // 0.5 gives 32 x 32.
        ImVec2 sizeOf(const GuiImage& image, const GuiUvRect& uv)
        {
            return ImVec2(float(image.width) * (uv.max.x - uv.min.x), float(image.height) * (uv.max.y - uv.min.y));
        }
    }

    ScopedGuiImageEffect::ScopedGuiImageEffect(ImageEffect effect) : mPrevious(currentEffect)
    {
        currentEffect = effect;
    }

    ScopedGuiImageEffect::~ScopedGuiImageEffect()
    {
        currentEffect = mPrevious;
    }

    ImageEffect getCurrentGuiImageEffect()
    {
        return currentEffect;
    }

    ImTextureID getGuiTextureId(const GuiImage& image)
    {
        // Unpacking and packing again replaces only the top byte; the sprite index and the 24
        // frame bits are kept.
        const GuiImageId id = unpackGuiImageId(image.textureId);
        const uint64_t packed = packGuiImageId(id.spriteCacheIndex, id.frame, currentEffect);
        return reinterpret_cast<ImTextureID>(uintptr_t(packed));
    }

    GuiUvRect getGuiSubImage(const GuiImage& image, float x, float y, float width, float height)
    {
        // Guards the divisions below against zero and negative sizes.
        if (image.width <= 0 || image.height <= 0)
            return GuiUvRect{};
        const float w = float(image.width);
        const float h = float(image.height);
        // Pixels to UV: on a 64 x 32 image, the part (16, 8, 32, 16) gives (0.25, 0.25) to (0.75,
        // 0.75).
        return GuiUvRect{ImVec2(x / w, y / h), ImVec2((x + width) / w, (y + height) / h)};
    }

    void guiImage(const GuiImage& image, const ImVec4& tint, const GuiUvRect& uv)
    {
        ImGui::Image(getGuiTextureId(image), sizeOf(image, uv), uv.min, uv.max, tint);
    }

    bool guiImageButton(const GuiImage& image, const GuiUvRect& uv)
    {
        return ImGui::ImageButton(getGuiTextureId(image), sizeOf(image, uv), uv.min, uv.max, 0);
    }

    void addGuiImage(ImDrawList& drawList, const GuiImage& image, const ImVec2& min, const ImVec2& max,
                     const GuiUvRect& uv, ImU32 tint)
    {
        drawList.AddImage(getGuiTextureId(image), min, max, uv.min, uv.max, tint);
    }
}
