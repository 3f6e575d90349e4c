/*
 * Stands in for the engine's table so that a test can read back what an exception was given.
 * CRecordingTable overrides just the factory method, which returns a new CRecordedException
 * holding the id, the thrower and the info text added later. Whoever catches one reads its texts
 * first and then calls Delete, which frees it.
 */
#pragma once

// An error table for the extension's tests that keeps what the typed pointers hand their exceptions: the
// engine's own exceptions hide their texts behind the interface.

#include "ErrorDataBase.h"
#include "IGenericException.h"

#include <cstdlib>
#include <string>

class CRecordedException final : public NGantrova::IGenericException
{
public:
    CRecordedException(unsigned id, const char* file, unsigned line)
        : m_id(id), m_thrower(std::string(file) + " L" + std::to_string(line))
    {
    }
    void AddCaller(const char*, unsigned) override {}
    [[noreturn]] void ReportError() const override { std::abort(); }
    // Requires an object made with new, as the table below does.
    void Delete() override { delete this; }
    // Appends, so a text handed over in several pieces reads as one string.
    void AddInfo(const char* text) override { m_info += text; }
    const char* StrError() const override { return ""; }
    const char* StrErrorDescription() const override { return ""; }
    // The returned pointer is good only until Delete.
    const char* StrThrower() const override { return m_thrower.c_str(); }
    void HtmlLink(const char*) override {}
    const char* HtmlLink() const override { return ""; }
    unsigned ErrorCode() const override { return m_id; }

    const std::string& Info() const { return m_info; }

private:
    unsigned m_id;
    std::string m_thrower;
    std::string m_info;
};

class CRecordingTable : public CErrorDataBase
{
public:
    NGantrova::IGenericException* CreateGenericException(unsigned id, const char* file, unsigned line) override
    {
        return new CRecordedException(id, file, line);
    }
};
