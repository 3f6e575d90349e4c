#pragma once

// DirectInput 8 as far as the engine's holders name it. This system reads input through the window
// layer, so nothing here is ever created: the creating calls refuse with E_NOTIMPL.

#include "WinTypes.h"

class IDirectInput8 : public IUnknown
{
};
class IDirectInputDevice8 : public IUnknown
{
};
class IDirectInputEffect : public IUnknown
{
};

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
