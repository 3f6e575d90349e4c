// A "partmap.007" file of the 2D library. The map keeps what it held before, whether the file is taken or
// refused, and every page name it holds fits the 511 characters of its field.
#include "ChunkFile.h"
#include "HashName.h"
#include "IniFolder.h"
#include "PartMap.h"

#include <fstream>
#include <iterator>

void NFuzz::Seeds(CSeeds& seeds)
{
    StartIniFolder();
    const std::string path = (WorkFolder() / "seed.007").string();
    {
        NK2dLib::CChunkFile out;
        Check(out.Open(path.c_str(), NK2dLib::CChunkStream::MODE_WRITE), "the seed map is not written");
        out << std::uint32_t{2} << NK2dLib::HashName("button") << "scripts\\buttons.ini.00000001" << std::uint32_t{3}
            << NK2dLib::HashName("frame") << "" << std::uint32_t{0};
    }
    std::ifstream in(path, std::ios::binary);
    seeds.Add("two entries", Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::WriteInput("fuzz.007", data, size);
    NK2dLib::CPartMap map;
    map.AddPart("held.page", "held", 9);
    const bool taken = map.LoadPartMap("fuzz.007");
    if (taken)
        NFuzz::NoteAccepted();
    const NK2dLib::CPartMap::SEntry* held = map.Lookup(NK2dLib::HashName("held"));
    NFuzz::Check(held && held->pageFileName == "held.page" && held->index == 9, "the map lost what it held");
    NFuzz::Check(map.GetSize() <= 1 + size / 12, "the map holds more entries than the file can");
    for (std::uint32_t hash = 0; hash < 64; ++hash)
        if (const NK2dLib::CPartMap::SEntry* entry = map.Lookup(hash))
            NFuzz::Check(entry->pageFileName.size() < NK2dLib::CPartMap::kPageNameSize, "a page name is too long");
    return 0;
}
