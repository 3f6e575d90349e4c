/*
 * Matches a name against a wildcard pattern in one loop, without recursion or allocation, folding
 * only the letters A to Z.
 */
#include "PathMatch.h"

namespace
{
char Fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

BOOL PathMatchSpecA(LPCSTR file, LPCSTR spec)
{
    if (!file || !spec)
        return FALSE;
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
            // For "*.sav" and "a.b.sav" the first dot matches but "b" is not "s", so the star
            // takes more until ".sav" fits.
            spec = star + 1;
            file = ++resume;
        }
        else
            return FALSE;
    }
    // Stars left over match nothing, so "save*" takes "save".
    while (*spec == '*')
        ++spec;
    return *spec == '\0' ? TRUE : FALSE;
}
