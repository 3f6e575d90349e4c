// A table of display texts as the 2D library takes it from a file's bytes (the same check as for a table
// from the archives). A refused image leaves the table with the texts it had; one that is taken answers every
// id of its index, with placeholders filled.
#include "ByteReader.h"
#include "ByteWriter.h"
#include "FuzzSupport.h"
#include "StringTable.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
NFuzz::Bytes Table(const std::vector<std::pair<std::int32_t, std::u16string>>& texts)
{
    CByteWriter out;
    std::uint32_t offset = static_cast<std::uint32_t>(12 * texts.size());
    for (const auto& [id, text] : texts)
    {
        out.I32(id);
        out.U32(offset);
        out.U32(0);
        offset += static_cast<std::uint32_t>(2 * text.size());
    }
    for (const auto& entry : texts)
    {
        for (char16_t c : entry.second)
            out.U16(c);
    }
    return out.Data();
}

const NFuzz::Bytes& HeldTable()
{
    static const NFuzz::Bytes held = Table({{1, u"Havanna"}, {5, u"%1 kauft %2"}});
    return held;
}

// What the table answers for the ids of the held table and a few others.
std::vector<std::u16string> Answers(const NK2dLib::CStringTable& table)
{
    std::vector<std::u16string> answers;
    for (std::int32_t id : {0, 1, 5, 7, -1})
        answers.push_back(table.FindText(id).value_or(u"(none)"));
    return answers;
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("three texts", Table({{-4, u"Gold"}, {2, u"%1 segelt nach %2, %10%"}, {2, u""}, {900, u"Ende"}}));
    seeds.Add("one text", Table({{0, u"x"}}));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NK2dLib::CStringTable table;
    const void* held = HeldTable().data();
    NFuzz::Check(table.SetData(held, static_cast<std::uint32_t>(HeldTable().size())), "the held table is refused");
    const std::vector<std::u16string> before = Answers(table);
    // A copy of exactly the input's size, so that a read past it is one past the allocation.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
    std::copy(data, data + size, copy.get());
    const void* image = copy.get();
    if (!table.SetData(image, static_cast<std::uint32_t>(size)))
    {
        NFuzz::Check(Answers(table) == before, "a refused table changed the texts");
        return 0;
    }
    NFuzz::NoteAccepted();
    copy.reset(); // the table keeps its own copy
    CByteReader index(data, size);
    index.Skip(4);
    const std::uint32_t entries = index.U32() / 12;
    index = CByteReader(data, size);
    for (std::uint32_t i = 0; i < entries; ++i)
    {
        const std::int32_t id = index.I32();
        index.Skip(8);
        NFuzz::Check(table.FindText(id).has_value(), "an id of the index has no text");
        table.GetText(id, u"Santa Cruz", u"%1", static_cast<const char16_t*>(nullptr));
    }
    return 0;
}
