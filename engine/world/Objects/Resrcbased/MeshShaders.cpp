/*
 * Creates and deletes vertex shaders on the current device for the mesh classes, and tells whether
 * they need software processing. A handle of 0 stands for no shader throughout.
 */
#include "MeshShaders.h"

#include "DXAPDirect3DX.h"
#include "EngineState.h"
#include "Graphics.h"
#include "RenderDevice.h"

#include <cstring>

HRESULT CreateMeshVertexShader(const DWORD* declaration, const char* program, DWORD usage, DWORD* handle)
{
    *handle = 0;
    IDirect3DDevice8* device = RenderDevice();
    if (!device)
        return D3DERR_INVALIDCALL;
    CDXAutoPtrD3DXBuffer tokens;
    // Without a program the function stays null, and Direct3D then runs its fixed pipeline on the
    // given declaration.
    if (program)
    {
        const HRESULT assembled = D3DXAssembleShader(program, static_cast<UINT>(std::strlen(program)), 0, nullptr,
                                                     tokens.Out(), nullptr);
        if (assembled != D3D_OK)
            return assembled;
    }
    const DWORD* function = tokens.Get() ? static_cast<const DWORD*>(tokens->GetBufferPointer()) : nullptr;
    DWORD made = 0;
    const HRESULT created = device->CreateVertexShader(declaration, function, &made, usage);
    if (created == D3D_OK)
        *handle = made;
    return created;
}

void DeleteMeshVertexShader(DWORD& handle)
{
    if (handle == 0)
        return;
    if (IDirect3DDevice8* device = RenderDevice())
        device->DeleteVertexShader(handle);
    handle = 0;
}

DWORD MeshShaderUsage()
{
    const CGraphics* graphics = EngineState().graphics;
    const DWORD version = graphics ? graphics->_CurrentCaps().VertexShaderVersion : 0;
    // The low word holds major and minor version: 1.1 is 0x101 and gives 0, while 1.0 is 0x100 and
    // gives software processing. Without graphics the version counts as 0, so software is chosen
    // too.
    return (version & 0xFFFF) <= 0x100 ? D3DUSAGE_SOFTWAREPROCESSING : 0;
}
