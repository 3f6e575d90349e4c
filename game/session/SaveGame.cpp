// The save-game file: version, information block, the six timing words and the nine sections of their
// owners, each followed by a separator byte, packed as one block.
#include "NetGame.h"

#include "Application.h"
#include "Archiver.h"
#include "ByteReader.h"
#include "ByteWriter.h"
#include "CommandType.h"
#include "EreignisListe.h"
#include "HarbourListHead.h"
#include "InGameController.h"
#include "LibraryGlobals.h"
#include "LocalPlayerInBattle.h"
#include "LzBlockPacker.h"
#include "MissionHandler.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "NationStatistics.h"
#include "NavData.h"
#include "Options.h"
#include "Paths.h"
#include "RecordGuard.h"
#include "SafeWrite.h"
#include "SaveGameInfo.h"
#include "SeaListHead.h"
#include "SeaWorld.h"
#include "Verstecke.h"
#include "World.h"
#include "platform/win32/Messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <tuple>

namespace
{
// The first word of every image. ParseGame passes the version it reads on to the loaders, while
// ReadSaveGameInfo accepts this exact value only.
constexpr std::uint32_t SaveVersion = 502;
constexpr std::uint8_t Separator = '{';
constexpr const char* SaveGameSourceFile = "Session\\SaveGame";

// A section of the image and its owner's operations.
struct SSection
{
    const char* owner;
    // An image with a lower version does not contain the section, and absent runs instead. An
    // entry with a value above 0 must supply absent, since it is called without a null test; with
    // 0 the comparison can never be true.
    std::uint32_t firstVersion;
    // Must return exactly the number of bytes that save writes next, because SaveGame refuses an
    // image whose length differs from the sum.
    std::uint32_t (*size)();
    void (*save)(CByteWriter& out);
    void (*load)(CByteReader& in, std::uint32_t version);
    // What an image older than the section's first version leaves in its place.
    void (*absent)() = nullptr;
};

// The order of the entries is the order in the file: sizing, saving and loading all walk this
// table. Moving or inserting an entry changes the format for existing saves.
const SSection Sections[] = {
    {"World", 0, [] { return World::GetSaveSize(); }, [](CByteWriter& out) { World::Save(out); },
     [](CByteReader& in, std::uint32_t version) { World::Load(in, version); }},
    {"g_SeaList", 0, [] { return static_cast<std::uint32_t>(g_SeaList.GetSaveSize()); },
     [](CByteWriter& out) { g_SeaList.Save(out); },
     [](CByteReader& in, std::uint32_t version) { g_SeaList.Load(in, version); }},
    {"g_HarbourList", 0, [] { return static_cast<std::uint32_t>(g_HarbourList.GetSaveSize()); },
     [](CByteWriter& out) { g_HarbourList.Save(out); },
     [](CByteReader& in, std::uint32_t version) { g_HarbourList.Load(in, version); }},
    {"CEreignisListe", 0, [] { return CEreignisListe::Get().GetSaveSize(); },
     [](CByteWriter& out) { CEreignisListe::Get().Save(out); },
     [](CByteReader& in, std::uint32_t) { CEreignisListe::Get().Load(in); }},
    {"CNachrichtenListe", 0, [] { return CNachrichtenListe::Get().GetSaveSize(); },
     [](CByteWriter& out) { CNachrichtenListe::Get().Save(out); },
     [](CByteReader& in, std::uint32_t version) { CNachrichtenListe::Get().Load(in, version); }},
    {"CVerstecke", 0, [] { return g_Verstecke.GetUsedSaveSize(); }, [](CByteWriter& out) { g_Verstecke.SaveUsed(out); },
     [](CByteReader& in, std::uint32_t) { g_Verstecke.LoadUsed(in); }},
    {"NationStatistics", 0, [] { return NationStatistics::Get().GetSaveSize(); },
     [](CByteWriter& out) { NationStatistics::Get().Save(out); },
     [](CByteReader& in, std::uint32_t version) { NationStatistics::Get().Load(in, version); }},
    {"MissionHandler", 0, [] { return MissionHandler::Get().GetSaveSize(); },
     [](CByteWriter& out) { MissionHandler::Get().SaveState(out); },
     [](CByteReader& in, std::uint32_t version) { MissionHandler::Get().LoadState(in, version); }},
    {"CNamensregister", 19, [] { return CNamensregister::Get().GetSaveSize(); },
     [](CByteWriter& out) { CNamensregister::Get().Save(out); },
     [](CByteReader& in, std::uint32_t version) { CNamensregister::Get().Load(in, version); },
     [] { CNamensregister::Get().Clear(); }},
};

ArcContainer* SaveGameArchive()
{
    return NK2dLib::g_pApplication ? NK2dLib::g_pApplication->GetArchive() : nullptr;
}

// A save game mapped through the archive library, given back when it goes.
class CMappedSave
{
public:
    // The name "Hafen" maps "Save/Hafen.brq". A null result marks a failed mapping: Unpack then
    // returns false and the destructor releases nothing.
    explicit CMappedSave(const std::string& name)
    {
        const std::string path = "Save/" + name + ".brq";
        m_name = arc_CreateMemMapped(SaveGameArchive(), path.c_str(), &m_data, &m_size);
    }
    ~CMappedSave()
    {
        if (m_name)
            arc_ReleaseMemMapped(SaveGameArchive(), m_name);
    }
    // A copy would release the same mapping a second time.
    CMappedSave(const CMappedSave&) = delete;
    CMappedSave& operator=(const CMappedSave&) = delete;

