// The information block at the start of every save game, as the load screen reads it from any file in "Save".
#include "ByteReader.h"
#include "ByteWriter.h"
#include "ExeptInfo.h"
#include "FuzzSupport.h"
#include "IniFolder.h"
#include "SaveGameInfo.h"

namespace
{
NFuzz::Bytes BlockOf(const SaveGameInfo& info)
{
    CByteWriter out;
    info.Serialize(out);
    return out.Take();
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    NFuzz::StartIniFolder();
    SaveGameInfo info;
    info.firstName = u"Jan";
    info.houseName = u"van Dijk";
    // One character, the client number, so the picture belonging to this block is "run/2.bmp", the
    // file written below.
    info.pictureName.assign(1, '2');
    info.money = 100000;
    seeds.Add("no picture", BlockOf(info));
    NFuzz::WriteFile(NFuzz::WorkFolder() / "run" / "2.bmp", BytesOf("BM a picture"));
    // The fields are the same as in the first seed; only the picture file written in between can
    // tell the two blocks apart, so the order matters.
    seeds.Add("picture", BlockOf(info));
    std::filesystem::remove_all(NFuzz::WorkFolder() / "run");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::StartIniFolder();
    // A picture left by an earlier input would make the check after a refusal fail.
    std::filesystem::remove_all(NFuzz::WorkFolder() / "run");
    SaveGameInfo info;
    // A value other than the default, so that a refused parse which clears or half fills the
    // fields shows up in the comparison.
    info.firstName = u"before";
    const NFuzz::Bytes before = BlockOf(info);
    CByteReader in(data, size);
    try
    {
        info.Parse(in, 502, 1);
    }
    catch (const CExeptInfo&)
    {
        NFuzz::Check(BlockOf(info) == before, "a refused block changed the information");
        NFuzz::Check(!std::filesystem::exists(NFuzz::WorkFolder() / "run"), "a refused block wrote a picture");
        return 0;
    }
    NFuzz::NoteAccepted();
    // Only a client number names a picture file, and only inside "run".
    for (const auto& entry : std::filesystem::recursive_directory_iterator(NFuzz::WorkFolder()))
    {
        const std::string name = entry.path().filename().string();
        // "2.bmp" passes; "8.bmp" fails on its digit and "12.bmp" on its length of six.
        const bool picture = entry.path().parent_path().filename() == "run" && name.size() == 5 && name[0] >= '0' &&
                             name[0] <= '7' && entry.path().extension() == ".bmp";
        NFuzz::Check(entry.is_directory() || picture || entry.path().parent_path() == NFuzz::WorkFolder(),
                     "a parsed block wrote a file outside the picture files");
    }
    // The round trip starts from the parsed fields, not from the input, so the input may carry
    // bytes after its block, while the block saved here must be read to its end.
    const NFuzz::Bytes saved = BlockOf(info);
    SaveGameInfo again;
    CByteReader back(saved);
    again.Parse(back, 502, 0);
    NFuzz::Check(back.AtEnd() && BlockOf(again) == saved, "the information block reads back other fields");
    return 0;
}
