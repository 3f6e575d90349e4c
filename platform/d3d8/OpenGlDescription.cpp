/*
 * Reads the names, version and extension count of the OpenGL driver by opening a hidden window
 * with a context and closing both again. Describe goes from video to window to context, and the
 * first step that fails leaves its reason in the result. SdlVersions stands apart and needs none
 * of that set up.
 */
#include "OpenGlDescription.h"

#include <GL/gl.h>
#include <SDL.h>

#include <sstream>

namespace NOpenGlDescription
{
namespace
{
std::string DescribedGlText(GLenum name)
{
    // glGetString needs a current context, so this may run only between creating and deleting one.
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "unknown";
}

std::string DescribedSdlVersion(const SDL_version& version)
{
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
}
} // namespace

SOpenGl Describe()
{
    SOpenGl description;
    // A failed start needs no matching quit, so this return skips the cleanup below.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        description.unavailable = std::string("no video: ") + SDL_GetError();
        return description;
    }
    SDL_Window* window = SDL_CreateWindow("vendral diagnostics", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64,
                                          64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr)
        description.unavailable = std::string("no window: ") + SDL_GetError();
    else if (SDL_GLContext context = SDL_GL_CreateContext(window); context == nullptr)
        description.unavailable = std::string("no OpenGL context: ") + SDL_GetError();
    else
    {
        // Creating the context also made it current, so the queries can follow at once. Their
        // texts are copied into strings before the context goes.
        const char* driver = SDL_GetCurrentVideoDriver();
        description.videoDriver = driver != nullptr ? driver : "unknown";
        description.vendor = DescribedGlText(GL_VENDOR);
        description.renderer = DescribedGlText(GL_RENDERER);
        description.version = DescribedGlText(GL_VERSION);
        // A core profile gives no list; it then counts none.
        const GLubyte* list = glGetString(GL_EXTENSIONS);
        std::istringstream words(list != nullptr ? reinterpret_cast<const char*>(list) : "");
        for (std::string word; words >> word;)
            ++description.extensions;
        // Taken down in reverse order: context, window, then video.
        SDL_GL_DeleteContext(context);
    }
    if (window != nullptr)
        SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return description;
}

SSdlVersions SdlVersions()
{
    SDL_version compiled;
    // The macro records the headers' version at build time, while SDL_GetVersion asks the library
    // in use at run time. The two can differ.
    SDL_VERSION(&compiled);
    SDL_version linked;
    SDL_GetVersion(&linked);
    return {DescribedSdlVersion(compiled), DescribedSdlVersion(linked)};
}
} // namespace NOpenGlDescription
