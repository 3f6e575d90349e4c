#pragma once

#include <filesystem>

// Keeps the working folder of the moment and puts it back when it goes, on every return and throw.
class CCurrentFolder
{
public:
    CCurrentFolder();
    ~CCurrentFolder();
    CCurrentFolder(const CCurrentFolder&) = delete;
    CCurrentFolder& operator=(const CCurrentFolder&) = delete;

    // Makes the folder current; false when it cannot be entered.
    static bool Enter(const std::string& folder);

private:
    std::filesystem::path m_saved;
    bool m_valid;
};
