/*
 * Declares the GL entry points as function pointers in Render, one per entry of an X-macro list.
 * OMBREVEL_GL_FUNCTIONS takes a macro X and expands it once per entry with the pointer type and
 * the name. Each use site defines X for its own task: here an extern declaration, and in
 * glfunctions.cpp a null definition, a lookup and a reset. Adding an entry point therefore takes
 * one line in the list, whose type must be the matching PFNGL...PROC from glcorearb.h; its
 * definition, lookup and clearing follow from that line. Code in Render then calls these pointers
 * with ordinary call syntax, as if they were the GL functions.
 */
#pragma once

// The GL entry points of the window's context. None is linked from a GL
// library: each is looked up through SDL once the context exists, so that a
// process without GL starts, reports and ends instead of failing to load.
// The pointers are process-wide and used only on the thread that owns the
// context; they are null before initGlFuncs and after Render::quit.

#include <GL/glcorearb.h>

// One entry per function: its pointer type and its name.
#define OMBREVEL_GL_FUNCTIONS(X)                                                                                       \
    X(PFNGLENABLEPROC, glEnable)                                                                                       \
    X(PFNGLDISABLEPROC, glDisable)                                                                                     \
    X(PFNGLCLEARPROC, glClear)                                                                                         \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                                               \
    X(PFNGLBLENDFUNCPROC, glBlendFunc)                                                                                 \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                                             \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                                                       \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements)                                                                           \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                                               \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                                                               \
    X(PFNGLSCISSORPROC, glScissor)                                                                                     \
    X(PFNGLGETTEXLEVELPARAMETERIVPROC, glGetTexLevelParameteriv)                                                       \
    X(PFNGLVIEWPORTPROC, glViewport)                                                                                   \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                                                         \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                                             \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                                               \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                                               \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                                               \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                                     \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                                     \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                                     \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                                             \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                                           \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                                         \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                                           \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                                         \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                                           \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                                             \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                                               \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                                             \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                                                   \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                                           \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                                               \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                                                 \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                                           \
    X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation)                                                                 \
    X(PFNGLDETACHSHADERPROC, glDetachShader)                                                                           \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                                         \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                                         \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                                                 \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                                                   \
    X(PFNGLMAPBUFFERPROC, glMapBuffer)                                                                                 \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)                                                                             \
    X(PFNGLBLENDEQUATIONPROC, glBlendEquation)                                                                         \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                                         \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                                                 \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                                               \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, glDrawElementsBaseVertex)                                                       \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)

namespace Render
{
// The pointers live in namespace Render and share the GL functions' names, so an unqualified
// glEnable inside Render finds Render::glEnable by ordinary name lookup; code outside Render must
// qualify it. Each pointer is extern here and defined once in glfunctions.cpp, so every file that
// includes this header shares the same variables, and a lookup done by initGlFuncs is seen by all
// of them. Calling one before a successful initGlFuncs, or after clearGlFuncs, goes through a null
// pointer, so on the context's thread the order must be init, use, clear.
#define OMBREVEL_DECLARE_GL_FUNCTION(type, name) extern type name;
    // X is applied to the entries in list order, and the expansion puts nothing between them, so
    // each X must produce a complete declaration or statement ending in its own semicolon, as all
    // four uses do. An entry listed twice would be defined twice and not compile. The last entry
    // has no trailing backslash, so a line added after it must carry the backslash onto the line
    // before.
    OMBREVEL_GL_FUNCTIONS(OMBREVEL_DECLARE_GL_FUNCTION)
#undef OMBREVEL_DECLARE_GL_FUNCTION

    /// Looks every entry point up in the current context. Each one missing is
    /// named on standard output; the result is whether all were found.
    bool initGlFuncs();
    /// Forgets every entry point (back to null), for when the context goes.
    void clearGlFuncs();
}
