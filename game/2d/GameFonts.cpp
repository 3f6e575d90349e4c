#include "GameFonts.h"

#include "ExceptionHashValCollision.h"
#include "ExceptionResNotAdded.h"
#include "Font.h"
#include "LibraryGlobals.h"
#include "Messages.h"
#include "NamedObjectRegistry.h"
#include "ResourceFileNames.h"

#include <string>

namespace
{
void ReportMissingGameFont(std::int32_t id)
{
    OutputDebugStringA(("The font " + std::to_string(id) + " of scripts/fonts.ini cannot be loaded\n").c_str());
}
} // namespace

bool CompileGameFonts()
{
    using namespace NK2dLib;
    if (!g_pResourceFileNames)
        return false;
    const std::string before = g_pResourceFileNames->GetFontBaseName();
    g_pResourceFileNames->SetFontBaseName("scripts/fonts.ini");
    bool compiled = true;
    for (const std::int32_t id : {kGameFont12, kGameFont13, kGameFont16})
    {
        if (!g_pResourceFileNames->GetFontFileName(id, nullptr))
        {
            ReportMissingGameFont(id);
            compiled = false;
        }
    }
    g_pResourceFileNames->SetFontBaseName(before.c_str());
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
    const std::string before = g_pResourceFileNames->GetFontBaseName();
    g_pResourceFileNames->SetFontBaseName("scripts/fonts.ini");
    const bool named = g_pResourceFileNames->GetFontFileName(id, path);
    g_pResourceFileNames->SetFontBaseName(before.c_str());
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
