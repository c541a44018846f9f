#include <components/render/render.h>

#include <components/io/kzfileobject.h>
#include <components/level/filebytes.h>
#include <components/misc/programlocation.h>
#include <components/render/glfunctions.h>
#include <components/render/gui_gl3.h>
#include <components/render/surface.h>

#include <SDL_image.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace Render
{
    std::atomic<int32_t> WIDTH = 1280;
    std::atomic<int32_t> HEIGHT = 960;
    WindowPtr screen;
    GlContextPtr glContext;
    std::string windowTitle;
    uint32_t shader_programme = 0;
    uint32_t vao = 0;
    bool once = false;

    namespace
    {
        /// The sprite program's uniform locations, looked up once when it is
        /// linked: drawSprite runs for every sprite of every frame. -1 marks a
        /// uniform the program does not declare, which is then skipped.
        struct SpriteUniforms
        {
            GLint width = -1;
            GLint height = -1;
            GLint imgW = -1;
            GLint imgH = -1;
            GLint offsetX = -1;
            GLint offsetY = -1;
            GLint colourR = -1;
            GLint colourG = -1;
            GLint colourB = -1;
            GLint colourA = -1;
        };
        SpriteUniforms spriteUniforms;

        void setUniform(GLint location, float value)
        {
            if (location != -1)
                glUniform1f(location, value);
        }

        /// The unit quad as two triangles: position (x, y, 0) and texture
        /// coordinate (x, y) for each corner, the first texture row at the top.
        void buildUnitQuad()
        {
            static const GLfloat positions[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0};
            static const GLfloat texCoords[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
            GLuint buffers[2] = {};
            glGenBuffers(2, buffers);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            glBufferData(GL_ARRAY_BUFFER, sizeof(positions), positions, GL_STATIC_DRAW);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
            glBufferData(GL_ARRAY_BUFFER, sizeof(texCoords), texCoords, GL_STATIC_DRAW);

            glGenVertexArrays(1, &vao);
            glBindVertexArray(vao);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
            glEnableVertexAttribArray(0);
            glEnableVertexAttribArray(1);
        }

        /// A compiled shader from a resource file, or 0 after printing its log
        /// (a missing file gives the empty source, which does not compile).
        GLuint compileShader(GLenum kind, const std::string& path)
        {
            KzIO::KzFileObject file(path);
            std::vector<uint8_t> bytes = Level::readFileBytes(file, file.Kzsize());
            std::string source(bytes.begin(), bytes.end());
            const GLchar* text = source.c_str();
            auto length = GLint(source.size());

            GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &text, &length);
            glCompileShader(shader);
            GLint status = GL_FALSE;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
            if (status == GL_TRUE)
                return shader;

            GLint logLength = 0;
            glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
            std::string log(size_t(std::max(logLength, 1)), '\0');
            glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
            std::printf("%s\n", log.c_str());
            glDeleteShader(shader);
            return 0;
        }

        /// The linked program, or 0 after printing the link log.
        GLuint linkProgram(GLuint vertexShader, GLuint fragmentShader)
        {
            GLuint program = glCreateProgram();
            glAttachShader(program, fragmentShader);
            glAttachShader(program, vertexShader);
            // GLSL 1.50 has no layout locations: the quad's attributes are bound here.
            glBindAttribLocation(program, 0, "position");
            glBindAttribLocation(program, 1, "texCoord");
            glLinkProgram(program);
            glDetachShader(program, fragmentShader);
            glDetachShader(program, vertexShader);

            GLint status = GL_FALSE;
            glGetProgramiv(program, GL_LINK_STATUS, &status);
            if (status == GL_TRUE)
                return program;

            GLint logLength = 0;
            glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
            std::string log(size_t(std::max(logLength, 1)), '\0');
            glGetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
            std::printf("%s\n", log.c_str());
            glDeleteProgram(program);
            return 0;
        }

        /// Builds the sprite program into shader_programme; false when a
        /// shader does not compile or the program does not link.
        bool buildSpriteProgram()
        {
            const std::string resources = Misc::getResourcesPath().str();
            GLuint vertexShader = compileShader(GL_VERTEX_SHADER, resources + "/shaders/basic.vert");
            if (vertexShader == 0)
                return false;
            GLuint fragmentShader = compileShader(GL_FRAGMENT_SHADER, resources + "/shaders/basic.frag");
            if (fragmentShader == 0)
            {
                glDeleteShader(vertexShader);
                return false;
            }
            GLuint program = linkProgram(vertexShader, fragmentShader);
            glDeleteShader(vertexShader);
            glDeleteShader(fragmentShader);
            if (program == 0)
                return false;

            shader_programme = program;
            spriteUniforms = SpriteUniforms{
                .width = glGetUniformLocation(program, "width"),
                .height = glGetUniformLocation(program, "height"),
                .imgW = glGetUniformLocation(program, "imgW"),
                .imgH = glGetUniformLocation(program, "imgH"),
                .offsetX = glGetUniformLocation(program, "offsetX"),
                .offsetY = glGetUniformLocation(program, "offsetY"),
                .colourR = glGetUniformLocation(program, "h_color_r"),
                .colourG = glGetUniformLocation(program, "h_color_g"),
                .colourB = glGetUniformLocation(program, "h_color_b"),
                .colourA = glGetUniformLocation(program, "h_color_a"),
            };
            return true;
        }

        /// Whether the SDL_VIDEODRIVER variable names this driver: SDL reads it
        /// as a comma-separated list, without regard to case.
        bool driverAskedFor(const std::string& driver)
        {
            const char* asked = SDL_getenv("SDL_VIDEODRIVER");
            if (!asked)
                return false;
            std::string list = asked;
            std::transform(list.begin(), list.end(), list.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            size_t start = 0;
            while (start <= list.size())
            {
                size_t end = std::min(list.find(',', start), list.size());
                if (list.substr(start, end - start) == driver)
                    return true;
                start = end + 1;
            }
            return false;
        }

        /// Why no window can be seen, or nothing: SDL's video could not start,
        /// or, finding no display, it fell back to a driver that draws into
        /// memory only, where a program would run on unseen. Tests ask for
        /// those drivers by name, and then get them.
        std::optional<std::string> noDisplay()
        {
            // The x11 driver can fail its first start in a process that has
            // closed a window with cursors before, and start on the next try:
            // one more, as SDL_CreateWindow itself would make.
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
                return std::string(SDL_GetError());
            const char* chosen = SDL_GetCurrentVideoDriver();
            const std::string driver = chosen ? chosen : "";
            if ((driver == "offscreen" || driver == "dummy") && !driverAskedFor(driver))
                return "SDL found none and chose its \"" + driver + "\" driver, which shows nothing";
            return std::nullopt;
        }

        /// Back to the state of a process that never opened a window, so that
        /// a later init starts afresh.
        void forgetGlState()
        {
            clearGlFuncs();
            shader_programme = 0;
            vao = 0;
            once = false;
            spriteUniforms = SpriteUniforms();
        }
    }

    bool init(const std::string& title, const RenderSettings& settings)
    {
        forgetGlState();
        WIDTH = settings.windowWidth;
        HEIGHT = settings.windowHeight;
        windowTitle = title;

        // Sound is optional: a machine without it still plays.
        SDL_Init(SDL_INIT_AUDIO);
        if (std::optional<std::string> reason = noDisplay())
        {
            std::fprintf(stderr, "No display could be opened: %s\n", reason->c_str());
            SDL_SetError("no display could be opened");
            return false;
        }
        // Here, on the main thread: SDL2_image would otherwise set itself up
        // inside the first decode, on whichever thread that runs.
        IMG_Init(IMG_INIT_PNG);

        Uint32 flags = SDL_WINDOW_OPENGL | (settings.fullscreen ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_RESIZABLE);
        screen.reset(SDL_CreateWindow(title.c_str(), 20, 20, WIDTH, HEIGHT, flags));
        if (!screen)
        {
            std::printf("Could not create window: %s\n", SDL_GetError());
            return false;
        }
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(screen.get(), &width, &height);
        WIDTH = width;
        HEIGHT = height;

        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        glContext.reset(SDL_GL_CreateContext(screen.get()));
        if (!glContext)
        {
            std::printf("Could not create GL context: %s\n", SDL_GetError());
            return false;
        }
        // At most one frame per refresh where the driver can wait for one;
        // FramePacer covers the drivers that cannot (or refuse, hence no check).
        SDL_GL_SetSwapInterval(1);
        if (!initGlFuncs())
        {
            clearGlFuncs();
            return false;
        }
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        return true;
    }

    bool init(const std::string& title, const RenderSettings& settings, GuiGraphicsContext& graphics, ImGuiContext* gui)
    {
        if (!init(title, settings))
            return false;
        if (gui != nullptr)
        {
            graphics = GuiGraphicsContext{};
            createGuiDevice(graphics.dev);
            gui->IO.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
            gui->IO.BackendRendererName = "gui_gl3";
        }
        return true;
    }

    void quit()
    {
        glContext.reset();
        screen.reset();
        forgetGlState();
        IMG_Quit();
        SDL_Quit();
    }

    void setWindowSize(const RenderSettings& settings)
    {
        SDL_SetWindowSize(screen.get(), settings.windowWidth, settings.windowHeight);
    }

    const std::string& getWindowTitle()
    {
        return windowTitle;
    }

    void setWindowTitle(const std::string& title)
    {
        SDL_SetWindowTitle(screen.get(), title.c_str());
    }

    void resize(size_t width, size_t height)
    {
        WIDTH = int32_t(width);
        HEIGHT = int32_t(height);
    }

    RenderSettings getWindowSize()
    {
        return RenderSettings{.windowWidth = WIDTH, .windowHeight = HEIGHT, .fullscreen = false};
    }

    void clear(int r, int g, int b)
    {
        glClearColor(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void draw()
    {
        if (!once)
        {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // Set first: a set-up that fails is not tried again every frame.
            once = true;
            buildUnitQuad();
            if (!buildSpriteProgram())
                return;
        }
        SDL_GL_SwapWindow(screen.get());
    }

    void drawSprite(uint32_t texture, int32_t x, int32_t y, std::optional<Cel::Colour> highlight)
    {
        glUseProgram(shader_programme);
        setUniform(spriteUniforms.width, float(WIDTH.load(std::memory_order_relaxed)));
        setUniform(spriteUniforms.height, float(HEIGHT.load(std::memory_order_relaxed)));

        glBindTexture(GL_TEXTURE_2D, texture);
        GLint width = 0;
        GLint height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        setUniform(spriteUniforms.imgW, float(width));
        setUniform(spriteUniforms.imgH, float(height));
        setUniform(spriteUniforms.offsetX, float(x));
        setUniform(spriteUniforms.offsetY, float(y));

        if (highlight)
        {
            setUniform(spriteUniforms.colourR, float(highlight->r) / 255.0f);
            setUniform(spriteUniforms.colourG, float(highlight->g) / 255.0f);
            setUniform(spriteUniforms.colourB, float(highlight->b) / 255.0f);
            setUniform(spriteUniforms.colourA, 1.0f);
        }
        else
        {
            setUniform(spriteUniforms.colourA, 0.0f);
        }

        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }

    void drawSprite(void* const& sprite, int32_t x, int32_t y, std::optional<Cel::Colour> highlight)
    {
        drawSprite(toTexture(sprite), x, y, highlight);
    }

    void drawAtTile(void* const& sprite, const Vec2<int32_t>& tileTop, int32_t spriteWidth, int32_t spriteHeight,
                    std::optional<Cel::Colour> highlight)
    {
        drawSprite(sprite, tileTop.x - spriteWidth / 2, tileTop.y - spriteHeight + 32, highlight);
    }

    void spriteSize(void* const& sprite, int32_t& width, int32_t& height)
    {
        glBindTexture(GL_TEXTURE_2D, toTexture(sprite));
        GLint w = 0;
        GLint h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        width = w;
        height = h;
    }

    CursorPtr createCursor(const Cel::CelFrame& frame, int32_t hotX, int32_t hotY)
    {
        SurfacePtr surface =
            createTransparentSurface(size_t(std::max(frame.width, 0)), size_t(std::max(frame.height, 0)));
        if (!surface)
            return nullptr;
        drawFrame(*surface, 0, 0, frame);
        return CursorPtr(SDL_CreateColorCursor(surface.get(), hotX, hotY));
    }

    void drawCursor(SDL_Cursor* cursor)
    {
        // SDL_SetCursor(nullptr) only redraws the current cursor.
        SDL_SetCursor(cursor != nullptr ? cursor : SDL_GetDefaultCursor());
        SDL_ShowCursor(SDL_ENABLE);
    }

    void handleEvents()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0)
        {
        }
    }
}
