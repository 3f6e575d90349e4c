/*
 * Finds, compiles and loads the game's bitmap fonts through the library's font list, which is one
 * global setting. Each lookup therefore switches the list to the game's own for a short scope and
 * then back. One function prepares all three fonts ahead of the first screen, the other hands out
 * a single one, and both report failure by their result.
 */
#include "GameFonts.h"

#include "ExceptionHashValCollision.h"
#include "ExceptionResNotAdded.h"
#include "Font.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "ResourceFileNames.h"
#include "platform/win32/Messages.h"

#include <string>

namespace
{
void ReportMissingGameFont(std::int32_t id)
{
    OutputDebugStringA(("The font " + std::to_string(id) + " of scripts/fonts.ini cannot be loaded\n").c_str());
}

// The game's fonts are named in their own list; the library's list is put back however the naming ends.
class CGameFontList
{
public:
    // Needs g_pResourceFileNames to exist, which both users check first. The old name is kept as a
    // copy of its own, independent of the later change.
    CGameFontList() : m_before(NK2dLib::g_pResourceFileNames->GetFontBaseName())
    {
        NK2dLib::g_pResourceFileNames->SetFontBaseName("scripts/fonts.ini");
    }
    ~CGameFontList() { NK2dLib::g_pResourceFileNames->SetFontBaseName(m_before.c_str()); }
    // A copy would put the old name back a second time, perhaps too early.
    CGameFontList(const CGameFontList&) = delete;
    CGameFontList& operator=(const CGameFontList&) = delete;

private:
    const std::string m_before;
};

// Where in the list the font's entry is, so that the player can find what to mend or reinstall.
std::string FontEntryReport(std::int32_t id)
{
    using namespace NK2dLib;
    const std::string section = "Font" + std::to_string(id);
    std::string report = "the font " + std::to_string(id) + " of the list scripts/fonts.ini";
    CIniReader* reader = AcquireIniReader("scripts/fonts.ini");
    if (!reader)
        return report + ", which cannot be read";
    char value[260];
    bool named = false;
    for (const char* key : {"Font", "FntFile"})
    {
        const std::int32_t line = reader->GetLineNumber(section.c_str(), key);
        if (line == 0 || !reader->Lookup(section.c_str(), key, value, sizeof value))
            continue;
        report += std::string(named ? " and" : ":") + " line " + std::to_string(line) + " names \"" + value + "\"";
        named = true;
    }
    if (!named)
        report += ": it has no entry [" + section + "] naming the font's files";
    ReleaseIniReader(reader);
    return report;
}
} // namespace

bool CompileGameFonts(std::string* report)
{
    using namespace NK2dLib;
    if (!g_pResourceFileNames)
        return false;
    const CGameFontList list;
    bool compiled = true;
    // A failure does not end the loop, so the report covers every font that failed.
    for (const std::int32_t id : {kGameFont12, kGameFont13, kGameFont16})
    {
        if (!g_pResourceFileNames->GetFontFileName(id, nullptr))
        {
            ReportMissingGameFont(id);
            // Text already in the report stays, parted by a semicolon.
            if (report)
                *report += (report->empty() ? std::string() : std::string("; ")) + FontEntryReport(id);
            compiled = false;
        }
    }
    return compiled;
}

NK2dLib::CResourceRef AcquireGameFont(std::int32_t id)
{
    using namespace NK2dLib;
    if (!g_pResourceFileNames || !g_pNamedObjectRegistry)
    {
        ReportMissingGameFont(id);
        return {};
    }
    char path[CResourceFileNames::kPathSize] = {};
    bool named = false;
    {
        // The scope ends before the font is loaded, so loading already sees the library's list
        // again.
        const CGameFontList list;
        named = g_pResourceFileNames->GetFontFileName(id, path);
    }
    if (!named)
    {
        ReportMissingGameFont(id);
        return {};
    }
    try
    {
        return CResourceRef(g_pNamedObjectRegistry->AcquireAs<CFont>(path, 0));
    }
    // A font file that does not load, or a name registered as another kind of resource.
    catch (const CExceptionResNotAdded&)
    {
    }
    catch (const CExceptionHashValCollision&)
    {
    }
    ReportMissingGameFont(id);
    return {};
}
