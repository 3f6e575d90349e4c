#pragma once

#include "ScreenController.h"
#include "TextIds.h"

#include <cstdint>
#include <string>

// The log book's page about a trader: name, rank and its reputation, wife, missions, ships attacked, pirates
// hunted, towns annexed, the relation with each nation with that nation's wars and letters of marque, and the
// five largest towns of the Caribbean. It only fills text controls.
class CLogbuchPersoenlichesScreen : public ScreenController
{
public:
    static constexpr std::int32_t NoTrader = -1;
    static constexpr std::uint32_t ReputationTexts = NTextIds::LogbookReputations;
    static constexpr std::uint32_t WifeText = NTextIds::LogbookWife;
    static constexpr std::uint32_t UnnamedWifeText = NTextIds::LogbookUnnamedWife;
    static constexpr std::uint32_t RelationTexts = NTextIds::ReputationLevelsB;
    static constexpr std::uint32_t NationTexts = NTextIds::LogbookNations;

    explicit CLogbuchPersoenlichesScreen(int argument = 1);
    // "logbuch_persoenliches_800x600.screen" under the parent, then a refresh.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // A trader the world holds is kept and shown; another index changes nothing.
    void SetTrader(std::int32_t trader);
    void Refresh();
    std::int32_t GetTrader() const { return m_trader; }

    // The control named by the format, filled with the index when it is 0 or more, gets the text and is shown or
    // hidden; the wrapped form lays a rich-text box out again.
    void SetField(const char* format, const std::u16string& text, bool shown, std::int32_t index = -1);
    void SetWrappedField(const char* format, const std::u16string& text, bool shown, std::int32_t index = -1);

private:
    void ShowName();
    void ShowTowns();

    std::int32_t m_trader = NoTrader;
};
