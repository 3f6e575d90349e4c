#pragma once

// The 2D library's shared-resource registry and application, started once with no archive mounted, and the
// target's folder as the current directory, so that the readers that take a file by name read the input.

#include "Application.h"
#include "FuzzSupport.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"

namespace NFuzz
{
inline void StartIniFolder()
{
    static NK2dLib::CApplication application;
    static NK2dLib::NamedObjectRegistry registry;
    static const bool started = []
    {
        NK2dLib::g_pApplication = &application;
        NK2dLib::g_pNamedObjectRegistry = &registry;
        std::filesystem::current_path(WorkFolder());
        return true;
    }();
    (void)started;
}

// Makes the input the named file of the target's folder.
inline void WriteInput(const char* name, const std::uint8_t* data, std::size_t size)
{
    StartIniFolder();
    WriteFile(WorkFolder() / name, data, size);
}
} // namespace NFuzz
