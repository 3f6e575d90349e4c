#pragma once

#include <cstdint>

// The Windows version the program runs on, detected once at start-up. Version class: -1 not detected, 0 Windows
// 95, 1 Windows 98, 2 Windows Me, 3 NT 3.51, 4 NT 4 (and any other NT not named), 5 Windows 2000, 6 Windows XP.
// Edition: 0 none; on the Windows 95 family 1 OSR2, 2 Windows 98 Second Edition; on NT, only when the extended
// version query failed, 4 workstation, 5 server, 6 advanced server.
class WindowsVersion
{
public:
    std::int32_t GetVersionClass() const { return m_versionClass; }
    std::int32_t GetEdition() const { return m_edition; }

    // Leaves both values as they were when no version query answers.
    void Detect();
    // Back to not detected (tests).
    void Reset();

    static WindowsVersion& Get();

private:
    std::int32_t m_versionClass = -1;
    std::int32_t m_edition = -1;
};

// Fills the program's WindowsVersion.
void DetectWindowsVersion();
