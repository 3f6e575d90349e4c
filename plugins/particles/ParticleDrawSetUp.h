#pragma once

#include "NVLink.h"

#include <string>

// What the billboard and the static renderers set up alike around their vertex programs.
namespace NParticleDrawSetUp
{
// A shader linker from the engine's graphics object; null when there is none, with why in problem.
INVLink* AcquireLinker(std::string& problem);
// The linked shader released, the linker torn down and released; both left null.
void ReleaseLinker(INVLink*& linker, DWORD& linked);

// Render state 153 as it was before the draw, put back on every way out.
class CSoftwareProcessingState
{
public:
    CSoftwareProcessingState(IDirect3DDevice8* device, bool software);
    ~CSoftwareProcessingState();
    CSoftwareProcessingState(const CSoftwareProcessingState&) = delete;
    CSoftwareProcessingState& operator=(const CSoftwareProcessingState&) = delete;

private:
    IDirect3DDevice8* m_device;
    DWORD m_saved = 0;
    bool m_changed = false;
};
} // namespace NParticleDrawSetUp
