#include "DXAPDirectInput.h"

#include "DXAPCheck.h"
#include "Events.h"
#include "FileCalls.h"

namespace
{
const char* const kDXAPDirectInputFile = "DXWrapper\\DXAPDirectInput";
const char* const kDirectInputNone = "DirectInput devices are not offered: input comes through the window layer\n";
} // namespace

CDXAutoPtrDirectInput8::CDXAutoPtrDirectInput8(HINSTANCE instance, REFIID riid, DWORD version)
{
    void* created = nullptr;
    NDXAPCheck::Check(DirectInput8Create(instance, version, riid, &created, nullptr), kDXAPDirectInputFile, __LINE__);
    m_object = static_cast<IDirectInput8*>(created);
}

CDXAutoPtrDirectInputDevice8::CDXAutoPtrDirectInputDevice8(REFGUID, const void*, DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirectInputFile, __LINE__, kDirectInputNone);
}

CDXAutoPtrDirectInputDevice8::CDXAutoPtrDirectInputDevice8(const CDXAutoPtrDirectInputDevice8& other)
    : CBaseDXAutoPtr(other)
{
}

CDXAutoPtrDirectInputDevice8& CDXAutoPtrDirectInputDevice8::operator=(const CDXAutoPtrDirectInputDevice8& other)
{
    if (this != &other)
    {
        DisableEventNotification();
        CBaseDXAutoPtr::operator=(other);
    }
    return *this;
}

CDXAutoPtrDirectInputDevice8::~CDXAutoPtrDirectInputDevice8()
{
    DisableEventNotification();
    if (m_object)
        m_object->Unacquire();
}

HANDLE CDXAutoPtrDirectInputDevice8::EnableEventNotification()
{
    if (m_event || !m_object)
        return m_event;
    // The device takes a new event only while it is not acquired.
    const bool wasAcquired = m_object->Unacquire() == DI_OK;
    m_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (m_event)
        m_object->SetEventNotification(m_event);
    if (wasAcquired)
        m_object->Acquire();
    return m_event;
}

void CDXAutoPtrDirectInputDevice8::DisableEventNotification()
{
    if (!m_event)
        return;
    bool wasAcquired = false;
    if (m_object)
    {
        wasAcquired = m_object->Unacquire() == DI_OK;
        m_object->SetEventNotification(nullptr);
    }
    CloseHandle(m_event);
    m_event = nullptr;
    if (wasAcquired)
        m_object->Acquire();
}

CDXAutoPtrDID8Keyboard::CDXAutoPtrDID8Keyboard(DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirectInputFile, __LINE__, kDirectInputNone);
}

CDXAutoPtrDID8Mouse::CDXAutoPtrDID8Mouse(DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirectInputFile, __LINE__, kDirectInputNone);
}

CDXAutoPtrDID8Joystick2::CDXAutoPtrDID8Joystick2(REFGUID, DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirectInputFile, __LINE__, kDirectInputNone);
}

CDXAutoPtrDirectInputEffect::CDXAutoPtrDirectInputEffect(const CDXAutoPtrDirectInputDevice8&, REFGUID, const DIEFFECT*)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kDXAPDirectInputFile, __LINE__, kDirectInputNone);
}
