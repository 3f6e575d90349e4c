#pragma once

#include "Launcher.h"

#include <filesystem>

namespace NWin32
{
// Starts programs with posix_spawn and an argument vector. A program that is not waited for is reaped
// by a thread of its own, so it leaves no zombie behind.
class CPosixLauncher : public ILauncher
{
public:
    CProcessResult Start(const CProcessStart& start) override;

    // The executable file that a start names, or empty when there is none.
    static std::filesystem::path FindProgram(const CProcessStart& start);
};
} // namespace NWin32
