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
    if (CResource* shared = g_pNamedObjectRegistry->Acquire(nullptr, path, 0))
        return CResourceRef(shared);
    auto* font = new CFont;
    try
    {
        return CResourceRef(g_pNamedObjectRegistry->Acquire(font, path, 0));
    }
    catch (const CExceptionResNotAdded&)
    {
        // The registry has destroyed the font that did not load.
    }
    catch (const CExceptionHashValCollision&)
    {
        delete font;
    }
    ReportMissingGameFont(id);
    return {};
}
