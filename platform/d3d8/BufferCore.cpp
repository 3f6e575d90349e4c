/*
 * Keeps a buffer's bytes in memory and mirrors them into an OpenGL buffer. Lock hands out a
 * pointer into the memory copy and records the range; Unlock uploads from that record. Code that
 * binds the buffer puts the earlier binding back, so the caller's GL state stays as it was.
 */
#include "BufferCore.h"

#include "D3D8Log.h"
#include "GLFunctions.h"

CBufferCore::~CBufferCore()
{
    FreeDeviceObjects();
}

void CBufferCore::FreeDeviceObjects()
{
    if (m_name)
        g_gl.glDeleteBuffers(1, &m_name);
    // The zero makes a repeated call harmless and makes later Unlocks skip the upload; the memory
    // copy stays.
    m_name = 0;
}

void CBufferCore::Create(GLenum target, UINT length, DWORD usage, D3DPOOL pool)
{
    m_target = target;
    m_usage = usage;
    m_bytes.assign(length, 0);
    // System-memory buffers get no GL name, so Lock and Unlock work on the memory copy alone.
    if (pool == D3DPOOL_SYSTEMMEM)
        return;
    const GLenum binding = target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING;
    GLint previous = 0;
    glGetIntegerv(binding, &previous);
    g_gl.glGenBuffers(1, &m_name);
    g_gl.glBindBuffer(target, m_name);
    g_gl.glBufferData(target, length, m_bytes.data(), (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    g_gl.glBindBuffer(target, static_cast<GLuint>(previous));
}

HRESULT CBufferCore::Lock(UINT offset, UINT size, BYTE** data, DWORD flags, const char* call)
{
    if (!data)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "no output");
    if (m_locked)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "buffer is locked already");
    // Size 0 locks everything from the offset on.
    if (offset > m_bytes.size() || (size != 0 && size > m_bytes.size() - offset))
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "range outside the buffer");
    // Cannot wrap, as the check above has bounded offset. An offset equal to the length gives an
    // empty lock, which Unlock does not upload.
    if (size == 0)
        size = static_cast<UINT>(m_bytes.size()) - offset;
    m_locked = true;
    m_lockOffset = offset;
    m_lockSize = size;
    m_lockFlags = flags;
    *data = m_bytes.data() + offset;
    return D3D_OK;
}

HRESULT CBufferCore::Unlock(const char* call)
{
    if (!m_locked)
        return ND3D8Log::Fail(D3DERR_INVALIDCALL, call, "buffer is not locked");
    m_locked = false;
    if (!m_name || (m_lockFlags & D3DLOCK_READONLY) || m_lockSize == 0)
        return D3D_OK;
    const GLenum binding = m_target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING;
    GLint previous = 0;
    glGetIntegerv(binding, &previous);
    g_gl.glBindBuffer(m_target, m_name);
    if (m_lockFlags & D3DLOCK_DISCARD)
    {
        // Orphan the old store so drawing still reading it never stalls this frame.
        g_gl.glBufferData(m_target, static_cast<GLsizeiptr>(m_bytes.size()), nullptr, GL_DYNAMIC_DRAW);
        // The new store has no contents, so the whole copy goes up, not just the locked range.
        g_gl.glBufferSubData(m_target, 0, static_cast<GLsizeiptr>(m_bytes.size()), m_bytes.data());
    }
    else
    {
        g_gl.glBufferSubData(m_target, m_lockOffset, m_lockSize, m_bytes.data() + m_lockOffset);
    }
    g_gl.glBindBuffer(m_target, static_cast<GLuint>(previous));
    return D3D_OK;
}
