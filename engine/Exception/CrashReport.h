#pragma once

class CBaseException;

namespace NCrashReport
{
// The end of the road for an engine exception nobody could handle; does not return.
[[noreturn]] void Report(const CBaseException& exception);
} // namespace NCrashReport
