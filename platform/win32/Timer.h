#pragma once

#include "Clock.h"
#include "Win32Types.h"

// The multimedia timer, the tick count and Sleep, all read from the clock of Clock.h, and the local date and
// time, read from its calendar.

constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;

DWORD timeGetTime();
DWORD GetTickCount();
void Sleep(DWORD milliseconds);
void GetLocalTime(SYSTEMTIME* time);

// The clock here is always exact to the millisecond, so a period request changes nothing; the requests are
// still paired as on Windows: a period of 0, or an end without its begin, gives TIMERR_NOCANDO.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
