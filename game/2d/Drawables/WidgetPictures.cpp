/*
 * Finds pictures by name for the widgets and puts them into counted holders, so that a widget need
 * not balance the counts itself.
 */
#include "WidgetPictures.h"

#include "IBaseException.h"
#include "LibraryGlobals.h"
#include "PartMap.h"
#include "PartMapperException.h"
#include "ResrcManager.h"
#include "TexturePage.h"
#include "platform/win32/Messages.h"

#include <string>

using namespace NK2dLib;

CResourceRef FindWidgetPart(const char* partName, std::int32_t& part)
{
    if (!g_pPartMap)
    {
        CPartMapperException missing;
        missing.partName = partName ? partName : "";
        throw missing;
    }
    CTexturePage* page = nullptr;
    std::uint32_t index = 0;
    g_pPartMap->FindPart(page, partName, &index);
    part = static_cast<std::int32_t>(index);
    return CResourceRef(page);
}

CBaseResrc* HoldEngineResource(CEngineResrcRef& held, const char* name, unsigned type, void* parameters)
{
    if (!g_pResrcManager)
    {
        held.Reset();
        return nullptr;
    }
    CBaseResrc* found = g_pResrcManager->GetResource(name, type, parameters, false);
    // The count taken by the lookup keeps the resource alive here even if it is the one already
    // held. The holder then gets a count of its own, and the lookup's is given back.
    held.Reset();
    held = CEngineResrcRef(g_pResrcManager->AddRef(found));
    g_pResrcManager->Release(found);
    return held.Get();
}

CBaseResrc* HoldEngineResourceOrNone(CEngineResrcRef& held, const char* name, unsigned type, void* parameters)
{
    try
    {
        return HoldEngineResource(held, name, type, parameters);
    }
    catch (NGantrova::IBaseException* exception)
    {
        exception->Delete();
    }
    // The failed lookup left the old picture held, so it is dropped here; otherwise the widget
    // would go on showing it.
    held.Reset();
    OutputDebugStringA((std::string("The picture ") + (name ? name : "") + " cannot be loaded\n").c_str());
    return nullptr;
}
