#pragma once

#include "Application.h"
#include "LibraryGlobals.h"

#include <cstdarg>
#include <string>

// A text table that shows how a text was asked for: "T<id>(a,b)" with the argument texts, "T<id>()" without.
// It stands in for the application while it lives.
class CFakeTextApplication : public NK2dLib::CApplication
{
public:
    CFakeTextApplication() : m_previous(NK2dLib::g_pApplication) { NK2dLib::g_pApplication = this; }
    ~CFakeTextApplication() override { NK2dLib::g_pApplication = m_previous; }

    bool LoadString(std::uint32_t id, std::u16string& text) override
    {
        text = Ascii("T" + std::to_string(id) + "()");
        return true;
    }
    bool FormatString(std::uint32_t id, std::u16string& text, std::va_list arguments) override
    {
        text = Ascii("T" + std::to_string(id) + "(");
        bool first = true;
        while (const char16_t* argument = va_arg(arguments, const char16_t*))
        {
            if (!first)
                text += u',';
            text += argument;
            first = false;
        }
        text += u')';
        return true;
    }

    static std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

private:
    NK2dLib::CApplication* m_previous;
};

// "T<id>()" for a plain text of the fake table.
inline std::u16string FakeText(std::uint32_t id)
{
    return CFakeTextApplication::Ascii("T" + std::to_string(id) + "()");
}
