/*
 * Maps an ini file through the application's archive container, indexes where its sections lie and
 * answers value queries by scanning the mapped bytes. Load keeps the image and has
 * BuildSectionIndex fill a map from lower-case section name to an offset range. FindKey searches
 * the lines of one such range, Lookup and GetLineNumber build on the offsets it returns, and
 * GetString and GetInt build on Lookup. The ranges mean nothing without the image, so Unload drops
 * both together. The free functions at the end share readers by count through the registry.
 */
#include "IniReader.h"

#include "Application.h"
#include "Archiver.h"
#include "ExceptionResNotAdded.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace NK2dLib
{
namespace
{
// Folds only ASCII A to Z, whatever the locale is; bytes of other characters pass unchanged.
// Stored and requested names both go through it, which is what makes them comparable.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A zero byte ends a line too, so a value never holds one and strlen finds the whole of a copied
// value.
bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

std::string LowerTrimmed(const char* begin, const char* end)
{
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
    std::string name(begin, end);
    for (char& c : name)
        c = Lower(c);
    return name;
}
} // namespace

CIniReader::~CIniReader()
{
    CIniReader::Unload();
}

bool CIniReader::Load(const char* name, std::uint32_t /*parameter*/)
{
    // Loading again starts from scratch, so a reader never reports a file it does not hold.
    if (m_text)
        CIniReader::Unload();
    if (!name)
        return false;
    // Kept even when the mapping fails, while the entry name is set only on success, because
    // Unload releases under the name that was mapped.
    m_path = name;
    std::string w = name;
    if (w.size() > 2 && w[0] == '.' && (w[1] == '/' || w[1] == '\\'))
        w.erase(0, 2);

    ArcContainer* container = g_pApplication ? g_pApplication->GetArchive() : nullptr;
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = arc_CreateMemMapped(container, w.c_str(), &data, &size);
    if (!mapped)
        return false;
    // Offsets are signed 32-bit numbers, so a larger image could not be indexed. The mapping
    // exists by now and must be given back here: m_text is still null, so Unload would not release
    // it.
    if (size == 0 || size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
    {
        arc_ReleaseMemMapped(container, w.c_str());
        return false;
    }
    m_entryName = w;
    m_container = container;
    m_text = static_cast<const char*>(data);
    m_length = static_cast<std::int32_t>(size);
    BuildSectionIndex();
    return true;
}

bool CIniReader::Reserved(std::uint32_t /*value*/)
{
    return false;
}

void CIniReader::Unload()
{
    // Comes before the fields are reset, as the release needs the container and entry name of the
    // mapping. A null m_text makes a repeated call release nothing.
    if (m_text)
        arc_ReleaseMemMapped(m_container, m_entryName.c_str());
    m_text = nullptr;
    m_length = 0;
    m_container = nullptr;
    m_sections.clear();
}

// For "[A]\nx=1\n[B]\ny=2\n" this stores a = {3, 8} and b = {11, 0}: each range starts at the end
// of its header line, and the last keeps 0 because no header follows to close it.
void CIniReader::BuildSectionIndex()
{
    m_sections.clear();
    const char* t = m_text;
    const std::int32_t length = m_length;
    // Lines of a repeated header belong to no section: the first one of a name keeps its own lines only.
    std::pair<std::int32_t, std::int32_t> discarded;
    std::pair<std::int32_t, std::int32_t>* current = nullptr;
    std::int32_t i = 0;
    while (i < length)
    {
        std::int32_t s = i;
        while (s < length && IsBlank(t[s]))
            ++s;
        std::int32_t e = s;
        while (e < length && !IsLineEnd(t[e]))
            ++e;
        if (s < e && t[s] == '[')
        {
            // A repeated header closes the range before it as well, so its lines do not leak into
            // the preceding section.
            if (current)
                current->second = s;
            // Without a ']' the name runs to the end of the line. Text after the ']' is passed
            // over, since the range starts at e.
            std::int32_t nameEnd = s + 1;
            while (nameEnd < e && t[nameEnd] != ']')
                ++nameEnd;
            const auto [it, inserted] = m_sections.emplace(LowerTrimmed(t + s + 1, t + nameEnd), std::pair{e, 0});
            // Map elements stay in place when others are inserted, so this pointer holds until the
            // next header closes the range.
            current = inserted ? &it->second : &discarded;
        }
        i = e;
        while (i < length && IsLineEnd(t[i]))
            ++i;
    }
}

bool CIniReader::FindKey(const char* section, const char* key, std::int32_t& lineStart, std::int32_t& equals,
                         std::int32_t& lineEnd) const
{
    if (!m_text || !section || !key)
        return false;
    // Only case is folded here. Indexed names are trimmed, so a section asked for with outer
    // blanks is not found.
    std::string wanted(section);
    for (char& c : wanted)
        c = Lower(c);
    const auto found = m_sections.find(wanted);
    if (found == m_sections.end())
        return false;
    const char* t = m_text;
    const std::int32_t limit = found->second.second ? found->second.second : m_length;
    const std::size_t keyLength = std::strlen(key);
    std::int32_t p = found->second.first;
    while (p < limit)
    {
        while (p < limit && (IsLineEnd(t[p]) || IsBlank(t[p])))
            ++p;
        if (p >= limit)
            break;
        const std::int32_t s = p;
        std::int32_t end = s;
        while (end < limit && !IsLineEnd(t[end]))
            ++end;
        p = end;
        if (t[s] == ';')
            continue;
        const void* at = std::memchr(t + s, '=', static_cast<std::size_t>(end - s));
        if (!at)
            continue;
        const std::int32_t eq = static_cast<std::int32_t>(static_cast<const char*>(at) - t);
        // In "Font = Arial" the '=' is at 5 and keyEnd steps back to 4, which leaves "Font".
        // Comparing lengths first rules out a key that merely begins like the wanted one.
        std::int32_t keyEnd = eq;
        while (keyEnd > s && IsBlank(t[keyEnd - 1]))
            --keyEnd;
        if (static_cast<std::size_t>(keyEnd - s) != keyLength)
            continue;
        bool same = true;
        for (std::size_t k = 0; k < keyLength && same; ++k)
            same = Lower(t[s + static_cast<std::int32_t>(k)]) == Lower(key[k]);
        if (!same)
            continue;
        // The first matching line wins; a later line with the same key in the section is never
        // reached.
        lineStart = s;
        equals = eq;
        lineEnd = end;
        return true;
    }
    return false;
}

bool CIniReader::Lookup(const char* section, const char* key, char* out, std::uint32_t size) const
{
    std::int32_t lineStart = 0;
    std::int32_t eq = 0;
    std::int32_t lineEnd = 0;
    if (!FindKey(section, key, lineStart, eq, lineEnd))
        return false;
    if (out && size > 0)
    {
        // Blanks after the '=' belong to the value and are copied with it.
        std::size_t n = static_cast<std::size_t>(lineEnd - (eq + 1));
        if (n > size - 1)
            n = size - 1;
        std::memcpy(out, m_text + eq + 1, n);
        out[n] = '\0';
    }
    return true;
}

std::int32_t CIniReader::GetLineNumber(const char* section, const char* key) const
{
    std::int32_t lineStart = 0;
    std::int32_t eq = 0;
    std::int32_t lineEnd = 0;
    if (!FindKey(section, key, lineStart, eq, lineEnd))
        return 0;
    // "\r\n" ends a line once, as do a lone "\n" and a lone "\r".
    std::int32_t line = 1;
    for (std::int32_t i = 0; i < lineStart; ++i)
        if (m_text[i] == '\n' || (m_text[i] == '\r' && (i + 1 >= m_length || m_text[i + 1] != '\n')))
            ++line;
    return line;
}

std::uint32_t CIniReader::GetString(const char* section, const char* key, const char* defaultValue, char* out,
                                    std::uint32_t size)
{
    if (!out || size == 0)
        return 0;
    if (Lookup(section, key, out, size))
        return static_cast<std::uint32_t>(std::strlen(out));
    const char* value = defaultValue ? defaultValue : "";
    std::size_t n = std::strlen(value);
    if (n > size - 1)
        n = size - 1;
    // The default may overlap out, hence memmove; a failed Lookup has not touched out, so that
    // text is still intact.
    std::memmove(out, value, n);
    out[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

std::int32_t CIniReader::GetInt(const char* section, const char* key, std::int32_t defaultValue)
{
    char buffer[512];
    if (!Lookup(section, key, buffer, sizeof buffer))
        return defaultValue;
    // "%i": sign, then 0x for hexadecimal, a leading 0 for octal; the number is kept to 32 bits.
    char* end = nullptr;
    const long long value = std::strtoll(buffer, &end, 0);
    if (end == buffer)
        return defaultValue;
    // Going through unsigned keeps the low 32 bits, so "0xFFFFFFFF" and "4294967295" both give -1
    // instead of being clamped.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(value)));
}

void CIniReader::ListSections(const char* prefix, std::vector<std::string>& list) const
{
    const std::size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    for (const auto& [name, range] : m_sections)
    {
        bool match = name.size() >= prefixLength;
        // Indexed names are lower case already, so only the prefix needs folding.
        for (std::size_t k = 0; k < prefixLength && match; ++k)
            match = name[k] == Lower(prefix[k]);
        if (match)
            list.push_back(name);
    }
}

CIniReader* AcquireIniReader(const char* name)
{
    if (!g_pNamedObjectRegistry || !name)
        return nullptr;
    try
    {
        return g_pNamedObjectRegistry->AcquireAs<CIniReader>(name, 0);
    }
    catch (const CExceptionResNotAdded&)
    {
        return nullptr;
    }
}

void ReleaseIniReader(CIniReader* reader)
{
    // The object is deleted only when Release reports 0; its destructor then unmaps the file.
    if (reader && g_pNamedObjectRegistry && g_pNamedObjectRegistry->Release(reader) == 0)
        delete reader;
}
} // namespace NK2dLib
