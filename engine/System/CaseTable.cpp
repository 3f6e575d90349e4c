/*
 * Fills a 256-entry table once and sends every character comparison through it, so the mode given
 * at construction decides which characters count as equal. Compare and Find rest on CompareN,
 * while MatchWildcard folds for itself.
 */
#include "CaseTable.h"

#include <cstring>
#include <limits>

CCaseTable::CCaseTable(int mode)
{
    for (int c = 0; c < 256; ++c)
        m_table[c] = static_cast<unsigned char>(c);
    if (mode >= 1)
    {
        for (int c = 'A'; c <= 'Z'; ++c)
            m_table[c] = static_cast<unsigned char>(c - 'A' + 'a');
        m_table[0xC4] = 0xE4;
        m_table[0xD6] = 0xF6;
        m_table[0xDC] = 0xFC;
    }
    if (mode >= 2)
        m_table[static_cast<unsigned char>('\\')] = '/';
}

// Both texts end with their zero, so a limit above any length compares them whole.
int CCaseTable::Compare(const char* a, const char* b) const
{
    return CompareN(a, b, std::numeric_limits<unsigned>::max());
}

int CCaseTable::CompareN(const char* a, const char* b, unsigned n) const
{
    for (unsigned i = 0; i < n; ++i, ++a, ++b)
    {
        const unsigned char fa = Fold(*a), fb = Fold(*b);
        // Order follows the folded values: with mode 1, "B" sorts after "_" because 'b' is 98 and
        // '_' is 95, although 'B' is 66.
        if (fa != fb)
            return fa > fb ? 1 : -1;
        // Testing one text is enough, since no other character folds to zero and both therefore
        // end here.
        if (*a == '\0')
            return 0;
    }
    return 0;
}

int CCaseTable::Find(const char* text, const char* pattern) const
{
    if (!text || !pattern || !*pattern)
        return -1;
    const auto length = static_cast<unsigned>(std::strlen(pattern));
    const unsigned char first = Fold(*pattern);
    // A pattern longer than the rest of the text is harmless: CompareN stops at the text's zero,
    // which differs from the pattern's character.
    for (int i = 0; text[i] != '\0'; ++i)
        if (Fold(text[i]) == first && CompareN(text + i, pattern, length) == 0)
            return i;
    return -1;
}

bool CCaseTable::MatchWildcard(const char* pattern, const char* text) const
{
    while (*pattern && *text && (Fold(*pattern) == Fold(*text) || *pattern == '?'))
    {
        ++pattern;
        ++text;
    }
    if (!*pattern || !*text)
        return !*pattern && !*text;
    if (*pattern != '*')
        return false;
    ++pattern;
    if (!*pattern)
        return true;
    // Tries the rest of the pattern at each remaining position: for "*.txt" and "a.txt" the try at
    // "a.txt" fails and the one at ".txt" succeeds.
    for (; *text; ++text)
        if (MatchWildcard(pattern, text))
            return true;
    return false;
}
