#include "PathMatch.h"

namespace
{
char Fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

int PathMatchSpecA(const char* file, const char* spec)
{
    if (!file || !spec)
        return 0;
    // Greedy match that, on a mismatch, lets the last '*' swallow one more character.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*file)
    {
        if (*spec == '*')
        {
            star = spec++;
            resume = file;
        }
        else if (*spec && (*spec == '?' || Fold(*spec) == Fold(*file)))
        {
            ++spec;
            ++file;
        }
        else if (star)
        {
            spec = star + 1;
            file = ++resume;
        }
        else
            return 0;
    }
    while (*spec == '*')
        ++spec;
    return *spec == '\0' ? 1 : 0;
}
