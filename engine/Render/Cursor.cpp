/*
 * Keeps a counted reference to the current cursor image and passes cursor calls on to the Direct3D
 * device. Copying, setting and releasing all go through Hold and Drop, which ignore a null image
 * or an absent resource manager, so the references stay paired with the pointer.
 */
#include "Cursor.h"

#include "RenderDevice.h"
#include "ResrcManager.h"
#include "Win32Window.h"

namespace
{
void Hold(CBaseResrc* resource)
{
    if (resource && CResrcManager::EngineManager())
        CResrcManager::EngineManager()->AddRef(resource);
}

void Drop(CBaseResrc* resource)
{
    if (resource && CResrcManager::EngineManager())
        CResrcManager::EngineManager()->Release(resource);
}
} // namespace

CCursor::CCursor(const CCursor& other) : m_cursor(other.m_cursor)
{
    Hold(m_cursor);
}

CCursor& CCursor::operator=(const CCursor& other)
{
    // Holding comes before dropping so that self-assignment never lets go of the last reference.
    Hold(other.m_cursor);
    Drop(m_cursor);
    m_cursor = other.m_cursor;
    return *this;
}

CCursor::~CCursor()
{
    ReleaseCursor();
}

void CCursor::Show(BOOL show)
{
    RenderDevice()->ShowCursor(show);
}

void CCursor::SetPosition(int, int)
{
    // The hardware cursor follows the system cursor; the arguments are not what it shows.
    POINT at{0, 0};
    GetCursorPos(&at);
    RenderDevice()->SetCursorPosition(at.x, at.y, D3DCURSOR_IMMEDIATE_UPDATE);
}

void CCursor::SetCursor(unsigned xHotSpot, unsigned yHotSpot,
                        const CResrcButtler<CResrcCursor, CResrcCursor::kTypeId, 0>& cursor)
{
    if (cursor.Get() == m_cursor)
        return;
    Drop(m_cursor);
    m_cursor = cursor.Get();
    if (!m_cursor)
        return;
    Hold(m_cursor);
    if (m_cursor->IsSuspended())
        m_cursor->Ping();
    IDirect3DDevice8* device = RenderDevice();
    device->SetCursorProperties(xHotSpot, yHotSpot, m_cursor->Surface());
    device->ShowCursor(TRUE);
}

void CCursor::ReleaseCursor()
{
    Drop(m_cursor);
    // Clearing the pointer lets a later SetCursor with the same image get past its early return
    // and reach the device again.
    m_cursor = nullptr;
}
