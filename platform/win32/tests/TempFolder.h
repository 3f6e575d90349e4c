#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

// A fresh folder per test, removed afterwards. Its name holds the process and the running test, so
// tests that run side by side, or one after another in one program, never share a folder.
class CTempFolder
{
public:
    explicit CTempFolder(const std::string& tag) : m_path(std::filesystem::temp_directory_path() / Name(tag))
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~CTempFolder() { std::filesystem::remove_all(m_path); }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    std::filesystem::path Write(const std::string& relative, std::string_view bytes) const
    {
        const std::filesystem::path file = m_path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

    std::string Read(const std::string& relative) const
    {
        std::ifstream in(m_path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    static std::string Name(const std::string& tag)
    {
        std::string name = "vendral_" + tag + "_" + std::to_string(::getpid());
        if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
            name += std::string("_") + test->test_suite_name() + "_" + test->name();
        std::replace(name.begin(), name.end(), '/', '_'); // parameterised tests are named "Suite/Case/0"
        return name;
    }

    std::filesystem::path m_path;
};

// A fresh folder that is the current directory while it lives, for code that reads relative names;
// the caller's directory comes back before the folder is removed.
class CCurrentTempFolder : public CTempFolder
{
public:
    explicit CCurrentTempFolder(const std::string& tag) : CTempFolder(tag), m_caller(std::filesystem::current_path())
    {
        std::filesystem::current_path(Path());
    }
    ~CCurrentTempFolder() { std::filesystem::current_path(m_caller); }

private:
    std::filesystem::path m_caller;
};

// Points TMPDIR somewhere else while it lives.
class CTempDirSetting
{
public:
    explicit CTempDirSetting(const std::string& value)
    {
        if (const char* old = std::getenv("TMPDIR"))
            m_old = old, m_had = true;
        ::setenv("TMPDIR", value.c_str(), 1);
    }
    ~CTempDirSetting()
    {
        if (m_had)
            ::setenv("TMPDIR", m_old.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::string m_old;
    bool m_had = false;
};

// Sets an environment variable (or removes it for null) while it lives.
class CEnvironmentSetting
{
public:
    CEnvironmentSetting(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~CEnvironmentSetting()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    CEnvironmentSetting(const CEnvironmentSetting&) = delete;
    CEnvironmentSetting& operator=(const CEnvironmentSetting&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};
