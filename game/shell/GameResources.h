#pragma once

#include <cstdint>

// The program's own resources, which the Windows build carried in its file: the string table (103 the window
// title, 109 the window class, both "Sarnoth"), the icon 150, the cursor 139 and the version block. Registered
// with the Win32 layer once at start-up, before anything asks for them.
constexpr std::uint32_t kWindowTitleString = 103;
constexpr std::uint32_t kWindowClassString = 109;
constexpr std::uint32_t kProgramIcon = 150;
constexpr std::uint32_t kProgramCursor = 139;

void RegisterGameResources();
