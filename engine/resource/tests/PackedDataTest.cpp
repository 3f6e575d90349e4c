// The packed data buffer: growth, padding, seeking back over placeholders, and saving without harm to the
// file it replaces.
#include "MeshFixture.h"
#include "PackedData.h"
#include "SafeWrite.h"
#include "TempFolder.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace
{
// Reads a word by copying, so the offset need not be aligned. It is not checked: the 4 bytes must
// lie inside the written data.
std::uint32_t PackedWord(const CPackedData& data, std::uint32_t offset)
{
    std::uint32_t value;
    std::memcpy(&value, data.Data() + offset, 4);
    return value;
}
} // namespace

TEST(PackedDataTest, GrowsOnlyWhenTheBlockIsFull)
{
    CPackedData data;
    EXPECT_EQ(1024u, data.Capacity());
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(data.Data()) % 16);
    // The largest amount that still fits the first block: 992 bytes leave the capacity at 1024,
    // and one more raises it to 1536.
    const std::vector<std::uint8_t> bytes(992, 0x5C);
    data.Append(bytes.data(), 992);
    EXPECT_EQ(1024u, data.Capacity());
    const std::uint8_t one = 0xA1;
    data.Append(&one, 1);
    EXPECT_EQ(1536u, data.Capacity());
    EXPECT_EQ(993u, data.Size());
    // The larger block must be aligned like the first, with the old bytes carried over.
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(data.Data()) % 16);
    EXPECT_EQ(0, std::memcmp(bytes.data(), data.Data(), 992));
    EXPECT_EQ(0xA1, data.Data()[992]);
}

TEST(PackedDataTest, AlignPadsWithZerosToTheMultiple)
{
    struct SCase
    {
        // 72 is rounded up to 80, while 80 and 0 are multiples already and gain nothing.
        std::uint32_t size, alignment, padded;
    } cases[] = {{72, 16, 80}, {80, 16, 80}, {1, 4, 4}, {5, 64, 64}, {0, 16, 0}};
    for (const SCase& c : cases)
    {
        CPackedData data;
        // The 0xFF bytes make the zeros of the padding stand out. For size 0 the vector may give a
        // null pointer, which Append gets with a length of 0.
        const std::vector<std::uint8_t> bytes(c.size, 0xFF);
        data.Append(bytes.data(), c.size);
        data.Align(c.alignment);
        EXPECT_EQ(c.padded, data.Size()) << c.size << " to " << c.alignment;
        EXPECT_EQ(c.padded, data.Position());
        for (std::uint32_t i = c.size; i < c.padded; ++i)
            EXPECT_EQ(0, data.Data()[i]) << i;
    }
}

TEST(PackedDataTest, APlaceholderIsFilledInAfterwards)
{
    CPackedData data;
    const std::uint32_t placeholder = 0;
    data.Append(&placeholder, 4);
    const std::vector<std::uint8_t> body(20, 7);
    data.Append(body.data(), 20);
    const std::uint32_t end = data.Position();
    // Appending after a seek back overwrites and does not insert, so the size stays 24. The
    // position must then return to the end, or the next append would overwrite the body from byte
    // 4.
    data.SetPosition(0);
    data.Append(&end, 4);
    data.SetPosition(end);
    EXPECT_EQ(24u, data.Size());
    EXPECT_EQ(24u, PackedWord(data, 0));
    EXPECT_EQ(7, data.Data()[4]);
}

TEST(PackedDataTest, ASeekPastTheEndLeavesZerosInTheGap)
{
    CPackedData data;
    // The position lies past the first block of 1024 bytes, so the append must both grow the block
    // and clear the gap.
    data.SetPosition(2000);
    const std::uint8_t last = 9;
    data.Append(&last, 1);
    EXPECT_EQ(2001u, data.Size());
    for (std::uint32_t i = 0; i < 2000; ++i)
        ASSERT_EQ(0, data.Data()[i]) << i;
}

TEST(PackedDataTest, SaveRefusesAndKeepsTheOldFile)
{
    CTempFolder folder("packed");
    const std::string path = (folder.Path() / "shape.3do").string();

    CPackedData empty;
    SResrcError error = CatchResrcError([&] { empty.Save(path.c_str()); });
    EXPECT_EQ(NGantrova::INVALIDPARAM, error.id);
    EXPECT_EQ("Buffer is empty! Nothing to save \n", error.info);
    EXPECT_FALSE(std::filesystem::exists(path));

    CPackedData data;
    const std::vector<std::uint8_t> bytes(300, 0x3C);
    data.Append(bytes.data(), 300);
    const std::string missing = (folder.Path() / "nowhere" / "shape.3do").string();
    error = CatchResrcError([&] { data.Save(missing.c_str()); });
    EXPECT_EQ(NGantrova::INVALID_FILE, error.id);
    EXPECT_EQ("Unable to create new file" + missing + "\n", error.info);

    folder.Write("shape.3do", "the old shape");
    // The write breaks after 100 of the 300 bytes, when a file written in place would already be
    // damaged. The failure is cleared before the checks, so the last save can succeed.
    NWin32::SetWriteFailureAfter(100);
    error = CatchResrcError([&] { data.Save(path.c_str()); });
    NWin32::ClearWriteFailure();
    EXPECT_EQ(NGantrova::INVALID_FILE, error.id);
    EXPECT_EQ("Error saving file " + path + "\n", error.info);
    EXPECT_EQ("the old shape", folder.Read("shape.3do"));

    data.Save(path.c_str());
    EXPECT_EQ(std::string(300, '\x3C'), folder.Read("shape.3do"));
}
