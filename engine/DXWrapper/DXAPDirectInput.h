#pragma once

// Holders of the DirectInput 8 interfaces. The shared DirectInput 8 object can be created; no device ever is
// (input comes through the window layer), so the device and effect constructors throw E_NOTIMPL. A device holder
// still takes over a device it is given, with its event notification and its teardown.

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
    // A copy shares the device but not the event: the event belongs to the holder that asked for it, which
    // alone takes it back and closes it.
    CDXAutoPtrDirectInputDevice8(const CDXAutoPtrDirectInputDevice8& other);
    CDXAutoPtrDirectInputDevice8& operator=(const CDXAutoPtrDirectInputDevice8& other);
    // Takes the event back, then unacquires and releases the device.
    ~CDXAutoPtrDirectInputDevice8();

    // An auto-reset event the device signals, made and handed to it on the first call; the device is
    // acquired again afterwards only when it was acquired before. Null when no event can be made.
    HANDLE EnableEventNotification();
    // Takes the event back from the device and closes it, with the same care for the acquisition.
    void DisableEventNotification();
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
