/*
 * Builds the summary of the player's house that goes with a save game, packs it with the player's
 * picture into one block, and unpacks such a block again. Fill takes its values from the world and
 * the net game, and playerTrader must already be set because it picks the house. GetSize and
 * Serialize then produce the block, and Parse reverses Serialize field by field. The object holds
 * only the picture's name; the image itself stays a file in the run folder, where SetPlayerPicture
 * or Parse puts it and ReadPicture fetches it.
 */
#include "SaveGameInfo.h"

#include "Application.h"
#include "Archiver.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "Konvoi.h"
#include "LibraryGlobals.h"
#include "NetGame.h"
#include "Paths.h"
#include "RecordGuard.h"
#include "SafeWrite.h"
#include "Schiff.h"
#include "World.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

SaveGameInfo g_SaveGameInfo;

namespace
{
constexpr const char* SaveGameInfoSourceFile = "Session\\SaveGameInfo";
// Five characters without a closing zero, so sizeof gives exactly the bytes that Serialize writes
// and Parse compares.
constexpr char EndMarker[5] = {'G', 'I', 'E', 'n', 'd'};
// The largest length that fits the single length byte before each text.
constexpr std::size_t MaxText = 255;
// Picture names are a single digit, so this must not grow past 10 without changing PicturePath.
constexpr std::uint32_t ClientCount = 8;

ArcContainer* SaveInfoArchive()
{
    return NK2dLib::g_pApplication ? NK2dLib::g_pApplication->GetArchive() : nullptr;
}

// The picture's bytes through the archive container; empty when there is none.
std::vector<std::uint8_t> ReadPicture(const std::string& pictureName)
{
    const std::string path = SaveGameInfo::PicturePath(pictureName);
    if (path.empty())
        return {};
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = arc_CreateMemMapped(SaveInfoArchive(), path.c_str(), &data, &size);
    if (!mapped)
        return {};
    std::vector<std::uint8_t> bytes;
    // A picture above the limit counts as no picture, so the block then carries size 0. The bytes
    // are copied because the mapping is released before the return.
    if (size <= SaveGameInfo::PictureLimit)
        bytes.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    arc_ReleaseMemMapped(SaveInfoArchive(), mapped);
    return bytes;
}

bool MakeRunFolder()
{
    std::error_code ec;
    // create_directory returns false for a folder that is already there, so the existence test
    // must come first or every later call would count as a failure. The error_code form reports
    // trouble without throwing.
    return NWin32::DirectoryExists("run") || std::filesystem::create_directory("run", ec);
}

void WriteText(CByteWriter& out, const std::u16string& text)
{
    // Longer text is cut to 255 UTF-16 units, and GetSize applies the same limit so that both
    // agree on the block's length.
    const std::size_t length = std::min(text.size(), MaxText);
    out.U8(static_cast<std::uint8_t>(length));
    out.Utf16(text.substr(0, length));
}
} // namespace

std::string SaveGameInfo::PicturePath(const std::string& pictureName)
{
    // Only what Fill writes names a file: a client number 0 to 7.
    if (pictureName.size() != 1 || pictureName[0] < '0' || pictureName[0] >= char('0' + ClientCount))
        return {};
    return "run\\" + pictureName + ".bmp";
}

void SaveGameInfo::SetDate()
{
    // The year fills the low 16 bits, the month the next 8 and the day the top 8. Year 1300, month
    // value 5 and day value 3 give 0x03050514.
    date = World::GetYear() + (std::uint32_t(World::GetMonth()) << 16) + (std::uint32_t(World::GetDay()) << 24);
}

void SaveGameInfo::Fill()
{
    SetDate();
    if (const CHaendler* trader = playerTrader < World::GetHaendlerCount() ? World::GetHaendler(playerTrader) : nullptr)
    {
        money = static_cast<std::uint32_t>(trader->money);
        const CHaendlerStatistik* statistics = trader->GetStatistics();
        assets = statistics ? static_cast<std::uint32_t>(statistics->CounterAt(CHaendlerStatistik::Assets)) : 0;
        rank = trader->GetRank();
        ships = 0;
        // Follows the chain of the owner's ships. The bound keeps the count within its 16 bits and
        // also ends the loop should the chain run in a circle.
        for (const CSchiff* ship = World::GetLiveSchiff(trader->firstShip); ship && ships < 0xFFFF;
             ship = World::GetLiveSchiff(ship->nextOfOwner))
            ++ships;
        // The house's client number is its setting C, given when the house is created.
        pictureName = std::to_string(trader->settingC);
        const CKonvoi* konvoi = World::GetLiveKonvoi(trader->firstKonvoi);
        convoyTown = konvoi ? konvoi->town : World::None8;
    }
    else
    {
        // Without a valid house the earlier values are cleared, so no old summary gets saved. The
        // empty picture name also means that no picture goes into the block.
        money = assets = 0;
        rank = 0;
        ships = 0;
        pictureName.clear();
        convoyTown = World::None8;
    }
    const std::uint32_t seconds = GetNetGame().PlayTime();
    // Splits seconds into whole hours and leftover minutes: 7380 seconds give 2 hours, and the
    // remaining 180 seconds give 3 minutes.
    playHours = static_cast<std::uint16_t>(seconds / 3600);
    playMinutes = static_cast<std::uint8_t>(seconds % 3600 / 60);
}

