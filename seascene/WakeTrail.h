#pragma once

// The foam trail the ships interface lays behind all ships: triangles it writes into one managed buffer each
// frame, drawn over the sea with two wake textures, without depth and from both sides.

#include "d3d8.h"

#include <vector>

class CBaseResrc;
class CResrcManager;

class CWakeTrail
{
public:
    static constexpr UINT kBufferBytes = 153600;
    static constexpr UINT kVertexSize = 32;
    static constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;
    static constexpr int kFloatsPerTriangle = 24;

    CWakeTrail() = default;
    CWakeTrail(const CWakeTrail&) = delete;
    CWakeTrail& operator=(const CWakeTrail&) = delete;
    ~CWakeTrail() { Release(); }

    // The buffer on the device and both textures through the manager, each replacing the one held before.
    void Create(IDirect3DDevice8* device, CResrcManager* manager);
    // Room for the whole buffer's floats, or null without a buffer; Unlock sends the buffer only the floats
    // written.
    float* Lock();
    void Unlock(int floatsWritten);
    void Render();
    // The buffer, then both textures.
    void Release();

    CBaseResrc* Texture(int index) const { return m_textures[index]; }
    IDirect3DVertexBuffer8* Buffer() const { return m_buffer; }
    int FloatsWritten() const { return m_floats; }

private:
    IDirect3DDevice8* m_device = nullptr;
    CResrcManager* m_manager = nullptr;
    IDirect3DVertexBuffer8* m_buffer = nullptr;
    int m_floats = 0;
    float* m_locked = nullptr;
    // The frame's triangles are laid out here first, so that the buffer gets no more bytes than they fill.
    std::vector<float> m_staged;
    CBaseResrc* m_textures[2] = {nullptr, nullptr};
};
