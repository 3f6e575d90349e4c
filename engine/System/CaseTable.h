#pragma once

// A character-folding table with comparison, search and wildcard matching over folded characters.
class CCaseTable
{
public:
    // 0 identity, 1 letters and the umlauts to lower case, 2 as 1 and the backslash as slash.
    explicit CCaseTable(int mode);

    int Compare(const char* a, const char* b) const;
    int CompareN(const char* a, const char* b, unsigned n) const;
    int Find(const char* text, const char* pattern) const;
    bool MatchWildcard(const char* pattern, const char* text) const;

    unsigned char Fold(char c) const { return m_table[static_cast<unsigned char>(c)]; }

private:
    unsigned char m_table[256];
};
