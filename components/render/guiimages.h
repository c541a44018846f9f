#pragma once

// GUI images (guiimage.h) drawn through the GUI library. The look of an image
// (outline, checkerboard) travels in the top byte of its texture id, so a
// change of look starts a new draw command by itself and the drawing backend
// needs nothing else. The interface chooses the look for a stretch of its
// drawing with a ScopedGuiImageEffect; these helpers fold the current one into
// every image they draw. GUI thread only.

#include <components/render/guiimage.h>

#include <imgui.h>

#include <cstdint>

namespace Render
{
    /// While it lives, the images drawn through these helpers get `effect`;
    /// when it goes, the effect current before it comes back. Scopes nest.
    class ScopedGuiImageEffect
    {
    public:
        explicit ScopedGuiImageEffect(ImageEffect effect);
        ~ScopedGuiImageEffect();
        ScopedGuiImageEffect(const ScopedGuiImageEffect&) = delete;
        ScopedGuiImageEffect& operator=(const ScopedGuiImageEffect&) = delete;

    private:
        ImageEffect mPrevious;
    };

    /// ImageEffect::None outside every scope.
    ImageEffect getCurrentGuiImageEffect();

    /// The image's texture id with the current effect in place of its own.
    ImTextureID getGuiTextureId(const GuiImage& image);

    /// A part of an image as texture coordinates; the whole image by default.
    struct GuiUvRect
    {
        ImVec2 min{0, 0};
        ImVec2 max{1, 1};
    };
    /// The part (x, y, width, height) of the image, in its pixels. An image
    /// of no size has no parts: the whole is given.
    GuiUvRect getGuiSubImage(const GuiImage& image, float x, float y, float width, float height);

    /// The image at its own size (the part's size for a part) at the cursor, tinted.
    void guiImage(const GuiImage& image, const ImVec4& tint = ImVec4(1, 1, 1, 1), const GuiUvRect& uv = {});
    /// A button showing the image at its own size, no frame around it. Its
    /// id comes from the texture id: push an id when one image is a button twice.
    bool guiImageButton(const GuiImage& image, const GuiUvRect& uv = {});
    /// The image stretched over (min, max) of the draw list, as a window background.
    void addGuiImage(ImDrawList& drawList, const GuiImage& image, const ImVec2& min, const ImVec2& max,
                     const GuiUvRect& uv = {}, ImU32 tint = IM_COL32_WHITE);
}
