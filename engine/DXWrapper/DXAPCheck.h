#pragma once

// How the holders turn DirectX results into engine exceptions.

#include "WinTypes.h"

namespace NDXAPCheck
{
// Throws a CHRException with the file and line unless the result is 0.
void Check(HRESULT result, const char* file, unsigned line);
// Throws a CHRException of the result with the reason in its info text.
[[noreturn]] void Refuse(HRESULT result, const char* file, unsigned line, const char* reason);
} // namespace NDXAPCheck
