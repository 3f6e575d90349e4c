#pragma once

namespace NGantrova
{
// Every engine failure travels as one of these, thrown by pointer. Catchers in other deliverables
// dispose of it through Delete, so the object is always freed in the engine's own heap.
class IBaseException
{
public:
    virtual void AddCaller(const char* file, unsigned line) = 0;
    [[noreturn]] virtual void ReportError() const = 0;
    virtual void Delete() = 0;
    virtual void AddInfo(const char* text) = 0;
    virtual const char* StrError() const = 0;
    virtual const char* StrErrorDescription() const = 0;
    virtual const char* StrThrower() const = 0;
    virtual void HtmlLink(const char* link) = 0;
    virtual const char* HtmlLink() const = 0;

protected:
    // Only Delete destroys an exception.
    virtual ~IBaseException() = default;
};
} // namespace NGantrova
