/*
 * Runs the goods-trading page: rows of wares with a left and a right arrow, a choice of step size
 * and an amount shown for the arrow under the pointer. Init binds the controls and applies the
 * mode, and the owner then fills the rows through SetWareRow. The page moves no goods itself: an
 * arrow press is emitted with its row and the current step, and listeners act on it. A filter on
 * the application follows the pointer from arrow to arrow, and UpdateHoverAmount turns the hovered
 * row's stored values into text. Mode 0 trades with a town, mode 1 between two ships.
 */
#include "WarenHandelScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "LibraryGlobals.h"
#include "TextBox.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "TextTable.h"

#include <cstdio>

using namespace NK2dLib;

namespace
{
constexpr const char* kGoodsLayout = "scripts/WarenHandel_800x600.screen";
constexpr const char* kGoodsStepButtons[] = {"S0000_Warenhandel_Anzahl_1_Btn", "S0000_Warenhandel_Anzahl_10_Btn",
                                             "S0000_Warenhandel_Anzahl_100_Btn"};
// Runs parallel to the button names above: the button at index i selects the step at index i.
constexpr std::int32_t kGoodsSteps[] = {1, 10, 100};
constexpr std::uint32_t kGoodsSellTip = NTextIds::TradeArrowTooltips + 1;
constexpr std::uint32_t kGoodsBuyTip = NTextIds::TradeArrowTooltips;
constexpr std::uint32_t kGoodsMoveTip = NTextIds::TradeCargoTooltips;
constexpr std::uint32_t kGoodsLeftCaption = NTextIds::TradeMoveCaptions;
constexpr std::uint32_t kGoodsRightCaption = NTextIds::TradeMoveCaptions + 1;

// Rows count from 0 in the code but from 1 in the layout, so row 0 with "Warenhandel_Links_%02d"
// gives "Warenhandel_Links_01".
std::string GoodsRowName(const char* format, std::int32_t row)
{
    char name[64];
    std::snprintf(name, sizeof name, format, row + 1);
    return name;
}

std::u16string GoodsNumber(const char* format, std::int32_t value)
{
    char text[24];
    // 24 characters hold even the longest 32-bit number in brackets. The result is plain ASCII, so
    // widening it character by character is enough.
    std::snprintf(text, sizeof text, format, value);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

void GoodsCaption(CButton* arrow, const std::u16string& caption)
{
    if (arrow)
        arrow->SetText(caption);
}

void GoodsTooltip(CButton* arrow, const std::u16string& text)
{
    if (arrow)
        arrow->SetTooltipText(text);
}

// Written and laid out only when the text differs.
void GoodsBoxText(CTextBox* box, const std::u16string& text)
{
    // Skipping equal text saves a new layout when the owner sets the same value again and again.
    if (!box || box->GetText() == text)
        return;
    box->SetText(text);
    box->LayoutJustified();
}
} // namespace

CWarenHandelScreen::CWarenHandelScreen(int) {}

CWarenHandelScreen::~CWarenHandelScreen()
{
    StopWatching();
}

void CWarenHandelScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, kGoodsLayout))
        return;
    // Its ground covers the page whole: what lies below it is not drawn there.
    if (CDrawable* ground = FindControl("WH_Back"); ground && GetScreen() && ground->GetPosition().x == 0 &&
        ground->GetPosition().y == 0 && ground->GetRect().Width() == GetScreen()->GetRect().Width() &&
        ground->GetRect().Height() == GetScreen()->GetRect().Height())
        ground->SetCoversItsRect(true);
    for (std::size_t i = 0; i < m_stepButtons.size(); ++i)
    {
        m_stepButtons[i] = FindControl<CButton>(kGoodsStepButtons[i]);
        // A negative index means that the button was not added, so no value is set for it.
        const std::int32_t index = m_stepGroup.AddButton(m_stepButtons[i]);
        if (index >= 0)
            m_stepGroup.SetValue(index, static_cast<std::int32_t>(i));
    }
    // Connected before the first selection, so that a change signalled by Select already reaches
    // OnStepButton.
    m_stepGroup.selectionChanged.connect(SigC::slot(*this, &CWarenHandelScreen::OnStepButton));
    if (m_stepGroup.GetCount() > 0)
        m_stepGroup.Select(0);
    m_stepGroup.keyCode = 32;
    for (std::int32_t row = 0; row < RowCount; ++row)
    {
        SRow& r = m_rows[static_cast<std::size_t>(row)];
        // Binds one arrow and ties its row number to the handler, so a single handler serves all
        // rows. It returns null when the layout lacks the button, and the row then simply has no
        // such arrow.
        const auto arrow = [&](const char* format, void (CWarenHandelScreen::*handler)(std::int32_t))
        {
            auto* button = FindControl<CButton>(GoodsRowName(format, row));
            if (!button)
                return button;
            button->ConnectClicked(sigc::bind(SigC::slot(*this, handler), row), false);
            // Holding an arrow down repeats the click, and each repeat emits the row and step
            // again.
            button->SetAutoRepeat(true);
            button->SetRepeatDelay(RepeatDelay);
            button->SetRepeatStartDelay(RepeatStartDelay);
            return button;
        };
        r.leftArrow = arrow("Warenhandel_Links_%02d", &CWarenHandelScreen::OnLeftArrow);
        r.rightArrow = arrow("Warenhandel_Rechts_%02d", &CWarenHandelScreen::OnRightArrow);
        r.leftAmount = FindControl<CTextBox>(GoodsRowName("Warenhandel_Anzahl_Links_%02d", row));
        r.rightAmount = FindControl<CTextBox>(GoodsRowName("Warenhandel_Anzahl_Rechts_%02d", row));
        r.average = FindControl<CTextBox>(GoodsRowName("Warenhandel_Durchschnitt_%02d", row));
        r.disabledIcon = FindControl(GoodsRowName("S0000_Warenhandel_WarenIcon_Disabled_%02d", row));
        r.icon = FindControl(GoodsRowName("Warenhandel_WarenIcon_%02d", row));
        if (r.icon)
            r.icon->SetTooltipId(IconTooltipBase + static_cast<std::uint32_t>(row));
    }
    m_capacity = FindControl<CTextBox>("S0000_Warenhandel_Kapazitaet");
    m_amount = FindControl<CTextBox>("S0000_Warenhandel_Betrag");
    // The filter sits on the application and not on each arrow. m_watching keeps a second Init
    // from adding it twice and tells StopWatching whether there is something to remove.
    if (g_pApplication && !m_watching)
    {
        g_pApplication->AddMessageFilter(this);
        m_watching = true;
    }
    SetAmountStep(1);
    // Brings in a mode that was set before the screen was loaded, when SetMode could only store
    // it.
    ApplyMode();
}

