#pragma once

#include "IBaseException.h"

#include <sstream>
#include <string>

// The common body of the engine's exceptions: texts, thrower, caller stack and free info.
class CBaseException : public NGantrova::IBaseException
{
public:
    void AddCaller(const char* file, unsigned line) override;
    [[noreturn]] void ReportError() const override;
    void Delete() override;
    void AddInfo(const char* text) override;
    const char* StrError() const override;
    const char* StrErrorDescription() const override;
    const char* StrThrower() const override;
    void HtmlLink(const char* link) override;
    const char* HtmlLink() const override;

    const std::string& Error() const { return m_error; }
    const std::string& ErrorDescription() const { return m_description; }
    const std::string& Thrower() const { return m_thrower; }
    const std::ostringstream& CallerStack() const { return m_callerStack; }
    const std::ostringstream& InfoStream() const { return m_info; }
    std::ostringstream& InfoStream() { return m_info; }

    // Whole texts of the two streams; the view of a stream can't be handed out as a C string.
    std::string CallerStackText() const { return m_callerStack.str(); }
    std::string InfoText() const { return m_info.str(); }

protected:
    CBaseException(const char* file, unsigned line, const char* error, const char* description);
    CBaseException(const CBaseException& other);
    CBaseException& operator=(const CBaseException&) = delete;
    ~CBaseException() override;

private:
    std::string m_description;
    std::string m_error;
    std::string m_thrower;
    std::string m_helpLink;
    std::ostringstream m_callerStack;
    std::ostringstream m_info;
};
