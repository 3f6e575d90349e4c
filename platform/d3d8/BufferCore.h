#pragma once

// Storage of a vertex or index buffer: a CPU copy that locks hand out and an OpenGL buffer that unlocks
// update in the locked range only. Internal to the layer.

#include "D3D8Types.h"

#include <SDL_opengl.h>

#include <vector>

class CBufferCore
{
public:
    CBufferCore() = default;
    ~CBufferCore();
    CBufferCore(const CBufferCore&) = delete;
    CBufferCore& operator=(const CBufferCore&) = delete;

    void Create(GLenum target, UINT length, DWORD usage, D3DPOOL pool);
    void FreeDeviceObjects();

    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags, const char* call);
    HRESULT Unlock(const char* call);

    UINT Length() const { return static_cast<UINT>(m_bytes.size()); }
    GLuint Name() const { return m_name; }
    const BYTE* Bytes() const { return m_bytes.data(); }

private:
    GLenum m_target = 0;
    GLuint m_name = 0;
    DWORD m_usage = 0;
    std::vector<BYTE> m_bytes;
    bool m_locked = false;
    UINT m_lockOffset = 0;
    UINT m_lockSize = 0;
    DWORD m_lockFlags = 0;
};