void CWarenHandelScreen::Close()
{
    StopWatching();
    m_stepGroup.Clear();
    m_stepButtons = {};
    for (SRow& r : m_rows)
    {
        // Resetting the row clears its control pointers, while its numbers are carried over and
        // outlive the closing.
        const SRowValues values = r.values;
        r = SRow{};
        r.values = values;
    }
    m_capacity = nullptr;
    m_amount = nullptr;
    ScreenController::Close();
}

void CWarenHandelScreen::StopWatching()
{
    // The application may already be gone when the destructor runs, so its pointer is tested; the
    // flag is cleared either way, which makes a second call harmless.
    if (m_watching && g_pApplication)
        g_pApplication->RemoveMessageFilter(this);
    m_watching = false;
}

CWarenHandelScreen::SRow* CWarenHandelScreen::Row(std::int32_t row)
{
    // Gives null for a row outside 0 to RowCount - 1; the row setters rely on this to ignore such
    // calls.
    return row >= 0 && row < RowCount ? &m_rows[static_cast<std::size_t>(row)] : nullptr;
}

void CWarenHandelScreen::SetMode(std::int32_t mode)
{
    m_mode = mode;
    if (GetScreen())
        ApplyMode();
}

void CWarenHandelScreen::ApplyMode()
{
    // A mode other than 0 and 1 leaves these controls as they are and empties the arrow tooltips
    // below.
    if (m_mode == 0)
    {
        ShowControl(FindControl("WarenhandelSchiffRechts"), true);
        ShowControl(FindControl("WarenhandelSchiffLinks"), false);
        ShowControl(FindControl("WarenhandelStadtLinks"), true);
        ShowControl(m_amount, true);
    }
    else if (m_mode == 1)
    {
        ShowControl(FindControl("WarenhandelSchiffLinks"), true);
        ShowControl(FindControl("WarenhandelSchiffRechts"), true);
        ShowControl(FindControl("WarenhandelStadtLinks"), false);
        ShowControl(m_amount, false);
    }
    std::u16string left, right;
    if (m_mode == 0)
    {
        // In mode 0 the left arrow sells and the right one buys; in mode 1 both share the tooltip
        // for moving cargo. The captions on the arrows are not set here but by
        // UpdateArrowCaptions.
        left = NTextTable::Get(kGoodsSellTip);
        right = NTextTable::Get(kGoodsBuyTip);
    }
    else if (m_mode == 1)
        left = right = NTextTable::Get(kGoodsMoveTip);
    for (SRow& r : m_rows)
    {
        GoodsTooltip(r.leftArrow, left);
        GoodsTooltip(r.rightArrow, right);
    }
}

