#pragma once

#include "Gantrova.h"

#include <filesystem>
#include <string>
#include <vector>

// A temporary engine folder holding a copy of the engine and the stand-ins a test chooses, each under
// the file name the module layer gives the system's library name. The engine copy is loaded from there,
// so its own folder is that folder.
class CEngineFolder
{
public:
    CEngineFolder();
    ~CEngineFolder();

    // Copies a built file into the folder under the file name of a system library name ("GanType.dll").
    void Add(const std::string& builtFile, const std::string& systemName);
    void Remove(const std::string& systemName);
    // Copies a built program into the folder, or into a subfolder of it, under the file name of a system
    // program name ("FaultReporter.exe"); returns where it went.
    std::filesystem::path AddProgram(const std::string& builtFile, const std::string& systemName,
                                     const std::string& subfolder = {});
    void LoadEngine();
    void UnloadEngine();

    std::vector<std::string> Log() const;
    // An export of the loaded engine copy.
    void* Symbol(const char* name) const;
    const std::filesystem::path& Path() const { return m_path; }

    EnterGantrovaFunc enter = nullptr;
    ExitGantrovaFunc exit = nullptr;

private:
    std::filesystem::path m_path;
    std::filesystem::path m_log;
    void* m_engine = nullptr;
};
