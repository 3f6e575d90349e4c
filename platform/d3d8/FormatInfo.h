#pragma once

// What the layer knows of each Direct3D format: memory layout, what it may be used for, and how it goes
// to OpenGL. Internal to the layer.

#include "D3D8Types.h"

#include <SDL_opengl.h>

#include <cstddef>

struct SFormatInfo
{
    D3DFORMAT format;
    UINT bitsPerPixel; // 0 for block-compressed formats
    UINT blockBytes;   // bytes per 4x4 block of a compressed format, else 0
    bool texture;      // may be a texture or image surface
    bool renderTarget; // may be drawn into
    bool depth;        // a depth-stencil format
    bool stencil;      // carries stencil bits
    bool display;      // may be a display or back-buffer format
    GLenum glInternal; // internal format of the texture or renderbuffer
    GLenum glFormat;   // client format of the bytes (0 when converted or compressed)
    GLenum glType;
};

namespace NFormat
{
// The record of a format the layer handles, or nullptr for one it refuses.
const SFormatInfo* Find(D3DFORMAT format);

bool IsCompressed(const SFormatInfo& info);
// Bytes from one row to the next: 4-byte aligned rows, for DXT one row of 4x4 blocks.
UINT Pitch(const SFormatInfo& info, UINT width);
// Rows of the pitch in a level: pixel rows, for DXT block rows.
UINT Rows(const SFormatInfo& info, UINT height);
UINT LevelBytes(const SFormatInfo& info, UINT width, UINT height);
// Number of levels of a full chain down to 1x1.
UINT FullChain(UINT width, UINT height);
// Bytes from the start of a level to the pixel (for DXT the block) at left, top.
size_t Offset(const SFormatInfo& info, UINT pitch, UINT left, UINT top);
// Why a rectangle cannot be locked in a level of that size, or nullptr when it can: it must lie inside
// and, for DXT, start on a 4x4 block.
const char* RectFault(const SFormatInfo& info, UINT width, UINT height, const RECT& rect);
// Copies the rows of a rectangle from bytes of the given pitch into a level of levelPitch.
void CopyRect(const SFormatInfo& info, const RECT& rect, const BYTE* bytes, UINT pitch, BYTE* level, UINT levelPitch);
} // namespace NFormat
