#pragma once

#include <cstdio>
#include <string>

// The name of the numbered part, file or engine object that the pattern makes of the number ("Ship%d" and 3 give
// "Ship3").
inline std::string NumberedName(const char* pattern, int number)
{
    char name[64];
    std::snprintf(name, sizeof name, pattern, number);
    return name;
}
