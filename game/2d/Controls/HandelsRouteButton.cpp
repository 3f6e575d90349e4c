/*
 * Looks up the two icons of a trade route stop while the button is being constructed and keeps a
 * texture page reference and a part index for each.
 */
#include "HandelsRouteButton.h"

#include "LibraryGlobals.h"
#include "PartMap.h"
#include "PartMapperException.h"
#include "TexturePage.h"

using namespace NK2dLib;

namespace
{
// The icon's page with the part map's count, and its index.
CResourceRef FindRouteIcon(const char* name, std::int32_t& part)
{
    if (!g_pPartMap)
    {
        // A part map that does not exist is reported with the same exception type as a missing
        // part, so callers have one failure to handle.
        CPartMapperException missing;
        missing.partName = name;
        throw missing;
    }
    CTexturePage* page = nullptr;
    std::uint32_t index = 0;
    g_pPartMap->FindPart(page, name, &index);
    part = static_cast<std::int32_t>(index);
    return CResourceRef(page);
}
} // namespace

CHandelsRouteButton::CHandelsRouteButton(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CButton(name, parent, definitionId)
{
    m_repairPage = FindRouteIcon(kRepairIcon, m_repairPart);
    // If this second lookup throws, the constructor fails and the page reference already stored is
    // destroyed with the members.
    m_noCallPage = FindRouteIcon(kNoCallIcon, m_noCallPart);
}

CHandelsRouteButton::~CHandelsRouteButton() = default;

const std::string& CHandelsRouteButton::GetClassName() const
{
    static const std::string name = "CHandelsRouteButton";
    return name;
}

CTexturePage* CHandelsRouteButton::GetRepairPage() const
{
    return static_cast<CTexturePage*>(m_repairPage.Get());
}

CTexturePage* CHandelsRouteButton::GetNoCallPage() const
{
    return static_cast<CTexturePage*>(m_noCallPage.Get());
}
