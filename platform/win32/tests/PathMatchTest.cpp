/*
 * Compares PathMatchSpecA with a table of names and patterns, then passes it null arguments. Case
 * is ignored, '*' takes a run of characters that may be empty, and '?' takes exactly one. The
 * pattern has to cover the name from its first character to its last, so "a.cmsx" fails "*.cms".
 */
#include "PathMatch.h"

#include <gtest/gtest.h>

TEST(PathMatch, WildcardsCaseAndWholeName)
{
    struct Case
    {
        const char* file;
        const char* spec;
        bool match;
    };
    // "abcabd" against "*ab?" needs a second try: the first "ab?" takes "abc" and leaves "abd"
    // over, so '*' has to take "abc" instead.
    const Case cases[] = {
        {"a.cms", "*.cms", true},
        {"A.CMS", "*.cms", true},
        {"x.brq", "*.BRQ", true},
        {"a.cmsx", "*.cms", false},
        {"xa.cms", "a*.cms", false},
        {"cms\\global\\a.cms", "cms\\global\\*.cms", true},
        {"CMS\\Global\\B.cms", "cms\\global\\*.cms", true},
        {"cms\\globalx.cms", "cms\\global\\*.cms", false},
        {"cms\\global\\sub\\a.cms", "cms\\global\\*.cms", true}, // '*' runs over separators
        {"cms/global/a.cms", "cms\\global\\*.cms", false},       // separators compare as characters
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abbc", "a?c", false},
        {"AutoSave_3.brq", "autosave_?.brq", true},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"", "?", false},
        {"abcabd", "*ab?", true},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*ppx", false},
        {"aaa", "a**a", true},
        {"abc", "abc*", true},
        {"ab", "abc*", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathMatchSpecA(c.file, c.spec) != 0, c.match) << '"' << c.file << "\" against \"" << c.spec << '"';
}

TEST(PathMatch, NullNeverMatches)
{
    EXPECT_EQ(PathMatchSpecA(nullptr, "*"), 0);
    EXPECT_EQ(PathMatchSpecA("a", nullptr), 0);
}
