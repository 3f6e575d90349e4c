/*
 * Keeps one process-wide set of resources under a lock and answers the string-table and version
 * calls from copies of it. The size call and the data call each build the version block anew, so
 * the size from the first fits the second only while the resources stay unchanged. VerQueryValueA
 * walks the caller's copy of the block and never looks at the stored set.
 */
#include "ProgramResources.h"

#include "LastError.h"
#include "Modules.h"
#include "ProfileText.h"
#include "platform/win32/Messages.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

namespace
{
// Guards g_resources. It is held only while the set is copied in or out, so callers work on their
// copy unlocked.
std::mutex g_resourcesLock;
NWin32::CProgramResources g_resources;

// The block: "VNV1", its whole size, the count of entries, then per entry the length of its path, the path, the
// length of its value and the value (texts with their terminator), lengths as 32-bit little-endian words.
constexpr char kBlockMagic[4] = {'V', 'N', 'V', '1'};

// Shifting out single bytes makes the layout independent of the machine's byte order: 0x0102 is
// written as 02 01 00 00.
void PutWord(std::vector<BYTE>& out, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

DWORD GetWord(const BYTE* at)
{
    return static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) | (static_cast<DWORD>(at[2]) << 16) |
           (static_cast<DWORD>(at[3]) << 24);
}

// The path is written without a terminator, as its length word bounds it. The value goes out as
// given, so a text needs its terminator counted in size.
void PutEntry(std::vector<BYTE>& out, const std::string& path, const void* value, std::size_t size)
{
    PutWord(out, static_cast<DWORD>(path.size()));
    out.insert(out.end(), path.begin(), path.end());
    PutWord(out, static_cast<DWORD>(size));
    const auto* bytes = static_cast<const BYTE*>(value);
    out.insert(out.end(), bytes, bytes + size);
}

std::vector<BYTE> BuildVersionBlock(const NWin32::CProgramResources& resources)
{
    std::vector<BYTE> block(kBlockMagic, kBlockMagic + 4);
    // Holds the place of the whole size, which is known only at the end and is then written over
    // bytes 4 to 7.
    PutWord(block, 0);
    // The extra one is the translation entry, which is not among the version values.
    PutWord(block, static_cast<DWORD>(resources.versionValues.size() + 1));
    // The high word goes first, each word with its low byte in front: 0x040904B0 becomes 09 04 B0
    // 04, the order of the two 16-bit words that Windows callers read.
    const BYTE translation[4] = {
        static_cast<BYTE>(resources.translation >> 16), static_cast<BYTE>(resources.translation >> 24),
        static_cast<BYTE>(resources.translation), static_cast<BYTE>(resources.translation >> 8)};
    PutEntry(block, "\\VarFileInfo\\Translation", translation, sizeof translation);
    // Eight hex digits and the terminator. 0x040904B0 gives "040904b0"; a caller's upper-case
    // spelling matches too, since the query ignores case.
    char language[9];
    std::snprintf(language, sizeof language, "%08lx", static_cast<unsigned long>(resources.translation));
    for (const auto& [name, value] : resources.versionValues)
        PutEntry(block, std::string("\\StringFileInfo\\") + language + "\\" + name, value.c_str(), value.size() + 1);
    const DWORD size = static_cast<DWORD>(block.size());
    for (int i = 0; i < 4; ++i)
        block[4 + i] = static_cast<BYTE>(size >> (8 * i));
    return block;
}

bool IsProgramFile(LPCSTR fileName)
{
    if (fileName == nullptr || *fileName == '\0')
        return false;
    char own[4096];
    const DWORD length = GetModuleFileNameA(nullptr, own, sizeof own);
    // A length that fills the buffer may mean a cut path, so it counts as no match.
    if (length == 0 || length >= sizeof own - 1)
        return false;
    std::error_code ec;
    // Both sides are made canonical, so a relative name or a symbolic link to the program matches
    // as well.
    const std::filesystem::path asked = std::filesystem::weakly_canonical(fileName, ec);
    if (ec)
        return false;
    const std::filesystem::path program = std::filesystem::weakly_canonical(own, ec);
    return !ec && asked == program;
}

// The program's block, empty when the file is not the program or the program has none.
std::vector<BYTE> BlockFor(LPCSTR fileName)
{
    const NWin32::CProgramResources resources = NWin32::ProgramResources();
    // The cheap test comes first: without version values no path has to be resolved.
    if (resources.versionValues.empty() || !IsProgramFile(fileName))
        return {};
    return BuildVersionBlock(resources);
}
} // namespace

