#pragma once

#include <cstddef>
#include <string>

// What the OpenGL device behind the Direct3D layer is, for the crash reporter's diagnostics: read from a hidden
// window of its own under whatever video driver SDL is given.
namespace NOpenGlDescription
{
struct SOpenGl
{
    // Empty when the values below were read; otherwise why not.
    std::string unavailable;
    std::string videoDriver;
    std::string vendor;
    std::string renderer;
    std::string version;
    std::size_t extensions = 0;
};

struct SSdlVersions
{
    std::string compiled;
    std::string linked;
};

SOpenGl Describe();
SSdlVersions SdlVersions();
} // namespace NOpenGlDescription
