#pragma once

#include <cstdio>
#include <cstdlib>

// Stand-in libraries tell the tests what happened to them through the file named by STANDIN_LOG.
inline void StandInLog(const char* what, const char* who)
{
    const char* path = std::getenv("STANDIN_LOG");
    if (!path)
        return;
    if (std::FILE* log = std::fopen(path, "a"))
    {
        std::fprintf(log, "%s %s\n", what, who);
        std::fclose(log);
    }
}
