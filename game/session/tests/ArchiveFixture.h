/*
 * Gives archive tests a zip made from pairs of name and text, and a private folder to work in.
 * Mount writes the zip into the current folder, appends it to a new container and hands that to
 * the application, which the library reaches through its global pointer. SetUp must therefore run
 * first; TearDown takes back the pointer, the container and the current folder in that order.
 */
#pragma once

#include "Application.h"
#include "Archiver.h"
#include "ByteWriter.h"
#include "LibraryGlobals.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// A stored (uncompressed) zip written field by field from the published format, independent of the
// archive library's own reader.
inline std::uint32_t FixtureCrc32(const std::string& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes each entry's local header, name and data, then a directory that repeats those fields,
// then the end record. Since the data is stored, both size fields hold the same number.
inline void WriteStoredZip(const std::filesystem::path& path,
                           const std::vector<std::pair<std::string, std::string>>& entries)
{
    CByteWriter out;
    std::vector<std::uint32_t> offsets;
    for (const auto& [name, data] : entries)
    {
        // Taken before the header is written, as the directory must point at the header's first
        // byte; the first entry gets 0.
        offsets.push_back(static_cast<std::uint32_t>(out.Size()));
        out.U32(0x04034B50);
        out.U16(20);
        out.U16(0);
        out.U16(0); // stored
        out.U16(0);
        out.U16(0x21); // 1 January 1980
        out.U32(FixtureCrc32(data));
        out.U32(static_cast<std::uint32_t>(data.size()));
        out.U32(static_cast<std::uint32_t>(data.size()));
        out.U16(static_cast<std::uint16_t>(name.size()));
        out.U16(0);
        out.Bytes(name.data(), name.size());
        out.Bytes(data.data(), data.size());
    }
    const auto directory = static_cast<std::uint32_t>(out.Size());
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const auto& [name, data] = entries[i];
        out.U32(0x02014B50);
        out.U16(20);
        out.U16(20);
        out.U16(0);
        out.U16(0);
        out.U16(0);
        out.U16(0x21);
        out.U32(FixtureCrc32(data));
        out.U32(static_cast<std::uint32_t>(data.size()));
        out.U32(static_cast<std::uint32_t>(data.size()));
        out.U16(static_cast<std::uint16_t>(name.size()));
        out.U16(0);
        out.U16(0);
        out.U16(0);
        out.U16(0);
        out.U32(0);
        out.U32(offsets[i]);
        out.Bytes(name.data(), name.size());
    }
    // Measured before the end record is added, so that the record's own bytes are not counted.
    const auto directorySize = static_cast<std::uint32_t>(out.Size()) - directory;
    out.U32(0x06054B50);
    out.U16(0);
    out.U16(0);
    out.U16(static_cast<std::uint16_t>(entries.size()));
    out.U16(static_cast<std::uint16_t>(entries.size()));
    out.U32(directorySize);
    out.U32(directory);
    out.U16(0);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.Data().data()), static_cast<std::streamsize>(out.Size()));
}

// A scratch folder as the current directory and an application whose container the test may mount.
class ArchiveFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_old = std::filesystem::current_path();
        // The process number and the test name keep tests that run in parallel processes out of
        // each other's folders.
        m_dir =
            std::filesystem::temp_directory_path() / ("vendral_session_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        std::filesystem::current_path(m_dir);
        NK2dLib::g_pApplication = &m_application;
    }
    void TearDown() override
    {
        NK2dLib::g_pApplication = nullptr;
        if (m_application.GetArchive())
            arc_ReleaseContainer(m_application.GetArchive());
        // The process steps out of the scratch folder before deleting it.
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
    }

    void Mount(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        WriteStoredZip("smain.cpr", entries);
        ArcContainer* container = arc_CreateContainerEx("Sarnoth", 4);
        ASSERT_EQ(arc_AppendArchive(container, "smain.cpr"), 1);
        m_application.SetArchive(container);
    }

    static void WriteFile(const std::filesystem::path& path, const std::string& text)
    {
        // A bare file name has an empty parent path, which names no folder to create.
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    NK2dLib::CApplication m_application;
    std::filesystem::path m_old, m_dir;
};
