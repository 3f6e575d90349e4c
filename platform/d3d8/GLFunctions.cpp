/*
 * Holds the one shared table of OpenGL entry points and fills it by name. Load needs a current
 * OpenGL context and must succeed before anything is called through the table.
 */
#include "GLFunctions.h"

SGLFunctions g_gl;

bool SGLFunctions::Load(const char** missing)
{
// Stops at the first name not found: earlier members stay set, later ones keep their old value.
// The name reported is a string literal, so it needs no freeing.
#define VENDRAL_GL_LOAD(type, name)                                                                                    \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));                                                       \
    if (!name)                                                                                                         \
    {                                                                                                                  \
        if (missing)                                                                                                   \
            *missing = #name;                                                                                          \
        return false;                                                                                                  \
    }
    VENDRAL_GL_FUNCTIONS(VENDRAL_GL_LOAD)
#undef VENDRAL_GL_LOAD
    return true;
}
