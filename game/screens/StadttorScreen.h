#pragma once

#include "ScreenController.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The town gate: a town's heading, its size, strength and governor, the player's standing with its nation, the
// goods it produces as icons and its daily consumption of the nineteen wares. The in-game controller fills it
// and listens to its leave button; the screen shows what it is given in the layout's controls when it has them
// and keeps it in any case.
class CStadttorScreen : public ScreenController
{
public:
    static constexpr std::size_t WareCount = 19;
    static constexpr std::size_t MaxIcons = 10;
    // The goods that have an icon.
    static constexpr std::uint8_t IconBits = 15;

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

    // "STADTTOR_800x600.screen" under the parent; the leave button "S0000_Stadttor_Verlassen" raises leaveSignal.
    void Init(NK2dLib::CDrawable* parent) override;
    // The icons go with the screen.
    void Close() override;

    // 0 a town, 1 a pirate town, whose icons stand on the hideout's placeholders.
    void SetPirateMode(std::int32_t mode);
    std::int32_t GetPirateMode() const { return m_pirateMode; }
    void SetHeading(const std::u16string& text);
    void SetGeneralInfo(const std::u16string& text);
    void SetStandingHeading(const std::u16string& text);
    void SetStandingText(const std::u16string& text);
    // The icons of the goods in the list's order, on the next placeholder each: at most ten, goods from 15 on
    // skipped. The icons shown before go.
    void SetProductionIcons(const std::vector<std::uint8_t>& bits);
    // Another ware than 0 to 18 changes nothing.
    void SetConsumptionText(std::uint32_t ware, const std::u16string& text);
    // Its flag shown and the other three hidden.
    void SetNationFlag(std::uint8_t nation);

    const std::u16string& GetHeading() const { return m_heading; }
    const std::u16string& GetGeneralInfo() const { return m_generalInfo; }
    const std::u16string& GetStandingHeading() const { return m_standingHeading; }
    const std::u16string& GetStandingText() const { return m_standingText; }
    const std::vector<std::uint8_t>& GetProductionIcons() const { return m_icons; }
    const std::u16string& GetConsumptionText(std::uint32_t ware) const { return m_consumption.at(ware); }
    std::uint8_t GetNationFlag() const { return m_nation; }
    const SSetterCalls& GetSetterCalls() const { return m_calls; }

    SigC::Signal_ leaveSignal;

private:
    void DestroyIcons();

    std::int32_t m_pirateMode = 0;
    std::u16string m_heading;
    std::u16string m_generalInfo;
    std::u16string m_standingHeading;
    std::u16string m_standingText;
    std::vector<std::uint8_t> m_icons;
    std::vector<NK2dLib::CDrawable*> m_iconCopies;
    std::array<std::u16string, WareCount> m_consumption;
    std::uint8_t m_nation = 255;
    SSetterCalls m_calls;
};
