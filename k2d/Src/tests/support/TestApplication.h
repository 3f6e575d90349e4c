#pragma once

#include "Application.h"
#include "StringTable.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The application for the library's tests: string services over CStringTable as the Win32 form keeps them
// (tables by lower-cased path "Scripts\<name>.res", asked in key order), and a record of the frame, sound and
// cursor calls.
class CTestApplication : public NK2dLib::CApplication
{
public:
    NK2dLib::CScreenRect GetScreenRect() override { return NK2dLib::CScreenRect(0, 0, 800, 600); }
    std::int32_t GetScreenWidth() override { return 800; }
    std::int32_t GetScreenHeight() override { return 600; }

    std::u16string GetString(std::uint32_t id) override
    {
        std::u16string text;
        LoadString(id, text);
        return text;
    }
    bool LoadString(std::uint32_t id, char16_t* buffer, std::uint32_t size) override
    {
        std::u16string text;
        LoadString(id, text);
        return CopyOut(text, buffer, size);
    }
    bool LoadString(std::uint32_t id, std::u16string& text) override
    {
        text.clear();
        for (const auto& [key, table] : m_tables)
            if (std::optional<std::u16string> found = table->FindText(static_cast<std::int32_t>(id));
                found && !found->empty())
            {
                text = *found;
                break;
            }
        return !text.empty();
    }
    bool FormatString(std::uint32_t id, char16_t* buffer, std::uint32_t size, ...) override
    {
        std::va_list arguments;
        va_start(arguments, size);
        std::u16string text;
        FormatString(id, text, arguments);
        va_end(arguments);
        return CopyOut(text, buffer, size);
    }
    bool FormatString(std::uint32_t id, std::u16string& text, ...) override
    {
        std::va_list arguments;
        va_start(arguments, text);
        const bool found = FormatString(id, text, arguments);
        va_end(arguments);
        return found;
    }
    bool FormatString(std::uint32_t id, std::u16string& text, std::va_list arguments) override
    {
        text.clear();
        for (const auto& [key, table] : m_tables)
        {
            std::va_list copy;
            va_copy(copy, arguments);
            text = table->GetTextV(static_cast<std::int32_t>(id), copy);
            va_end(copy);
            if (!text.empty())
                break;
        }
        return !text.empty();
    }
    std::u16string FormatString(std::uint32_t id, ...) override
    {
        std::va_list arguments;
        va_start(arguments, id);
        std::u16string text;
        FormatString(id, text, arguments);
        va_end(arguments);
        return text;
    }
    bool LoadStringTable(const char* name) override
    {
        calls.push_back(std::string("LoadStringTable ") + name);
        if (!name || !*name)
            return false;
        std::string path = std::string("Scripts\\") + name + ".res";
        std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
        if (m_tables.count(path))
            return false;
        auto table = std::make_unique<NK2dLib::CStringTable>();
        if (!table->Load(path.c_str()))
            return false;
        m_tables.emplace(path, std::move(table));
        return true;
    }
    void UnloadStringTable(const char* name) override
    {
        calls.push_back(std::string("UnloadStringTable ") + name);
        std::string path = std::string("Scripts\\") + name + ".res";
        std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
        m_tables.erase(path);
    }
    bool LoadStringTableFromMemory(const char* name, const void* data, std::uint32_t size) override
    {
        auto table = std::make_unique<NK2dLib::CStringTable>();
        if (!table->SetData(data, size))
            return false;
        m_tables[std::string("RESTYPE_BIN:") + name] = std::move(table);
        return true;
    }
    void UnloadStringTableFromMemory(const char* name) override { m_tables.erase(std::string("RESTYPE_BIN:") + name); }
    void StartSound() override { calls.push_back("StartSound"); }
    void StopSound() override { calls.push_back("StopSound"); }
    bool BeginFrame() override
    {
        calls.push_back("BeginFrame");
        return beginSucceeds;
    }
    bool EndFrame() override
    {
        calls.push_back("EndFrame");
        return true;
    }
    bool PresentFrame() override
    {
        calls.push_back("PresentFrame");
        return true;
    }
    void ShowSystemCursor() override { calls.push_back("ShowSystemCursor"); }
    void HideSystemCursor() override { calls.push_back("HideSystemCursor"); }

    bool HasTable(const std::string& key) const { return m_tables.count(key) != 0; }

    std::vector<std::string> calls;
    bool beginSucceeds = true;

private:
    static bool CopyOut(const std::u16string& text, char16_t* buffer, std::uint32_t size)
    {
        if (!buffer || size == 0)
            return false;
        const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
        std::copy_n(text.begin(), n, buffer);
        buffer[n] = u'\0';
        return n > 0;
    }

    std::map<std::string, std::unique_ptr<NK2dLib::CStringTable>> m_tables;
};
