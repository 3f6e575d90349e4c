/*
 * Reads the network settings of the current user through the registry calls and checks each before
 * it is used. ReadNetSettings first makes sure that the settings file looks like one, then opens
 * the key and takes the ports, the search address and the join timeout in turn. A value that is
 * absent leaves the default of SNetSettings in place. A value that is there but unusable ends the
 * reading with no settings and a message in error.
 */
#include "NetSettings.h"

#include "Registry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace NNet
{
namespace
{
constexpr const char* kKey = "Software\\Keltrim\\Lanthorn";

// Owns the open registry key for one reading and closes it at the end. It cannot be copied, as two
// owners would close the same handle twice.
class CKey
{
public:
    CKey()
    {
        // A key that cannot be opened is kept as null, and Raw then treats each value as absent,
        // so the defaults apply.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &m_key) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~CKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;

    // False when the value is there but unusable; value stays unset when it is absent.
    bool Dword(const char* name, std::optional<std::uint32_t>& value, std::string& error) const
    {
        std::optional<std::vector<BYTE>> data;
        if (!Raw(name, REG_DWORD, "a dword", data, error))
            return false;
        // The lowest byte comes first: A0 48 00 00 gives 0x48A0, which is 18592. The top byte is
        // widened to unsigned before its shift, as shifting it as an int could reach the sign bit.
        // Raw always hands over at least five bytes, so the four indexes exist.
        if (data)
            value = static_cast<std::uint32_t>((*data)[0] | ((*data)[1] << 8) | ((*data)[2] << 16)) |
                    (static_cast<std::uint32_t>((*data)[3]) << 24);
        return true;
    }

    bool Text(const char* name, std::optional<std::string>& value, std::string& error) const
    {
        std::optional<std::vector<BYTE>> data;
        if (!Raw(name, REG_SZ, "a text", data, error))
            return false;
        // Reads up to the first zero byte, which the spare byte in Raw's buffer provides when the
        // stored text has none.
        if (data)
            value = std::string(reinterpret_cast<const char*>(data->data()));
        return true;
    }

private:
    // The value's bytes when it is there with the type wanted (a dword's four, a text's with its end).
    bool Raw(const char* name, DWORD wanted, const char* what, std::optional<std::vector<BYTE>>& value,
             std::string& error) const
    {
        if (!m_key)
            return true;
        DWORD type = 0;
        DWORD size = 0;
        // The first query asks only for type and size. An absent value is a success with value
        // left unset; other failures are reported below.
        const LONG found = RegQueryValueExA(m_key, name, nullptr, &type, nullptr, &size);
        if (found == ERROR_FILE_NOT_FOUND)
            return true;
        // Zero-filled, at least four bytes and one spare. A short dword thus reads as if padded
        // with zeros. The buffer is not cut to the stored size afterwards, so its length says
        // nothing about the value.
        std::vector<BYTE> data(std::max<DWORD>(size, 4) + 1, 0);
        size = static_cast<DWORD>(data.size());
        // The order matters: the data is fetched only when the first query succeeded and the type
        // is the one wanted.
        if (found != ERROR_SUCCESS || type != wanted ||
            RegQueryValueExA(m_key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
        {
            const std::string form =
                wanted == REG_DWORD
                    ? std::string(name) + "=dword: and up to eight hexadecimal digits, as " + name + "=dword:000048a0"
                    : std::string(name) + "=\"text\"";
            error = std::string("the network setting ") + name + " in \"" + NWin32::RegistryFile().string() +
                    "\" is not " + what + ": give it as " + form;
            return false;
        }
        value = std::move(data);
        return true;
    }

    HKEY m_key = nullptr;
};

// Leaves port as it was when the value is absent. The range is checked on the full 32 bits, since
// narrowing first would turn 65537 into port 1.
bool Port(const CKey& key, const char* name, std::optional<std::uint16_t>& port, std::string& error)
{
    std::optional<std::uint32_t> value;
    if (!key.Dword(name, value, error))
        return false;
    if (!value)
        return true;
    if (*value == 0 || *value > 0xFFFF)
    {
        error = std::string("the network setting ") + name + " is not a port (1 to 65535)";
        return false;
    }
    port = static_cast<std::uint16_t>(*value);
    return true;
}
} // namespace

std::optional<std::uint32_t> ParseDottedAddress(const std::string& text)
{
    std::uint32_t address = 0;
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part)
    {
        if (part > 0)
        {
            if (at >= text.size() || text[at] != '.')
                return std::nullopt;
            ++at;
        }
        const std::size_t start = at;
        std::uint32_t value = 0;
        // Stopping after three digits keeps value at 999 or less, so it cannot overflow. A fourth
        // digit is then met where a dot or the end is due, and the text is refused.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 3)
            value = value * 10 + static_cast<std::uint32_t>(text[at++] - '0');
        if (at == start || value > 255)
            return std::nullopt;
        address = (address << 8) | value;
    }
    // Anything after the fourth part, even a space, makes the whole text invalid.
    if (at != text.size())
        return std::nullopt;
    return address;
}

namespace
{
// A settings file that is there but holds no section line at all is no settings file (random bytes, another
// program's file): it is reported rather than taken for one without network settings.
bool SettingsFileIsReadable(std::string& error)
{
    const std::filesystem::path file = NWin32::RegistryFile();
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened, like an empty or blank one below, counts as no settings rather
    // than as an error.
    if (!in)
        return true;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find_first_not_of(" \t\r\n") == std::string::npos)
        return true;
    bool section = false;
    std::size_t start = 0;
    while (start < bytes.size() && !section)
    {
        // Without a further line break find gives npos, and the minimum turns that into the end of
        // the file.
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        const std::size_t first = bytes.find_first_not_of(" \t", start);
        // The bracket must be the first thing on the line after blanks, and its partner must stand
        // on the same line. On a blank line first equals end, and when nothing is found it is
        // npos, so both fail the comparison.
        section = first < end && bytes[first] == '[' && bytes.find(']', first) < end;
        start = end + 1;
    }
    // A zero byte anywhere refuses the file even when a section line was found, as text settings
    // hold none.
    if (section && bytes.find('\0') == std::string::npos)
        return true;
    error = "the settings file \"" + file.string() + "\" is not a settings file: it needs lines such as " +
            "[HKCU\\Software\\Keltrim\\Lanthorn] and GamePort=dword:000048a0";
    return false;
}
} // namespace

std::optional<SNetSettings> ReadNetSettings(std::string& error)
{
    if (!SettingsFileIsReadable(error))
        return std::nullopt;
    const CKey key;
    SNetSettings settings;
    // The first bad value stops the reading, so error describes one setting at a time.
    if (!Port(key, "GamePort", settings.gamePort, error) || !Port(key, "SearchPort", settings.searchPort, error))
        return std::nullopt;
    std::optional<std::string> address;
    if (!key.Text("SearchAddress", address, error))
        return std::nullopt;
    if (address)
    {
        const std::optional<std::uint32_t> parsed = ParseDottedAddress(*address);
        if (!parsed || *parsed == 0)
        {
            error = "the network setting SearchAddress is not an address a.b.c.d: " + *address;
            return std::nullopt;
        }
        settings.searchAddress = *parsed;
    }
    std::optional<std::uint32_t> timeout;
    if (!key.Dword("JoinTimeout", timeout, error))
        return std::nullopt;
    if (timeout)
    {
        if (*timeout == 0 || *timeout > 60000)
        {
            error = "the network setting JoinTimeout is not 1 to 60000 milliseconds";
            return std::nullopt;
        }
        settings.joinTimeoutMs = *timeout;
    }
    return settings;
}
} // namespace NNet
