#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Button.h"
#include "ResourceRef.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
class CTexturePage;
}

// The button of a stop of a trade route: a library button in everything, record and drawing included, that
// holds the stop's two small icons (repair in the town, do not call there) for its whole life. Without either
// icon in the part maps it cannot be made: the constructor throws CPartMapperException.
class CHandelsRouteButton : public NK2dLib::CButton
{
public:
    static constexpr const char* kRepairIcon = "imagesSD\\menu\\HR_Stadt_Reparatur_Icn.vyr";
    static constexpr const char* kNoCallIcon = "imagesSD\\menu\\HR_Stadt_Nicht_Anfahren_Icn.vyr";

    CHandelsRouteButton(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CHandelsRouteButton() override;

    const std::string& GetClassName() const override;

    NK2dLib::CTexturePage* GetRepairPage() const;
    std::int32_t GetRepairPart() const { return m_repairPart; }
    NK2dLib::CTexturePage* GetNoCallPage() const;
    std::int32_t GetNoCallPart() const { return m_noCallPart; }

private:
    NK2dLib::CResourceRef m_repairPage;
    std::int32_t m_repairPart = -1;
    NK2dLib::CResourceRef m_noCallPage;
    std::int32_t m_noCallPart = -1;
};
