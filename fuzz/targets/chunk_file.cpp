// A "K2DFILE" container of the 2D library, opened from the disk as the archives fall back to it, then read
// value by value as its readers do: the input's first byte picks the order of the reads. A refused file
// leaves the stream closed at the version it had; a refused read stores nothing.
#include "ChunkFile.h"
#include "IniFolder.h"
#include "ScreenPoint.h"
#include "VersionedFileException.h"

#include <cstring>
#include <fstream>
#include <iterator>

void NFuzz::Seeds(CSeeds& seeds)
{
    StartIniFolder();
    const std::string path = (WorkFolder() / "seed.k2d").string();
    {
        // The inner block ends the writer's life before the file is read back below.
        NK2dLib::CChunkFile out;
        Check(out.Open(path.c_str(), NK2dLib::CChunkStream::MODE_WRITE), "the seed file is not written");
        // The first five reads at order 0 follow this sequence: 7 as 32 bits, -3 as 16 bits,
        // "Hafen" as text, the pair 40 and -2 where the point is read, then 9 as 16 bits.
        out << std::uint32_t{7} << std::int16_t{-3} << "Hafen" << std::int32_t{40} << std::int32_t{-2}
            << std::uint16_t{9} << "" << std::uint32_t{0xFFFFFFFF};
    }
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    seeds.Add("values of each kind", WithOptions({0}, file));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::CInput input(data, size);
    const std::uint8_t order = input.Option();
    // This comes before the open, since it also sets the current directory that "./fuzz.k2d" is
    // resolved against.
    NFuzz::WriteInput("fuzz.k2d", input.Rest(), input.RestSize());
    NK2dLib::CChunkFile file;
    // A version set beforehand gives the refusal check a known value to find unchanged.
    file.SetVersion(5);
    if (!file.Open("./fuzz.k2d", NK2dLib::CChunkStream::MODE_READ))
    {
        NFuzz::Check(!file.IsOpen() && file.GetVersion() == 5, "a refused file is open or changed its version");
        return 0;
    }
    NFuzz::NoteAccepted();
    try
    {
        // At most 64 reads, so a long file cannot stretch a run; a file that runs out earlier ends
        // the loop through the outer catch, which is a normal end.
        for (unsigned read = 0; read < 64; ++read)
        {
            // The order only shifts the starting case: 7 begins with the string, then the point,
            // then the 16-bit value, then wraps round to case 0.
            switch ((order + read) % 5)
            {
            case 0:
            {
                std::uint32_t value = 0;
                file >> value;
                break;
            }
            case 1:
            {
                std::int16_t value = 0;
                file >> value;
                break;
            }
            case 2:
            {
                char text[8];
                // The filler is not zero, so a terminator found afterwards was stored by the read,
                // and any byte stored by a refused read shows.
                std::memset(text, 'z', sizeof text);
                try
                {
                    file >> text;
                }
                catch (const CExceptionEof&)
                {
                    for (char c : text)
                        NFuzz::Check(c == 'z', "a refused string stored some of itself");
                    // Passed on to end the loop; swallowed here, the untouched buffer would fail
                    // the terminator check below.
                    throw;
                }
                NFuzz::Check(std::memchr(text, 0, sizeof text) != nullptr, "a string read is not terminated");
                break;
            }
            case 3:
            {
                // Two different values that are not zero, so a refused read that stored just one
                // coordinate is noticed.
                NK2dLib::CScreenPoint point{11, 12};
                const NK2dLib::CScreenPoint before = point;
                try
                {
                    file >> point;
                }
                catch (const CExceptionEof&)
                {
                    NFuzz::Check(point.x == before.x && point.y == before.y, "a refused point changed");
                    throw;
                }
                break;
            }
            default:
            {
                std::uint16_t value = 0;
                file >> value;
                break;
            }
            }
        }
    }
    catch (const CExceptionEof&)
    {
    }
    return 0;
}
