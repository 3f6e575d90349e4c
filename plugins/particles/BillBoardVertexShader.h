#pragma once

#include "DynamicRects.h"
#include "NVLink.h"

#include <cstddef>
#include <vector>

// The billboard renderers' shared vertex program: the shader linker with the fragment ids of the block, from
// the device's creation to its loss, and the shader linked last.
namespace NBillBoardVertexShader
{
struct SState
{
    INVLink* linker = nullptr;
    DWORD ids[NDynamicRects::kFragmentCount] = {};
    DWORD linked = 0;
    // Whether the renderers draw with software vertex processing, chosen by the device's vertex shader version
    // when the first buffers are made.
    bool software = false;
    bool softwareChosen = false;
    // The failure kinds written to the debugger already, so that a broken program costs one line, not one a frame.
    unsigned reported = 0;
};
SState& State();

// At the device's creation: a linker from the graphics object, the block added and the fragments' ids looked up,
// stopping at the first that fails. A linker that cannot be had or a refused block leaves the ids 0.
void Init(const char* block = NDynamicRects::kBlock, std::size_t length = NDynamicRects::kBlockLength);
// At the device's loss: the linked shader released, the linker torn down and released.
void Kill();

// The shader of the fragment list, linked in place of the last one; 0 when a fragment is missing or the link
// fails, with one debugger line for each kind of failure.
DWORD Link(IDirect3DDevice8* device, const std::vector<NDynamicRects::EFragment>& fragments, bool software);
} // namespace NBillBoardVertexShader
