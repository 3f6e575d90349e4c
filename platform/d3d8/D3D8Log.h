#pragma once

// Where the layer reports calls it refuses. Tests replace the sink to see what was refused.

#include "WinTypes.h"

#include <functional>
#include <string>

namespace ND3D8Log
{
using Sink = std::function<void(const std::string& line)>;

// Replaces the sink (stderr when empty) and returns the previous one.
Sink SetSink(Sink sink);

// Logs "d3d8: <call>: <reason>" and hands the result back, so a refusal reads `return Fail(...)`.
HRESULT Fail(HRESULT result, const char* call, const std::string& reason);
} // namespace ND3D8Log