std::uint32_t SaveGameInfo::GetSize() const
{
    // FixedSize covers everything but the variable parts: 26 bytes of single fields and length
    // bytes, 7 zeros, 4 for the picture size and 5 for the end marker. A field added to Serialize
    // must be added there too. The picture is read here and again in Serialize, so the result
    // holds only while its file stays unchanged.
    return FixedSize +
           2 * static_cast<std::uint32_t>(std::min(firstName.size(), MaxText) + std::min(houseName.size(), MaxText)) +
           static_cast<std::uint32_t>(std::min(pictureName.size(), MaxText)) +
           static_cast<std::uint32_t>(ReadPicture(pictureName).size());
}

void SaveGameInfo::Serialize(CByteWriter& out) const
{
    out.U8(setupA);
    out.U8(setupB);
    out.U8(rank);
    out.U8(playerTrader);
    out.U8(playMinutes);
    out.U8(convoyTown);
    out.U32(assets);
    out.U32(money);
    out.U32(date);
    out.U16(playHours);
    out.U16(ships);
    WriteText(out, firstName);
    WriteText(out, houseName);
    const std::size_t pictureLength = std::min(pictureName.size(), MaxText);
    out.U8(static_cast<std::uint8_t>(pictureLength));
    out.Bytes(pictureName.data(), pictureLength);
    out.U8(setupRecord);
    // Parse skips the same seven bytes, and they are counted in FixedSize.
    out.Zeros(7);
    const std::vector<std::uint8_t> picture = ReadPicture(pictureName);
    out.U32(static_cast<std::uint32_t>(picture.size()));
    out.Bytes(picture.data(), picture.size());
    out.Bytes(EndMarker, sizeof EndMarker);
}

void SaveGameInfo::Parse(CByteReader& in, std::uint32_t /*version: one layout in every version*/,
                         std::uint8_t pictureFlag)
{
    // Everything is read into a local object first and assigned only at the end, so an exception
    // leaves this object untouched.
    SaveGameInfo read;
    const std::uint8_t* picture = nullptr;
    std::uint32_t pictureSize = 0;
    ReadRecordOrThrow(SaveGameInfoSourceFile, "GameInfo",
                      [&]
                      {
                          read.setupA = in.U8();
                          read.setupB = in.U8();
                          read.rank = in.U8();
                          read.playerTrader = in.U8();
                          read.playMinutes = in.U8();
                          read.convoyTown = in.U8();
                          read.assets = in.U32();
                          read.money = in.U32();
                          read.date = in.U32();
                          read.playHours = in.U16();
                          read.ships = in.U16();
                          read.firstName = in.Utf16(in.U8());
                          read.houseName = in.Utf16(in.U8());
                          const std::vector<std::uint8_t> name = in.Bytes(in.U8());
                          read.pictureName.assign(name.begin(), name.end());
                          read.setupRecord = in.U8();
                          in.Skip(7);
                          pictureSize = in.U32();
                          // The announced size is checked against the remaining data before the
                          // pointer is taken. The picture is not copied; the pointer refers to the
                          // reader's data and is used only within this call.
                          in.Require(pictureSize);
                          picture = in.Current();
                          in.Skip(pictureSize);
                          char marker[sizeof EndMarker];
                          in.Bytes(marker, sizeof marker);
                          if (!std::equal(marker, marker + sizeof marker, EndMarker))
                              throw CExeptInfo(SaveGameInfoSourceFile, "GIEnd");
                      });
    // Runs only after the end marker has matched, so a damaged block never replaces a picture
    // file. With a flag of 0 the picture's bytes have still been read past, which keeps the reader
    // at the block's end.
    if (pictureSize > 0 && pictureFlag != 0)
    {
        const std::string path = PicturePath(read.pictureName);
        // A picture that cannot be written is left out; the game loads without it.
        if (!path.empty() && MakeRunFolder())
            NWin32::WriteFileSafely(path, picture, pictureSize);
    }
    // The counter is not in the block, so the current value is carried over; otherwise the
    // assignment would reset it to 0.
    read.autoSaveCounter = autoSaveCounter;
    *this = std::move(read);
}

bool SetPlayerPicture(const char* sourcePath)
{
    const std::uint32_t client = GetNetGame().GetOwnNumber();
    // The same range that PicturePath accepts, so the file written here can be found again by
    // ReadPicture.
    if (client >= ClientCount || !sourcePath)
        return false;
    std::ifstream in(NWin32::ResolvePath(sourcePath), std::ios::binary);
    if (!in)
        return false;
    // The source is read completely before anything is written, so choosing the current picture
    // file itself also works.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !MakeRunFolder())
        return false;
    return NWin32::WriteFileSafely("run\\" + std::to_string(client) + ".bmp", bytes.data(), bytes.size());
}
