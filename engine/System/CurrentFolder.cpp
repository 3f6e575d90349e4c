/*
 * Saves the process's working folder and restores it on destruction if it could be read. The
 * error-code overloads report file-system failures without throwing, which the destructor relies
 * on.
 */
#include "CurrentFolder.h"

#include "Paths.h"

#include <system_error>

CCurrentFolder::CCurrentFolder()
{
    std::error_code error;
    m_saved = std::filesystem::current_path(error);
    m_valid = !error;
}

CCurrentFolder::~CCurrentFolder()
{
    if (m_valid)
    {
        std::error_code error;
        std::filesystem::current_path(m_saved, error);
    }
}

bool CCurrentFolder::Enter(const std::string& folder)
{
    if (folder.empty())
        return false;
    std::error_code error;
    std::filesystem::current_path(NWin32::ResolvePath(folder), error);
    return !error;
}
