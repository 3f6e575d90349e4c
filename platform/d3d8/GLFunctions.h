/*
 * Declares a table of OpenGL function pointers from a single list of type and name pairs. The list
 * is expanded once to declare the members of the struct and once more in Load to fetch them, so
 * the two cannot drift apart. The rest of the layer shares one instance, g_gl, whose pointers are
 * null until Load has run with a context current.
 */
#pragma once

// The OpenGL entry points beyond 1.1, fetched from the context once it exists. Internal to the layer.

#include <SDL.h>
#include <SDL_opengl.h>

// X is a macro the user of the list supplies, taking a pointer type and a function name. To add an
// entry point, add one line here; the member and its lookup follow from it. The name is also
// turned into the string that is looked up, so it must be spelled exactly as OpenGL exports it,
// ARB suffix included. The type must match that function, because Load casts the address and the
// compiler cannot notice a wrong pairing. Every line but the last needs its trailing backslash.
#define VENDRAL_GL_FUNCTIONS(X)                                                                                        \
    X(PFNGLGENPROGRAMSARBPROC, glGenProgramsARB)                                                                       \
    X(PFNGLBINDPROGRAMARBPROC, glBindProgramARB)                                                                       \
    X(PFNGLPROGRAMSTRINGARBPROC, glProgramStringARB)                                                                   \
    X(PFNGLDELETEPROGRAMSARBPROC, glDeleteProgramsARB)                                                                 \
    X(PFNGLPROGRAMENVPARAMETER4FVARBPROC, glProgramEnvParameter4fvARB)                                                 \
    X(PFNGLVERTEXATTRIBPOINTERARBPROC, glVertexAttribPointerARB)                                                       \
    X(PFNGLENABLEVERTEXATTRIBARRAYARBPROC, glEnableVertexAttribArrayARB)                                               \
    X(PFNGLDISABLEVERTEXATTRIBARRAYARBPROC, glDisableVertexAttribArrayARB)                                             \
    X(PFNGLVERTEXATTRIB4FARBPROC, glVertexAttrib4fARB)                                                                 \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                                               \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                                               \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                                               \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                                                         \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                                         \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                                     \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                                     \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                                               \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                                           \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                                                     \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                                       \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                                                     \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                                                   \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                                                   \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                                             \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                                                             \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                                         \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D)                                                           \
    X(PFNGLBLENDEQUATIONPROC, glBlendEquation)                                                                         \
    X(PFNGLGETPROGRAMIVARBPROC, glGetProgramivARB)                                                                     \
    X(PFNGLPOINTPARAMETERIPROC, glPointParameteri)                                                                     \
    X(PFNGLGENSAMPLERSPROC, glGenSamplers)                                                                             \
    X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                                                                       \
    X(PFNGLBINDSAMPLERPROC, glBindSampler)                                                                             \
    X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)                                                                 \
    X(PFNGLSAMPLERPARAMETERFPROC, glSamplerParameterf)                                                                 \
    X(PFNGLSAMPLERPARAMETERFVPROC, glSamplerParameterfv)

// Every entry is required: a context that offers the ARB programs but lacks, say, glGenSamplers
// makes Load return false. The order of the list decides which missing name is reported when
// several are absent.
struct SGLFunctions
{
// Each pair becomes a member named after its function, for example PFNGLBINDBUFFERPROC
// glBindBuffer = nullptr, so a call reads g_gl.glBindBuffer(...). The helper macro is undefined
// right after use to keep it out of the files that include this header.
#define VENDRAL_GL_MEMBER(type, name) type name = nullptr;
    VENDRAL_GL_FUNCTIONS(VENDRAL_GL_MEMBER)
#undef VENDRAL_GL_MEMBER

    // Fetches every entry point of the current context; false (with the missing name) when one is absent.
    bool Load(const char** missing);
};

// Defined in GLFunctions.cpp. The pointers come from the context current during Load, and on some
// platforms they hold only for that context, so a new context calls for another Load.
extern SGLFunctions g_gl;
