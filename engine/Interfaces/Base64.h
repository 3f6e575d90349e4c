#pragma once

#include <cstdint>
#include <iosfwd>

// An object name of 1 to 20 characters packed six bits each into four words, so that names compare as
// values and serve as keys of ordered maps. Character i sits in bits 6i to 6i + 5 of the 128-bit number
// whose lowest word is the first; the top two bits hold the state, and a name that is not valid keeps no
// other bit. Despite the name this is not the Base64 text encoding.
class CBase64
{
public:
    // The state of a name not yet given: empty.
    CBase64();
    CBase64(const char* text);

    // Fills a buffer of at least 21 characters, without trailing blanks; false and an empty text for a
    // name that is not valid.
    bool GetString(char* out) const;
    bool CheckOk() const;
    // As above, and copies the state's message into a buffer of at least 16 characters.
    bool CheckOk(char* message) const;
    std::uint32_t Word(unsigned index) const { return m_words[index & 3]; }

    bool operator==(const CBase64& other) const;
    bool operator!=(const CBase64& other) const { return !(*this == other); }
    // Word by word from the lowest: a total order for map keys, not an alphabetical one.
    bool operator<(const CBase64& other) const;

private:
    void CodeIn(const char* text);

    std::uint32_t m_words[4];
};

// Writes the name's text, nothing for a name that is not valid.
std::ostream& operator<<(std::ostream& out, const CBase64& name);
// Reads one whitespace-delimited word and packs at most its first 23 characters; a failed read leaves the
// name as it was.
std::istream& operator>>(std::istream& in, CBase64& name);
