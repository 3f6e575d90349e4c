#pragma once

// Save files for the load menu's tests and benchmark: the information block after the version word and some
// bytes behind it, packed as the session packs a save, with the file's last write set to a given time.

#include "ByteWriter.h"
#include "LzBlockPacker.h"
#include "Paths.h"
#include "SaveGameInfo.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace NSaveFiles
{
// A summary of a house as the load menu describes it.
inline SaveGameInfo Block(const std::u16string& first = u"Jan")
{
    SaveGameInfo info;
    info.firstName = first;
    info.houseName = u"Dijk";
    info.rank = 3;
    info.setupA = 1;
    info.setupRecord = 2;
    info.ships = 4;
    info.money = 12345;
    info.assets = 2345678;
    info.date = 1630u | (3u << 16) | (7u << 24);
    info.playHours = 12;
    info.playMinutes = 5;
    info.convoyTown = 5;
    return info;
}

// The last write at that hour and minute of 7 March 2024 in UTC; false when it cannot be set.
inline bool SetWriteTime(const std::filesystem::path& path, int hour, int minute)
{
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = hour;
    when.tm_min = minute;
    const timespec times[2] = {{timegm(&when), 0}, {timegm(&when), 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// "save\\<fileName>" (the folder made); a cut-short one ends inside the block.
inline bool WriteSaveFile(const std::string& fileName, const SaveGameInfo& info, int hour, int minute,
                          std::uint32_t version = 502, bool cutShort = false)
{
    CByteWriter image;
    image.U32(version);
    info.Serialize(image);
    image.Zeros(64);
    std::vector<std::uint8_t> bytes = image.Data();
    if (cutShort)
        bytes.resize(4 + 12);
    std::vector<std::uint8_t> packed(bytes.size() * 2 + 64);
    packed.resize(LzBlockPacker().LzPack(bytes.data(), packed.data(), static_cast<std::uint32_t>(bytes.size())));
    // Into the folder the game's own saves went to, whatever its letter case.
    const std::filesystem::path folder = NWin32::ResolvePath("save");
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / fileName;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    return SetWriteTime(path, hour, minute);
}
} // namespace NSaveFiles
