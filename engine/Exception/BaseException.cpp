/*
 * Stores an exception's fixed texts as strings and gathers caller stack and free info in two
 * streams while it travels up. Null texts become empty strings, so the getters never return null.
 * Delete frees the object itself, so it must have been created with new.
 */
#include "BaseException.h"

#include "CrashReport.h"

namespace
{
std::string Location(const char* file, unsigned line)
{
    return std::string(file ? file : "") + " L" + std::to_string(line);
}
} // namespace

CBaseException::CBaseException(const char* file, unsigned line, const char* error, const char* description)
    : m_description(description ? description : ""), m_error(error ? error : ""), m_thrower(Location(file, line))
{
}

// String streams cannot be copied, so new ones are filled with the text of the old.
CBaseException::CBaseException(const CBaseException& other)
    : NGantrova::IBaseException(other), m_description(other.m_description), m_error(other.m_error),
      m_thrower(other.m_thrower), m_helpLink(other.m_helpLink)
{
    m_callerStack << other.m_callerStack.str();
    m_info << other.m_info.str();
}

CBaseException::~CBaseException() = default;

void CBaseException::AddCaller(const char* file, unsigned line)
{
    m_callerStack << Location(file, line) << '\n';
}

void CBaseException::ReportError() const
{
    NCrashReport::Report(*this);
}

void CBaseException::Delete()
{
    delete this;
}

void CBaseException::AddInfo(const char* text)
{
    if (text)
        m_info << text;
}

const char* CBaseException::StrError() const
{
    // The pointer belongs to the exception and dies with it.
    return m_error.c_str();
}

const char* CBaseException::StrErrorDescription() const
{
    return m_description.c_str();
}

const char* CBaseException::StrThrower() const
{
    return m_thrower.c_str();
}

void CBaseException::HtmlLink(const char* link)
{
    m_helpLink = link ? link : "";
}

const char* CBaseException::HtmlLink() const
{
    return m_helpLink.c_str();
}
