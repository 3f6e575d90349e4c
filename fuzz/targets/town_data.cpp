// The towns' fixed data "./Data/StadtDaten.ini", read town by town as the game does.
#include "IniFolder.h"
#include "Stadt.h"
#include "StadtDatenRecord.h"

#include <cstring>

void NFuzz::Seeds(CSeeds& seeds)
{
    // The second town leaves out most keys, so the reader also meets absent ones. There is no
    // third section, so the loop below ends at n = 2 after two accepted towns.
    seeds.Add("two towns", std::string("[Stadt0]\r\n"
                                       "Name=Porto Seguro\r\n"
                                       "Stadtposition=100,50\r\n"
                                       "PosName=110,40\r\n"
                                       "Anfahrt=90,60\r\n"
                                       "NameAusrichtung=r\r\n"
                                       "MeerAusrichtung=3\r\n"
                                       "[Stadt1]\r\n"
                                       "Name=Santa Cruz\r\n"
                                       "Stadtposition=300,200\r\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::WriteInput("Data/StadtDaten.ini", data, size);
    // As the session reads them: town by town up to the first that is missing.
    for (unsigned n = 0; n < 64; ++n)
    {
        StadtDatenRecord record;
        // Filled with a letter beforehand, so a terminating zero in the name can only come from
        // ReadTownData. That is demanded for a missing town as well, as the check comes before the
        // look at its answer.
        std::memset(record.name, 'x', sizeof record.name);
        const bool exists = CStadt::ReadTownData(record, static_cast<std::uint8_t>(n));
        NFuzz::Check(std::memchr(record.name, 0, sizeof record.name) != nullptr, "a town's name is not terminated");
        if (!exists)
        {
            // The first gap ends the reading: with sections 0 and 2 only, town 2 is never asked
            // for.
            NFuzz::Check(record.positionX == 0 && record.positionY == 0, "a missing town has a position");
            break;
        }
        NFuzz::NoteAccepted();
    }
    return 0;
}
