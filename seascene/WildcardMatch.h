#pragma once

// Name matching with '?' (one character) and '*' (any run) over folded characters, as the sea scene's parts
// match the names of scene nodes.

// Entry i is the folded form of byte i. Mode 0 folds nothing; any other mode folds A to Z and the Windows-1252
// umlauts Ä, Ö and Ü to lower case, and mode 2 also '\' to '/'.
struct CaseFoldTable
{
    explicit CaseFoldTable(int mode);

    unsigned char entry[256];
};

// 1 when the name matches the pattern, else 0. A '*' with more pattern after it takes any run, the empty one
// included ('a*c' matches "ac"), but a '*' reached when the name has ended fails ('ab*' does not match "ab"), and
// a '*' in the name where the pattern has one counts as an equal character.
int WildcardMatch(const CaseFoldTable& table, const char* pattern, const char* name);
