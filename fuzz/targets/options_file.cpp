// The options file "save\options.sav", read at every start.
#include "FuzzSupport.h"
#include "IniFolder.h"
#include "Options.h"

#include <fstream>
#include <iterator>

// Seeds saves a set of options and offers the resulting bytes, plus a six-byte stub, as starting
// inputs. Each run then puts its input in place of that file, loads it, checks the ranges of four
// fields, and saves and reloads to compare three others or the same ones.
void NFuzz::Seeds(CSeeds& seeds)
{
    NFuzz::StartIniFolder();
    std::filesystem::create_directories(NFuzz::WorkFolder() / "save");
    Options options;
    options.musicVolume = 3;
    options.autoSave = 0;
    NFuzz::Check(options.Save(), "the options cannot be written");
    std::ifstream in(NFuzz::WorkFolder() / "save" / "options.sav", std::ios::binary);
    seeds.Add("saved", Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    seeds.Add("short", Bytes{0, 0, 0, 0, 1, 2});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::WriteInput("save/options.sav", data, size);
    Options options;
    // Marks the field before loading, so that an input shorter than FileSize can show that Load
    // left it alone.
    options.reserved15 = 0xEE;
    // Load must succeed whatever the bytes are, even for an empty input, so every run that gets
    // past here counts as accepted.
    NFuzz::Check(options.Load(), "an existing options file is not read");
    NFuzz::NoteAccepted();
    if (size < Options::FileSize)
        NFuzz::Check(options.reserved15 == 0xEE, "a short file changed a field beyond its end");
    NFuzz::Check(options.viewSwitch <= 1 && options.musicVolume <= 9 && options.gameSpeed <= 2 &&
                     options.detailLevel <= 2,
                 "a field was taken past its range");
    NFuzz::Check(options.Save(), "the options cannot be written");
    Options again;
    NFuzz::Check(again.Load() && again.musicVolume == options.musicVolume && again.autoSave == options.autoSave &&
                     again.reserved15 == options.reserved15,
                 "the options read back other fields");
    return 0;
}