namespace NWin32
{
void SetProgramResources(const CProgramResources& resources)
{
    std::lock_guard<std::mutex> lock(g_resourcesLock);
    g_resources = resources;
}

void ClearProgramResources()
{
    // The lock is left to SetProgramResources; taking it here as well would deadlock, as
    // std::mutex is not recursive.
    SetProgramResources(CProgramResources());
}

CProgramResources ProgramResources()
{
    std::lock_guard<std::mutex> lock(g_resourcesLock);
    return g_resources;
}

// A null instance stands for the program itself, as does its own module handle.
bool IsProgramInstance(HINSTANCE instance)
{
    return instance == nullptr || instance == GetModuleHandleA(nullptr);
}
} // namespace NWin32

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size)
{
    // This has to come first: the failure paths below write buffer[0] and so need room for at
    // least one byte.
    if (size <= 0 || buffer == nullptr)
    {
        OutputDebugStringA("LoadStringA: a read-only pointer into the string table is not provided\n");
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!NWin32::IsProgramInstance(instance))
    {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        buffer[0] = '\0';
        return 0;
    }
    const NWin32::CProgramResources resources = NWin32::ProgramResources();
    const auto found = resources.strings.find(id);
    if (found == resources.strings.end())
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        buffer[0] = '\0';
        return 0;
    }
    // The text is cut to leave room for the terminator: "Spielstand" with size 6 gives "Spiel" and
    // returns 5.
    const std::size_t count = std::min(found->second.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, found->second.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle)
{
    if (handle != nullptr)
        *handle = 0;
    const std::vector<BYTE> block = BlockFor(fileName);
    if (block.empty())
    {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return static_cast<DWORD>(block.size());
}

BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD /*handle*/, DWORD size, LPVOID data)
{
    const std::vector<BYTE> block = BlockFor(fileName);
    if (block.empty())
    {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    // A buffer that is too small gets nothing copied, not a cut block; a larger one is fine.
    if (data == nullptr || size < block.size())
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, block.data(), block.size());
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length)
{
    // The outputs are cleared before the arguments are judged, so each failure leaves null and 0
    // in those that were given.
    if (buffer != nullptr)
        *buffer = nullptr;
    if (length != nullptr)
        *length = 0;
    if (block == nullptr || subBlock == nullptr || buffer == nullptr || length == nullptr)
        return FALSE;
    if (std::string_view(subBlock) == "\\")
    {
        OutputDebugStringA("VerQueryValueA: the fixed file information is not provided\n");
        return FALSE;
    }
    const BYTE* bytes = static_cast<const BYTE*>(block);
    // The call is told no buffer size, so the block must be one that GetFileVersionInfoA filled;
    // from here on its own size word bounds the walk.
    if (std::memcmp(bytes, kBlockMagic, 4) != 0)
        return FALSE;
    const DWORD size = GetWord(bytes + 4);
    const DWORD count = GetWord(bytes + 8);
    DWORD at = 12;
    if (size < at)
        return FALSE;
    for (DWORD i = 0; i < count; ++i)
    {
        // at never passes size, so the subtraction cannot wrap. Comparing the bytes left, instead
        // of adding a length to at, keeps a huge length word from overflowing the test.
        if (size - at < 4)
            return FALSE;
        const DWORD pathLength = GetWord(bytes + at);
        at += 4;
        if (size - at < pathLength)
            return FALSE;
        const std::string_view path(reinterpret_cast<const char*>(bytes + at), pathLength);
        at += pathLength;
        if (size - at < 4)
            return FALSE;
        const DWORD valueLength = GetWord(bytes + at);
        at += 4;
        if (size - at < valueLength)
            return FALSE;
        // The result points into the caller's block and lives only as long as that. For a text the
        // length includes the terminator: "1.0" reports 4.
        if (NWin32::ProfileNamesEqual(path, subBlock))
        {
            *buffer = const_cast<BYTE*>(bytes + at);
            *length = static_cast<UINT>(valueLength);
            return TRUE;
        }
        // Skipping the value puts at on the next entry's path length.
        at += valueLength;
    }
    return FALSE;
}
