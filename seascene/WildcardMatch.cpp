/*
 * Compares a pattern and a name byte by byte through the same fold table, so case and slash rules
 * hold for both strings, and calls itself again only for the text after a '*'.
 */
#include "WildcardMatch.h"

CaseFoldTable::CaseFoldTable(int mode)
{
    for (int i = 0; i < 256; ++i)
        entry[i] = static_cast<unsigned char>(i);
    if (mode == 0)
        return;
    for (int c = 'A'; c <= 'Z'; ++c)
        entry[c] = static_cast<unsigned char>(c - 'A' + 'a');
    entry[0xC4] = 0xE4;
    entry[0xD6] = 0xF6;
    entry[0xDC] = 0xFC;
    if (mode == 2)
        entry[static_cast<unsigned char>('\\')] = '/';
}

namespace
{
unsigned char Folded(const CaseFoldTable& table, const char* at)
{
    // The cast keeps the index in 0 to 255 where char is signed; 0xC4 would otherwise index before
    // the table.
    return table.entry[static_cast<unsigned char>(*at)];
}
} // namespace

int WildcardMatch(const CaseFoldTable& table, const char* pattern, const char* name)
{
    for (;;)
    {
        const unsigned char a = Folded(table, pattern);
        const unsigned char b = Folded(table, name);
        if (a == 0 || b == 0)
            return a == 0 && b == 0 ? 1 : 0;
        if (a == b || a == '?')
        {
            ++pattern;
            ++name;
            continue;
        }
        if (a != '*')
            return 0;
        ++pattern;
        if (Folded(table, pattern) == 0)
            return 1;
        // Tries the remaining pattern at each later start: 'a*c' against "abc" fails at 'b', then
        // matches at 'c'.
        for (; *name != 0; ++name)
            if (WildcardMatch(table, pattern, name))
                return 1;
        return 0;
    }
}
