#pragma once

#include "ScreenController.h"
#include "ScreenPoint.h"
#include "TextIds.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The town gate: the information page of a town or of a hideout, with its title, its general information, the
// player's standing, the goods it produces effectively as icons, its daily consumption of the nineteen wares and
// the flag of the nation that owns it. The in-game controller selects the page, fills it and listens to Leave.
class CStadttorScreen : public ScreenController
{
public:
    static constexpr std::size_t kWareCount = 19;
    // The wares that have an icon to copy.
    static constexpr std::uint8_t kModelCount = 15;
    static constexpr std::size_t kPointsPerPage = 10;
    static constexpr std::uint32_t kWareTooltips = NTextIds::WareNames;

    // How often each setter was called.
    struct SSetterCalls
    {
        std::uint32_t heading = 0;
        std::uint32_t generalInfo = 0;
        std::uint32_t standingHeading = 0;
        std::uint32_t standingText = 0;
        std::uint32_t productionIcons = 0;
        std::uint32_t consumption = 0;
        std::uint32_t nationFlag = 0;
    };

    explicit CStadttorScreen(int argument = 1);

    // "STADTTOR_800x600.screen" under the parent: the models hidden with their wares' tooltips, the placement
    // points kept, the flags hidden, page 0.
    void Init(NK2dLib::CDrawable* parent) override;
    // The copies go with the screen; the bound controls are forgotten.
    void Close() override;

    // 0 a town, 1 a hideout, whose icons stand on the hideout's points and which shows no standing; another
    // value changes nothing.
    void SelectPage(std::int32_t page);
    std::int32_t GetPage() const { return m_page; }
    void SetTitle(const std::u16string& text);
    void SetGeneralInfo(const std::u16string& text);
    void SetStandingTitle(const std::u16string& text);
    void SetStandingText(const std::u16string& text);
    // Copies of the wares' models in the list's order on the current page's points: at most ten, wares from 15
    // on skipped without using a point. The copies shown before go.
    void SetEffectiveProduction(const std::vector<std::uint8_t>& wares);
    // Another ware than 0 to 18 changes nothing.
    void SetConsumptionText(std::uint32_t ware, const std::u16string& text);
    // The two flags of the nation (0 to 3) shown, the other six hidden.
    void ShowNation(std::uint8_t nation);

    const std::u16string& GetTitle() const { return m_title; }
    const std::u16string& GetGeneralInfo() const { return m_generalInfo; }
    const std::u16string& GetStandingTitle() const { return m_standingTitle; }
    const std::u16string& GetStandingText() const { return m_standingText; }
    // The wares of the copies shown, in their order.
    const std::vector<std::uint8_t>& GetEffectiveProduction() const { return m_wares; }
    const std::vector<NK2dLib::CDrawable*>& GetProductionCopies() const { return m_copies; }
    const std::u16string& GetConsumptionText(std::uint32_t ware) const { return m_consumption.at(ware); }
    std::uint8_t GetNation() const { return m_nation; }
    const SSetterCalls& GetSetterCalls() const { return m_calls; }
    // The placement point of the index (0 to 19: the town's ten, then the hideout's), in the screen.
    const NK2dLib::CScreenPoint& GetPlacementPoint(std::size_t index) const { return m_points.at(index); }

    SigC::Signal_ Leave;

private:
    void DestroyCopies();
    NK2dLib::CScreenPoint PointInScreen(const NK2dLib::CDrawable* placeholder) const;

    NK2dLib::CDrawable* m_titleBox = nullptr;
    NK2dLib::CDrawable* m_generalInfoBox = nullptr;
    NK2dLib::CDrawable* m_standingTitleBox = nullptr;
    NK2dLib::CDrawable* m_standingTextBox = nullptr;
    NK2dLib::CDrawable* m_townHeading = nullptr;
    NK2dLib::CDrawable* m_hideoutHeading = nullptr;
    std::array<NK2dLib::CDrawable*, kModelCount> m_models{};
    std::array<NK2dLib::CScreenPoint, 2 * kPointsPerPage> m_points{};
    // Kept; nothing is placed on them.
    std::array<NK2dLib::CScreenPoint, kPointsPerPage> m_normalPoints{};
    std::array<NK2dLib::CDrawable*, kWareCount> m_consumptionBoxes{};
    std::vector<NK2dLib::CDrawable*> m_copies;
    std::vector<std::uint8_t> m_wares;
    std::int32_t m_page = 0;
    std::u16string m_title;
    std::u16string m_generalInfo;
    std::u16string m_standingTitle;
    std::u16string m_standingText;
    std::array<std::u16string, kWareCount> m_consumption;
    std::uint8_t m_nation = 255;
    SSetterCalls m_calls;
};
