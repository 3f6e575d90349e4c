#pragma once

// DirectInput 8 as far as the system uses it: the programs create the shared DirectInput 8 object and
// never open a device through it (keyboard and mouse come through the window layer). The object counts
// its references and offers nothing beyond IUnknown; the device and effect interfaces exist for the
// holders that name them, the device with the calls its holder's notification and teardown make.

#include "WinTypes.h"

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

class IDirectInput8 : public IUnknown
{
};
using IDirectInput8A = IDirectInput8;
class IDirectInputDevice8 : public IUnknown
{
public:
    virtual HRESULT Acquire() = 0;
    // DI_OK, or DI_NOEFFECT when the device was not acquired.
    virtual HRESULT Unacquire() = 0;
    // The event the device signals when its data changes; null takes it back.
    virtual HRESULT SetEventNotification(HANDLE event) = 0;
};
class IDirectInputEffect : public IUnknown
{
};

extern const IID IID_IDirectInput8A;

constexpr HRESULT DI_OK = 0;
constexpr HRESULT DI_NOEFFECT = 1;
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047Eu);
constexpr HRESULT DIERR_BETADIRECTINPUTVERSION = static_cast<HRESULT>(0x80070481u);

struct DIEFFECT
{
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDuration;
    DWORD dwSamplePeriod;
    DWORD dwGain;
    DWORD dwTriggerButton;
    DWORD dwTriggerRepeatInterval;
    DWORD cAxes;
    DWORD* rgdwAxes;
    LONG* rglDirection;
    void* lpEnvelope;
    DWORD cbTypeSpecificParams;
    void* lpvTypeSpecificParams;
    DWORD dwStartDelay;
};

// Version 0x0800 and IID_IDirectInput8A only; an outer object is refused (no aggregation).
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID riid, void** out, IUnknown* outer);

namespace NDInput
{
// How many DirectInput 8 objects are alive, for tests.
int LiveObjects();
// A result other than 0 makes every following DirectInput8Create fail with it, until it is set back to 0.
void SetCreateFailure(HRESULT result);
} // namespace NDInput
