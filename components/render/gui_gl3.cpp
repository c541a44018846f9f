/*
 * Draws GUI frame dumps with GL. createGuiDevice builds the shader program, a vertex array and two
 * buffers once. Each frame, renderGuiDump uploads a dump's vertices and indices into those buffers
 * and issues one indexed draw per command. Each command's texture comes from the sprite cache
 * through its packed image id, and its image effect selects the fragment shader's outline or
 * checkerboard path through uniforms set per draw. The GL calls here go through Render's looked-up
 * pointers, so initGlFuncs must have succeeded and the context must be current; destroyGuiDevice
 * undoes createGuiDevice.
 */
#include <components/render/gui_gl3.h>

#include <components/misc/assert.h>
#include <components/render/glfunctions.h>
#include <components/render/guiimage.h>
#include <components/render/render.h>
#include <components/render/spritecachebase.h>
#include <components/render/spritegroup.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace Render
{
    namespace
    {
        // GLSL 1.50 is what a 3.2 core context must accept; Mesa's wider
        // acceptance would hide a source another driver refuses.
        const char* const vertexShaderSource = R"(#version 150 core
uniform mat4 ProjMtx;
in vec2 Position;
in vec2 TexCoord;
in vec4 Color;
out vec2 Frag_UV;
out vec4 Frag_Color;
void main()
{
    Frag_UV = TexCoord;
    Frag_Color = Color;
    gl_Position = ProjMtx * vec4(Position.xy, 0.0, 1.0);
}
)";

        // Outline: a transparent texel next to an opaque one that is not pure
        // black takes the highlight colour. Checkerboard: every other texel of
        // the image transparent.
        const char* const fragmentShaderSource = R"(#version 150 core
uniform sampler2D Texture;
uniform float h_color_r;
uniform float h_color_g;
uniform float h_color_b;
uniform float h_color_a;
uniform int checkerboarded;
uniform float imgW;
uniform float imgH;
in vec2 Frag_UV;
in vec4 Frag_Color;
out vec4 Out_Color;
void main()
{
    vec4 c = Frag_Color * texture(Texture, Frag_UV);
    if (c.a == 0.0 && h_color_a > 0.0)
    {
        for (int i = -1; i <= 1; i++)
        {
            for (int j = -1; j <= 1; j++)
            {
                vec4 n = texture(Texture, Frag_UV + vec2(float(i) / imgW, float(j) / imgH));
                if (n.a > 0.0 && (n.r > 0.0 || n.g > 0.0 || n.b > 0.0))
                    c = vec4(h_color_r, h_color_g, h_color_b, h_color_a);
            }
        }
    }
    if (checkerboarded != 0)
    {
        int vx = int(floor(Frag_UV.x * imgW));
        int vy = int(floor(Frag_UV.y * imgH));
        if ((vx + vy) % 2 == 1)
            c.a = 0.0;
    }
    Out_Color = c;
}
)";

        /// The highlight's outline colour.
        constexpr float highlightR = 185.0f / 255.0f;
        constexpr float highlightG = 170.0f / 255.0f;
        constexpr float highlightB = 119.0f / 255.0f;

        // Compiles one stage of the built-in program. The log, at most 1023 characters plus its
        // terminator, is printed and flushed before the assertion, so it is already on standard
        // output when release_assert acts on the failure.
        GLuint compileGuiShader(GLenum kind, const char* source)
        {
            GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            GLint status = GL_FALSE;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
            if (status != GL_TRUE)
            {
                char log[1024] = {};
                glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
                std::printf("SHADER ERROR: << %s\n", log);
                std::fflush(stdout);
            }
            release_assert(status == GL_TRUE);
            return shader;
        }

        /// One draw per command of the dump, whose vertices and indices are in
        /// the device's buffers, with the program and vertex array bound.
        void drawCommands(SpriteCacheBase& cache, const GuiFrameDump& dump, const GuiGlDevice& device,
                          int32_t windowHeight)
        {
            // Every command draws from the dump's single vertex and index upload, located by the
            // command's own offsets.
            for (const GuiDrawCommand& command : dump.getCommands())
            {
                const GuiImageId image = unpackGuiImageId(command.textureId);
                SpriteGroup* group = cache.get(image.spriteCacheIndex);
                // A stale or out-of-range image id drops only that command; the remaining commands
                // still draw.
                if (group == nullptr || image.frame >= group->size())
                    continue;
                const std::optional<ScissorBox> scissor = guiScissor(command, windowHeight);
                if (!scissor)
                    continue;

                int32_t imageWidth = 0;
                int32_t imageHeight = 0;
                // Leaves the texture bound.
                spriteSize((*group)[image.frame], imageWidth, imageHeight);
                const auto effect = ImageEffect(image.effect);
                // Only the highlight alpha is set per command: 1 turns the outline search on and 0
                // skips it, while the outline's RGB is set once for the whole dump.
                glUniform1f(device.uniformHighlightA, effect == ImageEffect::Highlight ? 1.0f : 0.0f);
                glUniform1i(device.uniformCheckerboarded, effect == ImageEffect::Checkerboard ? 1 : 0);
                // The image size lets the shader step one texel in UV (1/imgW, 1/imgH) and count
                // texels for the checkerboard; for example, a 64-pixel-wide image gives horizontal
                // steps of 1/64.
                glUniform1f(device.uniformImgW, float(imageWidth));
                glUniform1f(device.uniformImgH, float(imageHeight));
                glScissor(scissor->x, scissor->y, scissor->width, scissor->height);
                // indexOffset counts 16-bit indices, so it is scaled to a byte offset into the
                // bound element buffer; offset 300, for example, becomes byte 600. vertexOffset is
                // added to every index, so each command's indices can start at 0 within its own
                // vertices.
                glDrawElementsBaseVertex(GL_TRIANGLES, GLsizei(command.elementCount), GL_UNSIGNED_SHORT,
                                         reinterpret_cast<const void*>(size_t(command.indexOffset) * sizeof(uint16_t)),
                                         GLint(command.vertexOffset));
            }
        }
    }

    void createGuiDevice(GuiGlDevice& device)
    {
        // Starts from zero names and -1 locations, so nothing from an earlier device survives.
        device = GuiGlDevice{};
        device.program = glCreateProgram();
        device.vertexShader = compileGuiShader(GL_VERTEX_SHADER, vertexShaderSource);
        device.fragmentShader = compileGuiShader(GL_FRAGMENT_SHADER, fragmentShaderSource);
        glAttachShader(device.program, device.vertexShader);
        glAttachShader(device.program, device.fragmentShader);
        glLinkProgram(device.program);
        GLint status = GL_FALSE;
        glGetProgramiv(device.program, GL_LINK_STATUS, &status);
        // A link failure prints no log, only the assertion.
        release_assert(status == GL_TRUE);

        device.uniformHighlightR = glGetUniformLocation(device.program, "h_color_r");
        device.uniformHighlightG = glGetUniformLocation(device.program, "h_color_g");
        device.uniformHighlightB = glGetUniformLocation(device.program, "h_color_b");
        device.uniformHighlightA = glGetUniformLocation(device.program, "h_color_a");
        device.uniformCheckerboarded = glGetUniformLocation(device.program, "checkerboarded");
        device.uniformImgW = glGetUniformLocation(device.program, "imgW");
        device.uniformImgH = glGetUniformLocation(device.program, "imgH");
        device.uniformTexture = glGetUniformLocation(device.program, "Texture");
        device.uniformProjMtx = glGetUniformLocation(device.program, "ProjMtx");
        device.attribPosition = glGetAttribLocation(device.program, "Position");
        device.attribTexCoord = glGetAttribLocation(device.program, "TexCoord");
        device.attribColor = glGetAttribLocation(device.program, "Color");

        glGenBuffers(1, &device.vertexBuffer);
        glGenBuffers(1, &device.elementBuffer);
        glGenVertexArrays(1, &device.vertexArray);
        // The vertex array is bound first so that the element buffer binding and the attribute
        // layout below are recorded in it; renderGuiDump then only needs to bind it.
        glBindVertexArray(device.vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, device.vertexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, device.elementBuffer);
        const auto position = GLuint(device.attribPosition);
        const auto texCoord = GLuint(device.attribTexCoord);
        const auto color = GLuint(device.attribColor);
        glEnableVertexAttribArray(position);
        glEnableVertexAttribArray(texCoord);
        glEnableVertexAttribArray(color);
        // All three attributes interleave in one GuiVertex. Colour is four normalised bytes, so a
        // byte of 255 reaches the shader as 1.0.
        constexpr GLsizei stride = sizeof(GuiVertex);
        glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(GuiVertex, x)));
        glVertexAttribPointer(texCoord, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(GuiVertex, u)));
        glVertexAttribPointer(color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(offsetof(GuiVertex, colour)));

        glBindTexture(GL_TEXTURE_2D, 0);
        // The vertex array first: the element buffer binding is its state.
        glBindVertexArray(0);
        // The attribute pointers already hold the vertex buffer, so unbinding GL_ARRAY_BUFFER does
        // not detach it from the vertex array.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    void destroyGuiDevice(GuiGlDevice& device)
    {
        // A device that was never created, or was already destroyed, has program 0, so a second
        // call returns here.
        if (device.program == 0)
            return;
        glDetachShader(device.program, device.vertexShader);
        glDetachShader(device.program, device.fragmentShader);
        glDeleteShader(device.vertexShader);
        glDeleteShader(device.fragmentShader);
        glDeleteProgram(device.program);
        glDeleteBuffers(1, &device.vertexBuffer);
        glDeleteBuffers(1, &device.elementBuffer);
        glDeleteVertexArrays(1, &device.vertexArray);
        device = GuiGlDevice{};
    }

    void destroyGuiGraphicsContext(GuiGraphicsContext& context)
    {
        destroyGuiDevice(context.dev);
    }

    // For 800 x 600: x 0 maps to -1 and x 800 to 2*800/800 - 1 = 1; y 0 maps to 1 and y 600 to
    // -2*600/600 + 1 = -1, so GUI y grows downward.
    std::array<float, 16> guiProjection(int32_t width, int32_t height)
    {
        // Column by column: x scaled, y scaled and flipped, z negated, then
        // the top-left corner moved to (-1, 1).
        std::array<float, 16> matrix{};
        matrix[0] = 2.0f / float(width);
        matrix[5] = -2.0f / float(height);
        matrix[10] = -1.0f;
        matrix[12] = -1.0f;
        matrix[13] = 1.0f;
        matrix[15] = 1.0f;
        return matrix;
    }

    std::optional<ScissorBox> guiScissor(const GuiDrawCommand& command, int32_t windowHeight)
    {
        // Clip rectangles are in GUI pixels with y down, while GL's scissor wants its bottom edge
        // with y up. For a clip from (10, 20) to (110, 70) in a 600-high window: width 100, height
        // 50, y = 600 - 70 = 530, giving {10, 530, 100, 50}.
        const float clipW = command.clipX2 - command.clipX1;
        const float clipH = command.clipY2 - command.clipY1;
        ScissorBox box{int32_t(command.clipX1), int32_t(float(windowHeight) - float(int32_t(command.clipY1 + clipH))),
                       int32_t(clipW), int32_t(clipH)};
        // A width or height of zero or less means nothing of the command is visible.
        if (box.width <= 0 || box.height <= 0)
            return std::nullopt;
        return box;
    }

    void renderGuiDump(SpriteCacheBase& cache, const GuiFrameDump& dump, SDL_Window* window)
    {
        // Without a device no GL call is made, not even glViewport.
        const GuiGlDevice* device = dump.getDevice();
        if (device == nullptr)
            return;

        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window, &width, &height);
        if (width <= 0 || height <= 0)
            return;
        // Set whether or not anything is drawn: the window's size reaches GL
        // only here, and what is drawn after the GUI relies on it.
        glViewport(0, 0, width, height);
        // A device whose program is 0 was never created.
        if (device->program == 0 || dump.empty())
            return;
        const std::array<float, 16> projection = guiProjection(width, height);

        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_SCISSOR_TEST);
        glActiveTexture(GL_TEXTURE0);

        glUseProgram(device->program);
        // Texture unit 0, matching glActiveTexture(GL_TEXTURE0) above, which is the unit each
        // command's texture is bound to.
        glUniform1i(device->uniformTexture, 0);
        glUniformMatrix4fv(device->uniformProjMtx, 1, GL_FALSE, projection.data());
        glUniform1f(device->uniformHighlightR, highlightR);
        glUniform1f(device->uniformHighlightG, highlightG);
        glUniform1f(device->uniformHighlightB, highlightB);
        glBindVertexArray(device->vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, device->vertexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, device->elementBuffer);

        const std::vector<GuiVertex>& vertices = dump.getVertices();
        const std::vector<uint16_t>& indices = dump.getIndices();
        const auto vertexBytes = GLsizeiptr(vertices.size() * sizeof(GuiVertex));
        const auto indexBytes = GLsizeiptr(indices.size() * sizeof(uint16_t));
        // Passing no data gives each buffer fresh storage of exactly this frame's size before it
        // is mapped, replacing the previous frame's contents.
        glBufferData(GL_ARRAY_BUFFER, vertexBytes, nullptr, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, nullptr, GL_STREAM_DRAW);
        void* mappedVertices = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
        void* mappedIndices = glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY);
        // Mapping fails only when GL has no memory left: that frame's GUI is lost.
        const bool mapped = mappedVertices != nullptr && mappedIndices != nullptr;
        if (mapped)
        {
            std::memcpy(mappedVertices, vertices.data(), size_t(vertexBytes));
            std::memcpy(mappedIndices, indices.data(), size_t(indexBytes));
        }
        // Each buffer that did map is unmapped even when the other failed, so neither is left
        // mapped into the next frame.
        if (mappedVertices != nullptr)
            glUnmapBuffer(GL_ARRAY_BUFFER);
        if (mappedIndices != nullptr)
            glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);

        // Drawing waits until after both unmaps, since GL cannot draw from a buffer while it is
        // mapped.
        if (mapped)
            drawCommands(cache, dump, *device, height);

        // The program and buffer bindings return to none, so later drawing does not run with the
        // GUI program or its buffers.
        glUseProgram(0);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
    }

    void drawGui(const GuiFrameDump& dump, SpriteCacheBase& cache)
    {
        renderGuiDump(cache, dump, screen.get());
        glEnable(GL_BLEND);
    }
}
