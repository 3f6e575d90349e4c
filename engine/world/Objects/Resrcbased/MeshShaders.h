#pragma once

#include "d3d8.h"

// The engine's mesh programs are kept as assembly text and assembled when the device makes its shaders. The
// handle is left 0 when the text does not assemble or the device refuses the shader; the result says why.
HRESULT CreateMeshVertexShader(const DWORD* declaration, const char* program, DWORD usage, DWORD* handle);

// Deletes the shader when there is one and clears the handle.
void DeleteMeshVertexShader(DWORD& handle);

// Software processing for devices whose vertex shaders are below 1.1.
DWORD MeshShaderUsage();
