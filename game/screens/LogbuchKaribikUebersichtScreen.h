#pragma once

#include "ScreenController.h"

#include <cstdint>

// The log book's overview map of the Caribbean. Its town markers are the map's own; the page counts how often
// it was asked to build them.
class CLogbuchKaribikUebersichtScreen : public ScreenController
{
public:
    explicit CLogbuchKaribikUebersichtScreen(int argument = 1);
    // "Logbuch_Karibik_Uebersicht_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;
    void BuildTownMarkers() { ++m_markerBuilds; }
    std::uint32_t GetMarkerBuilds() const { return m_markerBuilds; }

private:
    std::uint32_t m_markerBuilds = 0;
};
