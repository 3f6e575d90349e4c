#include "DXAPDirectInput.h"

#include "DXAPCheck.h"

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
