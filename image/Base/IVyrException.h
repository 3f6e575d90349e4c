#pragma once

// The image library's only error report. It is thrown as a pointer; the catcher reads it and gives it
// back with Release.
class IVyrException
{
public:
    virtual int Code() const = 0;
    virtual void Release() = 0;
    // A fixed English message ending in a line feed.
    virtual const char* Text() const = 0;

protected:
    ~IVyrException() = default;
};
