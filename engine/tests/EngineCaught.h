#pragma once

#include "BaseException.h"
#include "GenericException.h"

#include <functional>
#include <string>

// The error id, info text, thrower (source and line) and callers of an engine exception that an action throws, for the
// tests of the engine and of the code on top of it; the exception is deleted.
struct SEngineCaught
{
    bool thrown = false;
    long id = -1; // -1 for an exception that is not a generic one
    std::string info;
    std::string thrower;
    std::string callers;
};

inline SEngineCaught CatchEngineException(const std::function<void()>& action)
{
    SEngineCaught caught;
    try
    {
        action();
    }
    catch (CBaseException* e)
    {
        caught.thrown = true;
        if (auto* generic = dynamic_cast<CGenericException*>(e))
            caught.id = static_cast<long>(generic->ErrorCode());
        caught.info = e->InfoStream().str();
        caught.thrower = e->StrThrower();
        caught.callers = e->CallerStackText();
        e->Delete();
    }
    return caught;
}
