#pragma once

// Holders of the DirectInput 8 interfaces. The shared DirectInput 8 object can be created; no device ever is
// (input comes through the window layer), so the device and effect constructors throw E_NOTIMPL.

#include "BaseDXAutoPtr.h"
#include "dinput.h"

class CDXAutoPtrDirectInput8 : public CBaseDXAutoPtr<IDirectInput8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    // A failed creation throws the engine's DirectX exception.
    CDXAutoPtrDirectInput8(HINSTANCE instance, REFIID riid, DWORD version);
};

class CDXAutoPtrDirectInputDevice8 : public CBaseDXAutoPtr<IDirectInputDevice8>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    CDXAutoPtrDirectInputDevice8(REFGUID device, const void* dataFormat, DWORD bufferSize);
    HANDLE GetEventHandle() const { return m_event; }

protected:
    HANDLE m_event = nullptr;
};

class CDXAutoPtrDID8Keyboard : public CDXAutoPtrDirectInputDevice8
{
public:
    using CDXAutoPtrDirectInputDevice8::CDXAutoPtrDirectInputDevice8;
    explicit CDXAutoPtrDID8Keyboard(DWORD bufferSize);
};

class CDXAutoPtrDID8Mouse : public CDXAutoPtrDirectInputDevice8
{
public:
    using CDXAutoPtrDirectInputDevice8::CDXAutoPtrDirectInputDevice8;
    explicit CDXAutoPtrDID8Mouse(DWORD bufferSize);
};

class CDXAutoPtrDID8Joystick2 : public CDXAutoPtrDirectInputDevice8
{
public:
    using CDXAutoPtrDirectInputDevice8::CDXAutoPtrDirectInputDevice8;
    CDXAutoPtrDID8Joystick2(REFGUID device, DWORD bufferSize);
};

class CDXAutoPtrDirectInputEffect : public CBaseDXAutoPtr<IDirectInputEffect>
{
public:
    using CBaseDXAutoPtr::CBaseDXAutoPtr;
    CDXAutoPtrDirectInputEffect(const CDXAutoPtrDirectInputDevice8& device, REFGUID effect, const DIEFFECT* desc);
};
