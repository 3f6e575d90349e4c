// An object name from a scene or a text stream, packed into four words by the text constructor and by the
// stream read. A failed stream read leaves the name as it was; a valid name written out reads back equal.
#include "Base64.h"
#include "FuzzSupport.h"

#include <cstring>
#include <sstream>
#include <string>

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("text", WithOptions({0}, BytesOf("Main_Mast")));
    seeds.Add("stream", WithOptions({1}, BytesOf("  Mast\tabcdefghijklmnopqrstuvwxyz1234 next")));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CInput input(data, size);
    const bool fromStream = input.Choice(2) == 1;
    const std::string text(reinterpret_cast<const char*>(input.Rest()), input.RestSize());
    if (!fromStream)
    {
        const CBase64 name(text.c_str());
        char out[21];
        char message[16];
        if (!name.CheckOk(message))
        {
            NFuzz::Check(std::memchr(message, 0, sizeof message) != nullptr, "a state's message is not terminated");
            return 0;
        }
        NFuzz::NoteAccepted();
        NFuzz::Check(name.GetString(out), "a valid name gives no text");
        // Trailing blanks are not kept, so a name of blanks alone gives no text to pack again.
        if (out[0] != '\0')
            NFuzz::Check(CBase64(out) == name, "a valid name's text packs into another name");
        return 0;
    }
    std::istringstream in(text);
    CBase64 name("Vorher");
    for (int word = 0; word < 16; ++word)
    {
        const CBase64 before = name;
        if (!(in >> name))
        {
            NFuzz::Check(name == before, "a failed read changed the name");
            break;
        }
        NFuzz::NoteAccepted();
        std::ostringstream out;
        out << name;
        if (name.CheckOk())
            NFuzz::Check(CBase64(out.str().c_str()) == name, "a name that was read writes a text of another name");
    }
    return 0;
}
