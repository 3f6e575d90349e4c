#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// A fresh folder per test, removed afterwards.
class CTempFolder
{
public:
    explicit CTempFolder(const std::string& tag)
        : m_path(std::filesystem::temp_directory_path() / ("vendral_" + tag + "_" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~CTempFolder() { std::filesystem::remove_all(m_path); }

    const std::filesystem::path& Path() const { return m_path; }

    std::filesystem::path Write(const std::string& relative, std::string_view bytes) const
    {
        const std::filesystem::path file = m_path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

private:
    std::filesystem::path m_path;
};
