// The scenario progress file "scenario.dat", read by the game-setup screen.
#include "FuzzSupport.h"
#include "IniFolder.h"
#include "ScenarioFile.h"

#include <fstream>
#include <iterator>

void NFuzz::Seeds(CSeeds& seeds)
{
    NFuzz::StartIniFolder();
    // Writing keeps stored values that are higher, so a file left behind could put other values
    // than 3 and 4 into the seed.
    std::filesystem::remove(NFuzz::WorkFolder() / "scenario.dat");
    WriteScenarioFile(3, 4);
    std::ifstream in(NFuzz::WorkFolder() / "scenario.dat", std::ios::binary);
    seeds.Add("written", Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::WriteInput("scenario.dat", data, size);
    const std::uint8_t group = ReadScenarioGroup();
    const std::uint8_t difficulty = ReadScenarioDifficulty();
    // Only a file of exactly eight bytes counts; an empty, shorter or longer one must read as zero
    // for both values.
    if (size != 8)
    {
        NFuzz::Check(group == 0 && difficulty == 0, "a file of another length gave values");
        return 0;
    }
    NFuzz::NoteAccepted();
    // Writing lower values keeps the stored ones.
    WriteScenarioFile(0, 0);
    // Both values are read from the file again: a stored 3 and 4 must still be 3 and 4 after
    // writing 0 and 0.
    NFuzz::Check(ReadScenarioGroup() == group && ReadScenarioDifficulty() == difficulty,
                 "writing lower values changed the stored ones");
    return 0;
}
