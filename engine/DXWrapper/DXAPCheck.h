#pragma once

// How the holders turn DirectX results into engine exceptions.

#include "WinTypes.h"

class IDirect3DDevice8;

namespace NDXAPCheck
{
// Throws a CHRException with the file and line unless the result is 0.
void Check(HRESULT result, const char* file, unsigned line);
// Throws a CHRException of the result with the reason in its info text.
[[noreturn]] void Refuse(HRESULT result, const char* file, unsigned line, const char* reason);
// The process-wide device that every creating holder uses; without one a clear refusal, not a crash.
IDirect3DDevice8* Device(const char* file, unsigned line);
} // namespace NDXAPCheck
