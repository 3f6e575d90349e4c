/*
 * Checks how CBase64 packs a name of up to twenty characters, six bits each, into four 32-bit
 * words, and how it reports text that it cannot pack. Two case tables compare the raw words, the
 * state and the text that comes back out. The later tests rely on that layout for trailing blanks,
 * equality, use as a map key and stream input and output.
 */
#include "Base64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>

namespace
{
// The buffer holds twenty characters and the terminator. GetString's result can be ignored here:
// for a name that is not valid it leaves an empty text.
std::string Unpacked(const CBase64& name)
{
    char text[21];
    name.GetString(text);
    return text;
}
} // namespace

// Words worked out by hand from the character codes: character i in bits 6i to 6i + 5.
TEST(Base64Test, PackedWords)
{
    // A blank is 0, a is 1, A 27, Z 52, 0 53, 9 62 and _ 63. Slot 5 starts at bit 30, so the six
    // set bits of _ split into two in w0 (0xC0000000) and four in w1 (0xF).
    struct SCase
    {
        std::string text;
        std::uint32_t w0, w1, w2, w3;
        std::string unpacked;
    } cases[] = {
        {"a", 1, 0, 0, 0, "a"},
        {"b", 2, 0, 0, 0, "b"},
        {"ba", 2 + 1 * 64, 0, 0, 0, "ba"},
        {"Z9", 52 + 62 * 64, 0, 0, 0, "Z9"},
        {"A0", 27 + 53 * 64, 0, 0, 0, "A0"},
        // Slot 5 straddles w0 and w1, slot 10 w1 and w2; slot 16 starts w3.
        {"     _", 0xC0000000u, 0xF, 0, 0, "     _"},
        {"          _", 0, 0xF0000000u, 3, 0, "          _"},
        {std::string(16, ' ') + "a", 0, 0, 0, 1, std::string(16, ' ') + "a"},
        {std::string(19, ' ') + "_", 0, 0, 0, 63u << 18, std::string(19, ' ') + "_"},
        // Blanks only: valid, all zero, and the empty text again.
        {"   ", 0, 0, 0, 0, ""},
    };
    for (const SCase& c : cases)
    {
        const CBase64 name(c.text.c_str());
        EXPECT_TRUE(name.CheckOk()) << c.text;
        EXPECT_EQ(c.w0, name.Word(0)) << c.text;
        EXPECT_EQ(c.w1, name.Word(1)) << c.text;
        EXPECT_EQ(c.w2, name.Word(2)) << c.text;
        EXPECT_EQ(c.w3, name.Word(3)) << c.text;
        EXPECT_EQ(c.unpacked, Unpacked(name)) << c.text;
    }
}

TEST(Base64Test, States)
{
    // The top two bits of w3 tell the errors apart. Twenty characters reach only bit 23 of w3, so
    // a packed name cannot look like an error. A wrong character outranks excess length, even in
    // the 21st place.
    struct SCase
    {
        std::string text;
        std::uint32_t w3;
        const char* message;
    } cases[] = {
        {"Mast", 0, "OK"},
        {"", 0x40000000u, "Zero Lenght"},
        {"abcdefghijklmnopqrstu", 0x80000000u, "Out Of Range"},
        {std::string(30, 'x'), 0x80000000u, "Out Of Range"},
        {"-", 0xC0000000u, "Wrong Character"},
        {"Main-Mast", 0xC0000000u, "Wrong Character"},
        {"abcdefghijklmnopqrs-", 0xC0000000u, "Wrong Character"},
        {"abcdefghijklmnopqrst-", 0xC0000000u, "Wrong Character"},
        {"-" + std::string(39, 'a'), 0xC0000000u, "Wrong Character"},
        {"\xE4rger", 0xC0000000u, "Wrong Character"},
    };
    for (const SCase& c : cases)
    {
        const CBase64 name(c.text.c_str());
        // Holds for this table only because its valid text is short; a name of seventeen or more
        // characters can have bits set in w3 and still be valid.
        const bool valid = c.w3 == 0;
        // The longest message, "Wrong Character", takes 15 characters and the terminator, which
        // fills this buffer exactly.
        char message[16] = "";
        EXPECT_EQ(valid, name.CheckOk(message)) << c.text;
        EXPECT_STREQ(c.message, message) << c.text;
        EXPECT_EQ(valid, name.CheckOk()) << c.text;
        if (valid)
            continue;
        EXPECT_EQ(c.w3, name.Word(3)) << c.text;
        EXPECT_EQ(0u, name.Word(0) | name.Word(1) | name.Word(2)) << c.text;
        // Filled beforehand so that the check below shows GetString emptying the buffer when it
        // fails.
        char text[21] = "unchanged";
        EXPECT_FALSE(name.GetString(text)) << c.text;
        EXPECT_STREQ("", text) << c.text;
    }
}

