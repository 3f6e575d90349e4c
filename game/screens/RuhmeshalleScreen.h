#pragma once

#include "ScreenController.h"

#include <array>
#include <cstdint>

namespace NK2dLib
{
class CTextBox;
}

// One row of the hall of fame: the four text boxes of the layout.
struct HallOfFameRow
{
    NK2dLib::CTextBox* name = nullptr;
    NK2dLib::CTextBox* points = nullptr;
    NK2dLib::CTextBox* annexations = nullptr;
    NK2dLib::CTextBox* ships = nullptr;
};

// The hall of fame (menu 13): the best ten games with their marks, the best annexation and ship values coloured,
// the points fading row by row and the entry added last framed once.
class CRuhmeshalleScreen : public ScreenController
{
public:
    static constexpr std::uint32_t BestAnnexationColour = 0xFF1AF8C8u;
    static constexpr std::uint32_t BestShipColour = 0xFF0FFFFFu;
    static constexpr std::uint32_t AddedLastFrame = 0x64E54420u;

    void Init(NK2dLib::CDrawable* parent) override;
    void OnBack();
    // Frames the four boxes of a row that holds an entry.
    void MarkRow(std::int32_t row);

    const std::array<HallOfFameRow, 10>& GetRows() const { return rows; }

private:
    std::array<HallOfFameRow, 10> rows{};
};
