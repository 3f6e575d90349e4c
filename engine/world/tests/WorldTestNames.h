#pragma once

#include "IBaseObject.h"

#include <string>

// The decoded name of a scene object, for comparisons and the messages of failed checks; "(none)" for no object.
inline std::string WorldTestName(const IBaseObject* object)
{
    if (!object)
        return "(none)";
    char text[21];
    object->DumpName(text);
    return text;
}
