// The built library as the game's program loads it.
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// A file that cannot be opened gives an empty vector rather than an error, so the caller has to
// check the size.
std::vector<char> ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies the bytes instead of casting the pointer, since an offset in the file need not be aligned
// for T. A read that would pass the end gives a zeroed T; a zeroed file header has no sections, so
// the walk over them ends at once.
template <class T> T At(const std::vector<char>& bytes, std::size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// The libraries the dynamic section names as needed.
std::vector<std::string> NeededLibraries(const std::vector<char>& bytes)
{
    std::vector<std::string> needed;
    const auto header = At<Elf64_Ehdr>(bytes, 0);
    for (unsigned i = 0; i < header.e_shnum; ++i)
    {
        // The index is widened first so that the product is worked out in std::size_t.
        const auto section = At<Elf64_Shdr>(bytes, header.e_shoff + std::size_t(i) * header.e_shentsize);
        if (section.sh_type != SHT_DYNAMIC)
            continue;
        // For a dynamic section sh_link is the index of the section that holds its strings.
        const auto strings = At<Elf64_Shdr>(bytes, header.e_shoff + std::size_t(section.sh_link) * header.e_shentsize);
        for (std::size_t at = section.sh_offset; at + sizeof(Elf64_Dyn) <= section.sh_offset + section.sh_size;
             at += sizeof(Elf64_Dyn))
        {
            const auto entry = At<Elf64_Dyn>(bytes, at);
            if (entry.d_tag == DT_NULL)
                break;
            // The value is an offset into those strings for DT_NEEDED entries; for other tags the
            // sum may mean nothing and is not used.
            const std::size_t name = strings.sh_offset + entry.d_un.d_val;
            if (entry.d_tag == DT_NEEDED && name < bytes.size())
                needed.emplace_back(bytes.data() + name);
        }
    }
    return needed;
}
} // namespace

TEST(GantrovaExtensionLibraryTest, NeedsNoEngineOrPlugInLibrary)
{
    const std::vector<char> bytes = ReadFile(EXTENSION_FILE);
    ASSERT_GT(bytes.size(), sizeof(Elf64_Ehdr));
    ASSERT_EQ(0, std::memcmp(bytes.data(), ELFMAG, SELFMAG));
    const std::vector<std::string> needed = NeededLibraries(bytes);
    std::string all;
    for (const std::string& name : needed)
        all += name + " ";
    // The dynamic section was read at all.
    EXPECT_NE(all.find("libc.so"), std::string::npos) << all;
    for (const std::string& name : needed)
    {
        EXPECT_EQ(name.find("Gantrova"), std::string::npos) << name;
        EXPECT_EQ(name.find("GanParticle"), std::string::npos) << name;
    }
}
