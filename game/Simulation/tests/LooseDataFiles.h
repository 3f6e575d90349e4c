/*
 * Gives a test its own working folder with a Data subfolder and points the 2D library's two
 * globals at members of the object. The current folder and the globals belong to the whole
 * process, so two such objects must not be alive together.
 */
#pragma once

#include "Application.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

// A working folder with loose data files and the 2D library's registry, as the game has them at start.
class LooseDataFiles
{
public:
    explicit LooseDataFiles(const char* name)
    {
        m_old = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "Data");
        std::filesystem::current_path(m_dir);
        NK2dLib::g_pApplication = &m_application;
        NK2dLib::g_pNamedObjectRegistry = &m_registry;
    }
    ~LooseDataFiles()
    {
        NK2dLib::g_pNamedObjectRegistry = nullptr;
        NK2dLib::g_pApplication = nullptr;
        // The process leaves the folder before it is deleted.
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
    }
    void Write(const char* path, const char* text) { std::ofstream(m_dir / path) << text; }

private:
    std::filesystem::path m_old, m_dir;
    NK2dLib::CApplication m_application;
    NK2dLib::NamedObjectRegistry m_registry;
};