TEST(Base64Test, TwentyCharactersRoundTrip)
{
    // Exactly twenty characters, so every slot is used, including the two that straddle words.
    const CBase64 name("Abcdefghij_0123456Zz");
    ASSERT_TRUE(name.CheckOk());
    EXPECT_EQ("Abcdefghij_0123456Zz", Unpacked(name));
}

TEST(Base64Test, TrailingBlanksDoNotSurviveInnerOnesDo)
{
    const CBase64 plain("Main Mast");
    const CBase64 padded("Main Mast  ");
    // A blank packs to zero, just like an unused slot, so the padded name has the same words.
    EXPECT_TRUE(plain == padded);
    EXPECT_EQ("Main Mast", Unpacked(plain));
    EXPECT_EQ("Main Mast", Unpacked(padded));
}

TEST(Base64Test, NameNotGivenIsEmpty)
{
    const CBase64 name;
    EXPECT_FALSE(name.CheckOk());
    EXPECT_TRUE(name == CBase64(""));
}

TEST(Base64Test, EqualityAndOrder)
{
    // The expected order agrees with the packed numbers: a is 1, b is 2 and ba is 2 + 1 * 64 = 66.
    const CBase64 a("a"), b("b"), ba("ba");
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b < ba);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < a);

    // Equal exactly when all four words are: these two differ only in w3.
    const CBase64 lowA((std::string(16, ' ') + "a").c_str());
    const CBase64 lowB((std::string(16, ' ') + "b").c_str());
    EXPECT_TRUE(lowA != lowB);
    EXPECT_FALSE(lowA == lowB);
    EXPECT_TRUE(lowA < lowB);
    EXPECT_TRUE(CBase64("Mast") == CBase64("Mast"));
    EXPECT_TRUE(CBase64("Mast") != CBase64("mast"));
    EXPECT_TRUE(CBase64("   ") != CBase64("")) << "blanks only are valid, the empty text is not";

    std::map<CBase64, int> objects{{CBase64("Hull"), 1}, {CBase64("Mast"), 2}, {CBase64("Sail"), 3}};
    ASSERT_NE(objects.end(), objects.find(CBase64("Mast")));
    EXPECT_EQ(2, objects.find(CBase64("Mast"))->second);
    EXPECT_EQ(objects.end(), objects.find(CBase64("Deck")));
}

TEST(Base64Test, TextStreams)
{
    std::ostringstream out;
    // A name that is not valid writes nothing, so the two bars end up side by side.
    out << CBase64("Main_Mast") << '|' << CBase64("a-b") << '|';
    EXPECT_EQ("Main_Mast||", out.str());

    // The middle word has 30 characters. If reading stopped at the twentieth, the rest of it would
    // land in third instead of "next".
    std::istringstream in("  Mast\tabcdefghijklmnopqrstuvwxyz1234 next");
    CBase64 first, second, third;
    in >> first >> second >> third;
    EXPECT_TRUE(first == CBase64("Mast"));
    char message[16];
    EXPECT_FALSE(second.CheckOk(message));
    EXPECT_STREQ("Out Of Range", message);
    EXPECT_TRUE(third == CBase64("next")) << "the long word is read whole";

    // The stream reached its end while reading "next", so this extraction fails before it gets a
    // word.
    CBase64 kept("Keep");
    in >> kept;
    EXPECT_TRUE(kept == CBase64("Keep")) << "a failed read leaves the name alone";
}
