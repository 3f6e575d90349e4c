// The hall-of-fame file "save\HallOfFame.dat", read by the program at every start.
#include "FuzzSupport.h"
#include "HallOfFame.h"
#include "IniFolder.h"
#include "LzBlockPacker.h"

namespace
{
// Puts the body's unpacked length in front as four bytes, lowest first, then the packed body: a
// body of 300 bytes starts the file with 2C 01 00 00.
NFuzz::Bytes FileOf(const NFuzz::Bytes& body)
{
    NFuzz::Bytes file(4 + body.size() + 4);
    for (int i = 0; i < 4; ++i)
        file[i] = static_cast<std::uint8_t>(body.size() >> (8 * i));
    // The buffer starts with room for the body and eight bytes more, and is cut here to the header
    // and the length LzPack returns.
    file.resize(4 + LzBlockPacker().LzPack(body.data(), file.data() + 4, static_cast<std::uint32_t>(body.size())));
    return file;
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    NFuzz::StartIniFolder();
    HallOfFame hall;
    seeds.Add("empty", FileOf(hall.BuildBody()));
    hall.AddEntry({u"Jan van Dijk", 250000, 12, 3});
    // Edge values: an empty name, a negative number and 65535, the most that 16 bits hold.
    hall.AddEntry({u"", -4, 0, 65535});
    hall.AddEntry({u"Isabel de Le\u00f3n", 990000, 40, 8});
    seeds.Add("three entries", FileOf(hall.BuildBody()));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::WriteInput("save/HallOfFame.dat", data, size);
    HallOfFame hall;
    if (!hall.LoadFile())
        return 0;
    NFuzz::NoteAccepted();
    // What was read writes and reads again as the same list.
    const std::vector<HallOfFameEntry> entries = hall.GetEntries();
    NFuzz::Check(hall.SaveFile(), "a loaded hall of fame cannot be written");
    HallOfFame again;
    // A fresh object reads the file, so its entries can only come from what was written.
    NFuzz::Check(again.LoadFile() && again.GetEntries() == entries, "the hall of fame reads back other entries");
    return 0;
}
