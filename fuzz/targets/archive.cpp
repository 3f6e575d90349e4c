// A ".cpr" archive appended to a container that holds a valid one; then every entry is listed, mapped and read.
#include "Archiver.h"
#include "CprPack.h"
#include "FuzzSupport.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// A folder packed by the game's archive writer.
NFuzz::Bytes Packed(const char* folder, const std::vector<std::pair<std::string, std::string>>& files)
{
    // The sources go in a folder of their own and the archive lands beside it, as in "patch" and
    // "patch.cpr", so the archive being written is never among the files it packs.
    const std::filesystem::path root = NFuzz::WorkFolder() / folder;
    for (const auto& [name, text] : files)
        NFuzz::WriteFile(root / name, NFuzz::BytesOf(text));
    const std::filesystem::path archive = NFuzz::WorkFolder() / (std::string(folder) + ".cpr");
    std::string error;
    NFuzz::Check(NCprPack::PackFolder(root, archive, error), "the archive writer fails");
    std::ifstream in(archive, std::ios::binary);
    return NFuzz::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every name the container lists, with what mapping and reading it give.
std::vector<std::string> Contents(ArcContainer* container)
{
    std::vector<std::string> contents;
    ArcEnumeration* list = arc_GetFirstFileStart(container);
    while (const char* name = arc_GetNextFileName(container, list))
    {
        // The entry starts as the bare name, so the three outcomes stay distinct: "readme.txt=eine
        // Datei" for a mapped file, "name=" for a mapped empty one and "name" alone for one that
        // cannot be mapped.
        std::string entry = name;
        std::string image;
        const void* data = nullptr;
        std::uint32_t size = 0;
        const char* mapped = arc_CreateMemMapped(container, name, &data, &size);
        if (mapped)
        {
            // This reads index size, one byte past the content: for the ten bytes of "eine Datei"
            // it is data[10]. The image is then copied, as the comparison below comes after the
            // mapping is released.
            NFuzz::Check(static_cast<const char*>(data)[size] == 0, "a memory image is not followed by a zero");
            image.assign(static_cast<const char*>(data), size);
            entry += "=" + image;
            arc_ReleaseMemMapped(container, mapped);
        }
        else
        {
            // Both start out null and zero, so a failed call that still stores something is caught
            // here.
            NFuzz::Check(data == nullptr && size == 0, "a failed mapping hands out memory");
        }
        // Reading is tried whether or not the mapping worked; the two are compared only when both
        // succeed.
        if (ArcFile* file = arc_CreateFile(container, name))
        {
            const std::uint32_t length = arc_FileLength(file);
            std::string read(length, '\0');
            const std::uint32_t got = arc_Read(file, read.data(), length);
            NFuzz::Check(got <= length, "a read copies more than the file holds");
            // Cutting to the bytes delivered makes a short read show up as a difference from the
            // mapped image.
            read.resize(got);
            if (mapped)
                NFuzz::Check(read == image, "mapping and reading an entry give other bytes");
            arc_ReleaseFile(file);
        }
        contents.push_back(entry);
    }
    arc_GetFileNameEnd(container, list);
    return contents;
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    // The first name is also in the main archive, with Anzahl=1 there and 0 here, so this seed
    // appends a name the container already has.
    seeds.Add("patch", Packed("patch", {{"Data/verstecke.ini", "[Positionen]\r\nAnzahl=0\r\n"},
                                        {"Data/Texte/a.txt", std::string(300, 'a')},
                                        {"readme.txt", "eine Datei"}}));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const NFuzz::Bytes main = Packed("main", {{"Data/verstecke.ini", "[Positionen]\r\nAnzahl=1\r\n"},
                                                     {"NavData/nav_vec.dat", std::string(40, '\x01')}});
    // Must stay after the packed bytes above, which it writes out once per process.
    static const std::filesystem::path mainFile = [&]
    {
        const std::filesystem::path path = NFuzz::WorkFolder() / "main.cpr";
        NFuzz::WriteFile(path, main);
        return path;
    }();
    static const bool quiet = []
    {
        NArchive::SetLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;

    const std::filesystem::path input = NFuzz::WorkFolder() / "input.cpr";
    NFuzz::WriteFile(input, data, size);
    // A new container for each run keeps one input's entries out of the next run.
    ArcContainer* container = arc_CreateContainerEx("fuzz", 0);
    NFuzz::Check(arc_AppendArchive(container, mainFile.string().c_str()) == 1, "the valid archive is refused");
    // Taken between the two appends, so the comparison after a refusal covers names, their order
    // and their bytes.
    const std::vector<std::string> before = Contents(container);
    if (arc_AppendArchive(container, input.string().c_str()) == 1)
    {
        NFuzz::NoteAccepted();
        // The result is dropped; the checks made while walking the entries are the test.
        Contents(container);
    }
    else
    {
        NFuzz::Check(Contents(container) == before, "a refused archive changed the container");
    }
    arc_ReleaseContainer(container);
    return 0;
}
