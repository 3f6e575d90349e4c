#include "DXAPDirectInput.h"

#include "DXAPCheck.h"

namespace
{
const char* const kFile = "DXWrapper\\DXAPDirectInput";
const char* const kNone = "DirectInput devices are not offered: input comes through the window layer\n";
} // namespace

CDXAutoPtrDirectInput8::CDXAutoPtrDirectInput8(HINSTANCE instance, REFIID riid, DWORD version)
{
    void* created = nullptr;
    NDXAPCheck::Check(DirectInput8Create(instance, version, riid, &created, nullptr), kFile, __LINE__);
    m_object = static_cast<IDirectInput8*>(created);
}

CDXAutoPtrDirectInputDevice8::CDXAutoPtrDirectInputDevice8(REFGUID, const void*, DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNone);
}

CDXAutoPtrDID8Keyboard::CDXAutoPtrDID8Keyboard(DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNone);
}

CDXAutoPtrDID8Mouse::CDXAutoPtrDID8Mouse(DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNone);
}

CDXAutoPtrDID8Joystick2::CDXAutoPtrDID8Joystick2(REFGUID, DWORD)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNone);
}

CDXAutoPtrDirectInputEffect::CDXAutoPtrDirectInputEffect(const CDXAutoPtrDirectInputDevice8&, REFGUID, const DIEFFECT*)
{
    NDXAPCheck::Refuse(E_NOTIMPL, kFile, __LINE__, kNone);
}