void CWarenHandelScreen::SetTitle(const std::u16string& title)
{
    // A title given while there is no screen is dropped and not kept for a later Init.
    if (!GetScreen())
        return;
    if (auto* box = FindControl<CTextBox>("S0000_TB000_Ueberschrift"))
        box->SetText(title);
}

bool CWarenHandelScreen::SetWareRow(std::int32_t row, std::int32_t leftAmount, std::int32_t rightAmount,
                                    std::int32_t leftCaption, std::int32_t rightCaption, std::int32_t leftHover,
                                    std::int32_t rightHover, std::int32_t average, std::uint32_t leftColour,
                                    std::uint32_t rightColour)
{
    SRow* r = Row(row);
    if (!r)
        return false;
    const auto amount = [](CTextBox* box, std::int32_t value, std::uint32_t colour)
    {
        if (!box)
            return;
        // Amounts below 1 are shown as an empty box, not as 0. The average below follows the same
        // rule, and 12 appears as "(12)".
        box->SetText(value < 1 ? std::u16string() : GoodsNumber("%d", value));
        box->SetTextColor(colour);
    };
    amount(r->leftAmount, leftAmount, leftColour);
    amount(r->rightAmount, rightAmount, rightColour);
    if (r->average)
        r->average->SetText(average < 1 ? std::u16string() : GoodsNumber("(%d)", average));
    // The hover values come first here, although the parameters list the captions first: the
    // initialiser follows the order of the fields, and swapping the pairs would still compile.
    r->values = {leftHover, rightHover, leftCaption, rightCaption};
    // The pointer may be resting on an arrow of this row, so the displayed amount has to follow
    // the new values at once.
    UpdateHoverAmount();
    UpdateArrowCaptions(row);
    return true;
}

void CWarenHandelScreen::SetRowButtonsEnabled(std::int32_t row, bool left, bool right)
{
    if (SRow* r = Row(row))
    {
        if (r->leftArrow)
            r->leftArrow->SetEnabled(left);
        if (r->rightArrow)
            r->rightArrow->SetEnabled(right);
    }
}

void CWarenHandelScreen::ShowRowAverage(std::int32_t row, bool visible)
{
    if (SRow* r = Row(row))
        ShowControl(r->average, visible);
}

void CWarenHandelScreen::SetRowIconEnabled(std::int32_t row, bool enabled)
{
    if (SRow* r = Row(row))
    {
        // The two icons are switched in opposite directions, so that one replaces the other.
        ShowControl(r->icon, enabled);
        ShowControl(r->disabledIcon, !enabled);
    }
}

void CWarenHandelScreen::ShowRowAmounts(std::int32_t row, bool left, bool right)
{
    if (SRow* r = Row(row))
    {
        ShowControl(r->leftAmount, left);
        ShowControl(r->rightAmount, right);
    }
}

void CWarenHandelScreen::SetCapacityText(const std::u16string& text)
{
    GoodsBoxText(m_capacity, text);
}

void CWarenHandelScreen::SetAmountText(const std::u16string& text)
{
    GoodsBoxText(m_amount, text);
}

void CWarenHandelScreen::SetAmountStep(std::int32_t step)
{
    m_step = step;
    // Step 10 selects button 1. A step that matches no button, such as 5, is stored and used by
    // the arrows while the selection stays as it was.
    for (std::int32_t i = 0; i < 3; ++i)
        if (step == kGoodsSteps[i] && i < m_stepGroup.GetCount())
            m_stepGroup.Select(i);
}

