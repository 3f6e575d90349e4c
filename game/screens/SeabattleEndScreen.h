#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The screen after a sea battle: the outcome, the player's ship with its cannons and sailors, and up to four
// captured wares with a line for the captured barrels and one for the money taken. "BE_Ok" emits the closed
// signal. The opener fills it in the order SetResult, SetShip, SetGoods, SetMoney, FinalLayout.
class CSeabattleEndScreen : public ScreenController
{
public:
    // One goods slot's clones, for a slot that received a ware; null where a clone failed.
    struct EndGoodsRow
    {
        NK2dLib::CDrawable* icon = nullptr;
        NK2dLib::CDrawable* amount = nullptr;
        NK2dLib::CDrawable* frame = nullptr;
    };
    static constexpr std::uint32_t GoodsSlots = 4;
    static constexpr std::uint32_t EmptyFrameColour = 0x28000000u;

    explicit CSeabattleEndScreen(int argument = 1);

    // "seabattleend_800x600.screen" under the parent; the templates and numbered pictures start hidden.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // 0 the ship sunk, 1 plundered and released, 2 taken, each with its message; any value is kept, and 2 has
    // no ship line.
    void SetResult(std::int32_t result);
    std::int32_t GetResult() const { return m_result; }
    const std::u16string& GetMessage() const { return m_message; }
    void SetShip(std::int32_t type, std::int32_t sailors, std::int32_t cannons);
    // (ware, units) pairs, of which the first four fill the slots, and the captured barrels.
    void SetGoods(const std::vector<std::pair<std::int32_t, std::int32_t>>& goods, std::int32_t barrels);
    // The money the victor took from the player, on its line below the goods; none hides the line.
    void SetMoney(std::int32_t money);
    // Once: the goods move up without a ship line, the ship line down without goods, and the frames fit.
    void FinalLayout();

    const std::vector<std::unique_ptr<EndGoodsRow>>& GetGoodsRows() const { return m_goodsRows; }
    const std::vector<NK2dLib::CDrawable*>& GetShipDrawables() const { return m_shipDrawables; }
    const std::vector<NK2dLib::CDrawable*>& GetEmptyFrames() const { return m_emptyFrames; }
    bool IsLaidOut() const { return m_laidOut; }

private:
    void DestroyGoodsRows();
    NK2dLib::CDrawable* CloneControl(const std::string& name, std::uint32_t slot);

    std::vector<std::unique_ptr<EndGoodsRow>> m_goodsRows;
    std::int32_t m_result = -1;
    std::u16string m_message;
    std::vector<NK2dLib::CDrawable*> m_shipDrawables;
    // The frames of the slots left empty.
    std::vector<NK2dLib::CDrawable*> m_emptyFrames;
    bool m_laidOut = false;
};
