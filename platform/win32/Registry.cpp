/*
 * Answers registry reads from an ini file. Opening a key builds its full name from the parent
 * handle and the subkey, looks for that name among the file's sections, and returns a heap object
 * holding the loaded file as the handle. Queries read only that object, so later edits of the file
 * show after the key is opened again. The two roots are constant handles with no object behind
 * them, which is why each function that takes a key treats them apart. The mutex guards only the
 * path set for the file, not the open keys.
 */
#include "Registry.h"

#include "BinaryNames.h"
#include "Paths.h"
#include "ProfileFile.h"
#include "ProfileText.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{
// An open key: its full name ("HKCU\Software\...") and the values it held when it was opened.
struct SOpenKey
{
    std::string name;
    std::string section; // as written in the file; empty when only subkeys of it are named there
    CProfileFile file;
};

std::mutex g_fileMutex;
std::filesystem::path g_registryFile;

bool IsRoot(HKEY key)
{
    return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

// Section names in the file may use either spelling of the root and either separator.
std::string CanonicalKeyName(std::string_view name)
{
    // For example, "HKEY_CURRENT_USER/Software" becomes "HKCU\Software". Keys from callers and
    // from the file both pass through here, so they can be compared as text.
    std::string normalized = NWin32::NormalizeName(name);
    for (char& c : normalized)
        if (c == '/')
            c = '\\';
    const std::size_t split = normalized.find('\\');
    std::string root = normalized.substr(0, split);
    const std::string rest = split == std::string::npos ? std::string() : normalized.substr(split);
    if (NWin32::ProfileNamesEqual(root, "HKEY_CURRENT_USER"))
        root = "HKCU";
    else if (NWin32::ProfileNamesEqual(root, "HKEY_LOCAL_MACHINE"))
        root = "HKLM";
    return root + rest;
}

std::optional<std::string> KeyName(HKEY key)
{
    if (key == HKEY_CURRENT_USER)
        return std::string("HKCU");
    if (key == HKEY_LOCAL_MACHINE)
        return std::string("HKLM");
    if (key == nullptr)
        return std::nullopt;
    // Any other handle is taken as a pointer to an open key, so it must come from RegOpenKeyExA
    // and not be closed yet.
    return reinterpret_cast<const SOpenKey*>(key)->name;
}

// Hexadecimal digits, as regedit writes a dword.
std::optional<DWORD> ParseDword(std::string_view digits)
{
    // Eight digits fill 32 bits; a ninth would push the first one out. "1F" gives 1 * 16 + 15 =
    // 31.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    DWORD value = 0;
    for (char c : digits)
    {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<DWORD>(d);
    }
    return value;
}
} // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM access, PHKEY result)
{
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const std::optional<std::string> parent = KeyName(key);
    if (!parent)
        return ERROR_INVALID_HANDLE;
    // The two WOW64 flags are accepted but choose no separate view.
    if ((access & ~(KEY_READ | KEY_WOW64_64KEY | KEY_WOW64_32KEY)) != 0)
        return ERROR_ACCESS_DENIED;
    const std::string name = CanonicalKeyName(subKey != nullptr && *subKey != '\0' ? *parent + "\\" + subKey : *parent);

    // The roots always exist; any other key exists when the file names it or one of its subkeys.
    auto open = std::make_unique<SOpenKey>();
    open->name = name;
    bool exists = name == "HKCU" || name == "HKLM";
    if (std::optional<CProfileFile> file = CProfileFile::Load(NWin32::RegistryFile().string()))
    {
        for (const std::string& section : file->SectionNames())
        {
            const std::string canonical = CanonicalKeyName(section);
            // A prefix match alone is not enough: the separator check below keeps "HKCU\Soft" from
            // being found through "HKCU\Software".
            if (canonical.size() < name.size() || !NWin32::ProfileNamesEqual(canonical.substr(0, name.size()), name))
                continue;
            if (canonical.size() == name.size())
            {
                // When several sections spell the same key differently, the first one supplies the
                // values.
                if (open->section.empty())
                    open->section = section;
                exists = true;
            }
            else if (canonical[name.size()] == '\\')
                exists = true;
        }
        // Moved only after the loop, which still works on the file's section names.
        open->file = std::move(*file);
    }
    if (!exists)
        return ERROR_FILE_NOT_FOUND;
    *result = reinterpret_cast<HKEY>(open.release());
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    if (data != nullptr && size == nullptr)
        return ERROR_INVALID_PARAMETER;
    // The roots hold no values of their own here.
    if (IsRoot(key))
        return ERROR_FILE_NOT_FOUND;
    const SOpenKey& open = *reinterpret_cast<const SOpenKey*>(key);
    // The key was found only through its subkeys, so it has no values.
    if (open.section.empty())
        return ERROR_FILE_NOT_FOUND;
    const std::string name = valueName != nullptr && *valueName != '\0' ? valueName : "@";
    const std::optional<std::string> raw = open.file.RawValue(open.section, name);
    if (!raw)
        return ERROR_FILE_NOT_FOUND;

    std::vector<BYTE> bytes;
    DWORD valueType = REG_SZ;
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    const bool quoted = raw->size() >= 2 && raw->front() == '"' && raw->back() == '"';
    if (!quoted && raw->size() >= 6 && NWin32::ProfileNamesEqual(std::string_view(*raw).substr(0, 6), "dword:"))
    {
        const std::optional<DWORD> value = ParseDword(std::string_view(*raw).substr(6));
        if (!value)
            return ERROR_INVALID_DATA;
        valueType = REG_DWORD;
        // Low byte first, as Windows stores a dword: 3 becomes 03 00 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<BYTE>(*value >> (8 * i)));
    }
    else
    {
        const std::string text = quoted ? raw->substr(1, raw->size() - 2) : *raw;
        bytes.assign(text.begin(), text.end());
        // The terminator is part of the size, so "abc" needs 4 bytes.
        bytes.push_back(0);
    }

    // Set before the size is checked, so a caller whose buffer is too small still learns the type.
    if (type != nullptr)
        *type = valueType;
    if (size == nullptr)
        return ERROR_SUCCESS;
    const DWORD needed = static_cast<DWORD>(bytes.size());
    if (data != nullptr && *size < needed)
    {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data != nullptr)
        std::memcpy(data, bytes.data(), bytes.size());
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    // The roots were never allocated and must not be deleted; closing them succeeds and changes
    // nothing.
    if (!IsRoot(key))
        delete reinterpret_cast<SOpenKey*>(key);
    return ERROR_SUCCESS;
}

namespace NWin32
{
void SetRegistryFile(const std::filesystem::path& path)
{
    std::lock_guard<std::mutex> lock(g_fileMutex);
    g_registryFile = path;
}

std::filesystem::path RegistryFile()
{
    {
        // The lock covers just the check and the copy of the path; the fallbacks below run without
        // it.
        std::lock_guard<std::mutex> lock(g_fileMutex);
        if (!g_registryFile.empty())
            return g_registryFile;
    }
    if (const char* fromEnvironment = std::getenv("VENDRAL_REGISTRY"); fromEnvironment != nullptr && *fromEnvironment)
        return fromEnvironment;
    return ProgramDirectory() / "registry.ini";
}
} // namespace NWin32
