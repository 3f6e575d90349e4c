/*
 * Builds a temporary folder, fills it with copies of built libraries and programs, and loads the
 * engine from it with dlopen. The constructor creates the folder, names its log in STANDIN_LOG and
 * copies the engine in; LoadEngine then fills enter and exit, and UnloadEngine empties them again.
 * The log variable belongs to the whole process, so a second folder built meanwhile would redirect
 * it.
 */
#include "EngineFolder.h"

#include "BinaryNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
std::atomic<int> s_folders{0};
}

CEngineFolder::CEngineFolder()
{
    m_path = fs::temp_directory_path() /
             ("gantrova_engine_" + std::to_string(::getpid()) + "_" + std::to_string(s_folders++));
    // The process id and the counter keep folders apart, but an earlier process with the same id
    // may have left one behind.
    fs::remove_all(m_path);
    fs::create_directories(m_path);
    m_log = m_path / "standin.log";
    ::setenv("STANDIN_LOG", m_log.c_str(), 1);
    Add(GANTROVA_FILE, "Gantrova.dll");
}

CEngineFolder::~CEngineFolder()
{
    UnloadEngine();
    ::unsetenv("STANDIN_LOG");
    // With an error code remove_all reports a failure without throwing, which a destructor must
    // not do.
    std::error_code error;
    fs::remove_all(m_path, error);
}

void CEngineFolder::Add(const std::string& builtFile, const std::string& systemName)
{
    fs::copy_file(builtFile, m_path / NWin32::LinuxModuleName(systemName), fs::copy_options::overwrite_existing);
}

fs::path CEngineFolder::AddProgram(const std::string& builtFile, const std::string& systemName,
                                   const std::string& subfolder)
{
    const fs::path folder = m_path / subfolder;
    fs::create_directories(folder);
    const fs::path file = folder / NWin32::LinuxProgramName(systemName);
    fs::copy_file(builtFile, file, fs::copy_options::overwrite_existing);
    return file;
}

void CEngineFolder::Remove(const std::string& systemName)
{
    fs::remove(m_path / NWin32::LinuxModuleName(systemName));
}

void CEngineFolder::LoadEngine()
{
    const fs::path engine = m_path / NWin32::LinuxModuleName("Gantrova.dll");
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the engine's names out of the lookup of libraries loaded later.
    m_engine = dlopen(engine.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, m_engine) << dlerror();
    enter = reinterpret_cast<EnterGantrovaFunc>(dlsym(m_engine, "EnterGantrova"));
    exit = reinterpret_cast<ExitGantrovaFunc>(dlsym(m_engine, "ExitGantrova"));
    ASSERT_NE(nullptr, enter);
    ASSERT_NE(nullptr, exit);
}

void CEngineFolder::UnloadEngine()
{
    if (m_engine)
        dlclose(m_engine);
    // Clearing the handle makes a second call, such as the destructor's, do nothing.
    m_engine = nullptr;
    enter = nullptr;
    exit = nullptr;
}

void* CEngineFolder::Symbol(const char* name) const
{
    return m_engine ? dlsym(m_engine, name) : nullptr;
}

std::vector<std::string> CEngineFolder::Log() const
{
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
