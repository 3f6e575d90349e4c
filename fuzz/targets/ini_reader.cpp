// An ini or property file read through the 2D library's shared ini reader.
#include "IniFolder.h"
#include "IniReader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Loads arbitrary text as an ini file, then queries each listed section with a fixed set of keys
// through the reader's string, integer and lookup calls. The checks cover the order of the
// sections and the termination of values in small buffers. Queries run between Load and Unload,
// and a refused file ends the run early.
void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("widgets", std::string("; widget defaults\r\n"
                                     "[Font3]\r\n"
                                     "Name=Arial\r\n"
                                     "Size = 0x10\r\n"
                                     "Octal=010\r\n"
                                     "[ font4 ]\n"
                                     "Text=a=b\n"
                                     "Count=-7\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::WriteInput("fuzz.ini", data, size);
    NK2dLib::CIniReader reader;
    if (!reader.Load("./fuzz.ini", 0))
        return 0;
    NFuzz::NoteAccepted();
    std::vector<std::string> sections;
    reader.ListSections(nullptr, sections);
    NFuzz::Check(std::is_sorted(sections.begin(), sections.end()), "sections are not listed in order");
    // Added after the order check, since it could break the sorting. It also gives the loop a
    // section to ask for when the file lists none.
    sections.push_back("font3");
    for (const std::string& section : sections)
    {
        for (const char* key : {"Name", "Size", "Text", "Count", ""})
        {
            // With 16 bytes n may be at most 15; testing that first keeps out[n] inside the array.
            char out[16];
            const std::uint32_t n = reader.GetString(section.c_str(), key, "default", out, sizeof out);
            // A value may hold a zero byte of the file; the terminator follows what was copied.
            NFuzz::Check(n < sizeof out && out[n] == '\0', "a value is not cut to its buffer");
            reader.GetInt(section.c_str(), key, 5);
            char looked[8];
            if (reader.Lookup(section.c_str(), key, looked, sizeof looked))
                NFuzz::Check(std::strlen(looked) < sizeof looked, "a looked-up value is not cut to its buffer");
        }
    }
    reader.Unload();
    return 0;
}