void CWarenHandelScreen::UpdateArrowCaptions(std::int32_t row)
{
    const bool all = row == -1;
    // -1 runs over all rows, and any other value makes a single pass: row 3 covers only i = 3. A
    // row outside the table is skipped by the null test.
    for (std::int32_t i = all ? 0 : row; i < (all ? RowCount : row + 1); ++i)
    {
        SRow* r = Row(i);
        if (!r)
            continue;
        if (m_mode == 0)
        {
            // In mode 0 the arrows carry the numbers last given to SetWareRow; in mode 1 they
            // carry fixed texts that are the same for each row.
            GoodsCaption(r->leftArrow, GoodsNumber("%d", r->values.leftCaption));
            GoodsCaption(r->rightArrow, GoodsNumber("%d", r->values.rightCaption));
        }
        else if (m_mode == 1)
        {
            GoodsCaption(r->leftArrow, NTextTable::Get(kGoodsLeftCaption));
            GoodsCaption(r->rightArrow, NTextTable::Get(kGoodsRightCaption));
        }
    }
}

void CWarenHandelScreen::UpdateHoverAmount()
{
    if (!m_amount)
        return;
    if (m_mode != 0)
    {
        m_amount->SetVisible(true);
        return;
    }
    // -1 in either field means that the pointer is on no arrow.
    if (m_hoverColumn < 0 || m_hoverRow < 0)
    {
        m_amount->SetVisible(false);
        return;
    }
    // The row can index the table directly, because FilterMessage stores only -1 or a row found by
    // FindArrow.
    const SRowValues& values = m_rows[static_cast<std::size_t>(m_hoverRow)].values;
    std::u16string money;
    FormatText7170(money, m_hoverColumn == 0 ? values.leftHover : values.rightHover);
    m_amount->SetText(money);
    m_amount->SetVisible(true);
}

bool CWarenHandelScreen::FindArrow(CObject* target, std::int32_t& column, std::int32_t& row) const
{
    // The filter sees messages for targets of many kinds, so the type is tested first; a null
    // target fails here as well.
    auto* drawable = dynamic_cast<CDrawable*>(target);
    if (!drawable || !drawable->IsCreated())
        return false;
    for (std::int32_t i = 0; i < RowCount; ++i)
    {
        const SRow& r = m_rows[static_cast<std::size_t>(i)];
        for (std::int32_t side = 0; side < 2; ++side)
        {
            const CButton* arrow = side == 0 ? r.leftArrow : r.rightArrow;
            // drawable is not null at this point, so a missing arrow never matches and is not
            // dereferenced.
            if (arrow == drawable && arrow->GetWindowName() == drawable->GetWindowName())
            {
                column = side;
                row = i;
                return true;
            }
        }
    }
    return false;
}

bool CWarenHandelScreen::FilterMessage(CObject* target, CMessage& message)
{
    const std::uint32_t type = message.GetType();
    if (type != MSG_MOUSEENTER && type != MSG_MOUSELEAVE)
        return false;
    std::int32_t column = -1, row = -1;
    if (!FindArrow(target, column, row))
        return false;
    // Leaving an arrow puts both fields back to -1, and entering one stores its side, 0 for left
    // and 1 for right, and its row.
    m_hoverColumn = type == MSG_MOUSEENTER ? column : -1;
    m_hoverRow = type == MSG_MOUSEENTER ? row : -1;
    UpdateHoverAmount();
    // The message is only observed, so the arrow still receives it for its own hover handling.
    return false;
}

void CWarenHandelScreen::OnLeftArrow(std::int32_t row)
{
    // With step 10 chosen, a click in row 2 emits (2, 10); the numbers on the page change only
    // when the owner calls SetWareRow.
    LeftArrowClicked.emit(row, m_step);
}

void CWarenHandelScreen::OnRightArrow(std::int32_t row)
{
    RightArrowClicked.emit(row, m_step);
}

void CWarenHandelScreen::OnStepButton(std::int32_t index)
{
    if (index < 0 || index > 2)
        return;
    // The step is stored before the signal goes out, so listeners that ask for it already find the
    // new one; index 2 gives 100.
    SetAmountStep(kGoodsSteps[index]);
    StepChanged.emit(m_step);
}

// The returned connection lets the caller end the subscription, for instance before the object
// behind the slot goes away.
SigC::Connection CWarenHandelScreen::ConnectRightArrow(const SigC::Slot2<void, std::int32_t, std::int32_t>& slot)
{
    return RightArrowClicked.connect(slot);
}

SigC::Connection CWarenHandelScreen::ConnectLeftArrow(const SigC::Slot2<void, std::int32_t, std::int32_t>& slot)
{
    return LeftArrowClicked.connect(slot);
}

SigC::Connection CWarenHandelScreen::ConnectStepChanged(const SigC::Slot1<void, std::int32_t>& slot)
{
    return StepChanged.connect(slot);
}