    // The unpacked image; false when there is no file or its block is refused.
    bool Unpack(std::vector<std::uint8_t>& image) const
    {
        return m_name && LzBlockPacker().UnpackAll(m_data, m_size, image);
    }

private:
    const char* m_name = nullptr;
    const void* m_data = nullptr;
    std::uint32_t m_size = 0;
};
} // namespace

// The name becomes part of a path, so saving, loading and reading the information block all call
// this before building one. The length counts bytes, and a name of exactly MaxSaveNameLength
// passes.
bool IsValidSaveName(const std::string& name)
{
    if (name.empty() || name[0] == '.' || name.size() > MaxSaveNameLength)
        return false;
    // The cast matters where char is signed: a byte such as 0xE4 would be negative, fall below
    // 0x20 and be refused as a control character.
    for (const char c : name)
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

// Four bytes of version, 24 for the six 32-bit timing words, and one separator after each section.
// With nine sections that is 4 + 24 + 9 = 37 bytes besides the information block and the sections
// themselves.
std::uint32_t NetGame::SaveGameSize()
{
    std::uint32_t size = 4 + g_SaveGameInfo.GetSize() + 24;
    for (const SSection& section : Sections)
        size += section.size() + 1;
    return size;
}

// The write order must match the read order of ParseGame and ParseTimingAndSections. The battle
// world tick length and the current battle step length are not written, as loading derives them
// from the steps and the base length.
void NetGame::SerializeGame(CByteWriter& out)
{
    out.U32(SaveVersion);
    g_SaveGameInfo.Serialize(out);
    out.U32(m_normalTickLength);
    out.U32(m_fastForwardTickLength);
    out.U32(m_battleStepsPerWorldTick);
    out.U32(m_baseBattleStepLength);
    out.U32(m_reservedTime);
    out.U32(m_playTime);
    for (const SSection& section : Sections)
    {
        section.save(out);
        out.U8(Separator);
    }
}

// Replaces the running state with the image. On an exception only the timing members are put back;
// sections already loaded stay changed, so the caller must reset the game, as LoadGame does.
void NetGame::ParseGame(CByteReader& in, std::uint8_t pictureFlag)
{
    // The world section brings its own navigation data.
    NSeaWorld::Nav().Clear();
    std::uint32_t version = 0;
    ReadRecordOrThrow(SaveGameSourceFile, "Version", [&] { version = in.U32(); });
    g_SaveGameInfo.Parse(in, version, pictureFlag);
    // The clock the session runs on stays as it was when the image is refused.
    const auto timing =
        std::make_tuple(m_normalTickLength, m_fastForwardTickLength, m_battleStepsPerWorldTick, m_baseBattleStepLength,
                        m_battleWorldTickLength, m_battleStepLength, m_reservedTime, m_playTime);
    try
    {
        ParseTimingAndSections(in, version);
    }
    catch (...)
    {
        // The members must stand in the same order as in the tuple above: they are matched by
        // position, and since several share a type a swap could compile unnoticed.
        std::tie(m_normalTickLength, m_fastForwardTickLength, m_battleStepsPerWorldTick, m_baseBattleStepLength,
                 m_battleWorldTickLength, m_battleStepLength, m_reservedTime, m_playTime) = timing;
        throw;
    }
    // The world's links and lists follow from what all sections brought; the list heads load after the world.
    World::SearchLoadedRoutes();
    World::RebuildSeaObjectLists();
    m_playTimeStamp = 0;
    PlayTime();
    ReportBattleTiming();
}

// Reads the timing words into locals and assigns the members only after the check, so a refused
// timing record changes none of them. A later section can still throw, which is why ParseGame
// keeps its own copy.
void NetGame::ParseTimingAndSections(CByteReader& in, std::uint32_t version)
{
    std::uint32_t normal = 0;
    std::uint32_t fastForward = 0;
    // Images before version 28 carry one word here that is skipped, and these defaults stand: 40
    // steps of length 40 give a world tick of 1600 in battle.
    std::uint32_t steps = 40;
    std::uint32_t base = 40;
    std::uint32_t reserved = 0;
    std::uint32_t playTime = 0;
    ReadRecordOrThrow(SaveGameSourceFile, "Zeiten",
                      [&]
                      {
                          normal = in.U32();
                          fastForward = in.U32();
                          if (version < 28)
                              in.Skip(4);
                          else
                          {
                              steps = in.U32();
                              base = in.U32();
                          }
                          reserved = in.U32();
                          playTime = version <= 5 ? 0 : in.U32();
                      });
    // The clock divides by every one of these lengths.
    if (normal == 0 || fastForward == 0 || steps == 0 || base == 0 || steps * base == 0)
        throw CExeptInfo(SaveGameSourceFile, "Zeiten");
    m_normalTickLength = normal;
    m_fastForwardTickLength = fastForward;
    m_battleStepsPerWorldTick = steps;
    m_baseBattleStepLength = base;
    m_battleWorldTickLength = steps * base;
    m_battleStepLength = base;
    m_reservedTime = reserved;
    m_playTime = playTime;
    for (const SSection& section : Sections)
    {
        // An image of version 18 has no CNamensregister section, so the register is cleared. The
        // continue also passes over the separator skip, as nothing was written for the section.
        if (version < section.firstVersion)
        {
            section.absent();
            continue;
        }
        ReadRecordOrThrow(SaveGameSourceFile, section.owner,
                          [&]
                          {
                              section.load(in, version);
                              in.Skip(1); // the separator, not tested
                          });
    }
}

namespace
{
// Returns false in every case, so a caller can store the cause and leave in one statement; a null
// why drops the text.
bool RefuseSave(std::string* why, const std::string& cause)
{
    if (why)
        *why = cause;
    return false;
}

// The cause of a failed write in the player's words, from the error number the write left.
std::string SaveWriteFailure(int error)
{
    switch (error)
    {
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EACCES:
    case EPERM:
    case EROFS:
        return "there is no permission to write into the folder \"Save\"";
    case EFBIG:
        return "the file is larger than this program may write (the file-size limit)";
    case ENAMETOOLONG:
        return "the name is too long for the file system";
    default:
        return std::string("the file cannot be written: ") + std::strerror(error);
    }
}
} // namespace

// Builds and packs the whole image in memory before it touches the folder or the file, so a
// failure up to there leaves an existing save of that name as it was. Each refusal gives its cause
// through why.
bool SaveGame(const std::string& name, std::string* why)
{
    // The length decides the message first, so a name that is too long and also holds a slash is
    // reported as too long.
    if (!IsValidSaveName(name))
        return RefuseSave(why, name.size() > MaxSaveNameLength
                                   ? "the name is longer than " + std::to_string(MaxSaveNameLength) + " bytes"
                                   : "the name is no save-game name");
    if (!g_pInGameController)
        return RefuseSave(why, "no game is running");
    NetGame& session = GetNetGame();
    if (LocalPlayerInBattle(false))
        return RefuseSave(why, "your house is in a battle");
    std::vector<std::uint8_t> packed;
    try
    {
        // The size announced by the sections is taken first and compared with the bytes really
        // written; a section whose size and save functions disagree is caught here, before a file
        // is made. The same number is the input length for the packer.
        const std::uint32_t size = session.SaveGameSize();
        session.PlayTime();
        CByteWriter image;
        session.SerializeGame(image);
        if (image.Size() != size)
            return RefuseSave(why, "the game's image did not come out at its size");
        // The packer gets four bytes more than the image to write into; the vector is then cut to
        // the length it returns.
        packed.resize(size + 4);
        packed.resize(LzBlockPacker().LzPack(image.Data().data(), packed.data(), size));
    }
    catch (const std::bad_alloc&)
    {
        return RefuseSave(why, "there is not enough memory");
    }
    std::error_code ec;
    if (!NWin32::DirectoryExists("Save"))
    {
        // Made where the save itself goes: the per-user folder while the program's folder cannot be written.
        const std::filesystem::path folder = NWin32::ResolveWritePath("Save", NWin32::EFileKind::Kept);
        if (std::filesystem::exists(folder, ec))
            return RefuseSave(why, "\"Save\" is a file, not a folder");
        if (!std::filesystem::create_directory(folder, ec))
            return RefuseSave(why, ec == std::errc::permission_denied || ec == std::errc::read_only_file_system
                                       ? std::string("there is no permission to make the folder \"Save\"")
                                       : "the folder \"Save\" cannot be made: " + ec.message());
    }
    // Cleared first, so that an error number left by an earlier call is not reported as the cause
    // of this write.
    errno = 0;
    if (!NWin32::WriteFileSafely("Save\\" + name + ".brq", packed.data(), packed.size()))
        return RefuseSave(why, SaveWriteFailure(errno));
    return true;
}

// The file is unpacked before the reset, so a bad name, a missing file or a refused block leaves
// the running game alone. After the reset the old game is gone, and a parse error ends in an empty
// game.
bool LoadGame(const std::string& name)
{
    if (!IsValidSaveName(name))
        return false;
    std::vector<std::uint8_t> image;
    {
        // The inner block ends the mapping before the reset and the parsing, which need only the
        // unpacked copy.
        const CMappedSave file(name);
        if (!file.Unpack(image))
            return false;
    }
    NetGame& session = GetNetGame();
    session.ResetGame();
    try
    {
        CByteReader in(image);
        session.ParseGame(in, 1);
    }
    catch (const CExeptInfo& error)
    {
        char line[128];
        std::snprintf(line, sizeof line, "Ladefehler in %s: Problem %s \n", error.GetSourceFile(), error.GetMessage());
        OutputDebugStringA(line);
        // Drops what the sections before the failing one had already loaded.
        session.ResetGame();
        return false;
    }
    // The end of a successful load is announced as a command, carrying this machine's own number
    // in a1.
    CommandRecord loaded;
    loaded.Reset();
    loaded.type = CmdGameLoaded;
    loaded.a1 = session.GetOwnNumber();
    loaded.a2 = 255;
    IssueCommand(loaded);
    return true;
}

// Fills only the target and leaves the running game as it is, though the whole image is unpacked
// to reach its head. Both reader exceptions become false, so a caller can go through many files
// without handling errors.
bool ReadSaveGameInfo(const std::string& name, SaveGameInfo& target, std::uint8_t pictureFlag)
{
    if (!IsValidSaveName(name))
        return false;
    std::vector<std::uint8_t> image;
    // The temporary lives until the condition is evaluated, so the mapping is already released
    // when parsing starts.
    if (!CMappedSave(name).Unpack(image))
        return false;
    CByteReader in(image);
    try
    {
        // An exact match is required: an image of version 501 gives false, even though loading has
        // branches for older versions.
        if (in.U32() != SaveVersion)
            return false;
        target.Parse(in, SaveVersion, pictureFlag);
    }
    catch (const CByteReaderOverrun&)
    {
        return false;
    }
    catch (const CExeptInfo&)
    {
        return false;
    }
    return true;
}

// Rotates through three names. Counters 0, 1 and 2 give AutoSave_1, AutoSave_2 and AutoSave_3, and
// after 2 the counter returns to 0.
void NetGame::AutoSave()
{
    if (!Options::Get().autoSave)
        return;
    g_SaveGameInfo.Fill();
    char name[32];
    std::snprintf(name, sizeof name, "AutoSave_%i", (g_SaveGameInfo.autoSaveCounter & 0xFF) + 1);
    // Advanced before SaveGame runs, so the next call moves on to the next name even when this
    // save is refused.
    g_SaveGameInfo.autoSaveCounter = static_cast<std::uint16_t>(((g_SaveGameInfo.autoSaveCounter & 0xFF) + 1) % 3);
    SaveGame(name);
}
