/*
 * Builds a short list of wares from a cloned row template and reports clicks on it through
 * signals. Init loads the screen and the template, AddMissionWare clones and binds a row, and
 * SetRowState fills it and can be called again later. An arrow click passes through OnArrow, which
 * turns the row number into a ware; a step button passes through the group to OnStepButton, which
 * stores the step and emits it. Rows are numbered from 0 in the order they were added, and Reset
 * starts the list afresh.
 */
#include "MarktplatzWarenScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "LibraryGlobals.h"
#include "Static.h"
#include "TextBox.h"
#include "TextBoxEx.h"

#include <cstdio>
#include <cstdlib>

using namespace NK2dLib;

namespace
{
// Same order as kMissionSteps: the position of a button here is its index in the group and the
// index of its amount there.
constexpr const char* kMissionStepButtons[] = {"S0000_Marktplatz_Waren_Amnt_1", "S0000_Marktplatz_Waren_Amnt_10",
                                               "S0000_Marktplatz_Waren_Amnt_100"};
constexpr std::int32_t kMissionSteps[] = {1, 10, 100};
// The enabled icon frames of the wares 21 to 29; below 21 a ware's frame is its own number, and a disabled
// ware 0 to 25 shows its enabled frame + 26.
constexpr std::int32_t kMissionHighFrames[] = {25, 22, 24, 23, 21, 52, 54, 56, 58};

// The format's %s takes the window name of a cloned row, which tells the same control apart from
// row to row.
std::string MissionName(const char* format, const std::string& prefix)
{
    char name[160];
    std::snprintf(name, sizeof name, format, prefix.c_str());
    return name;
}

// The null check lets rows without controls, and a page whose screen is not loaded, go through the
// same calls.
void MissionText(CTextBox* box, const std::u16string& text)
{
    if (box)
        box->SetText(text);
}
} // namespace

CMarktplatzWarenScreen::CMarktplatzWarenScreen(int) {}

CMarktplatzWarenScreen::~CMarktplatzWarenScreen()
{
    // The template was loaded without a parent, so the page has to delete it itself. After Close
    // the pointer is null and this does nothing.
    delete m_template;
}

std::int32_t CMarktplatzWarenScreen::IconFrame(std::int32_t ware, bool enabled)
{
    if (ware < 0 || ware >= WareCount)
        return -1;
    // Ware 21 takes table entry 0, frame 25, and disabled 25 + 26 = 51. From ware 26 on the
    // disabled frame directly follows the enabled one: ware 26 takes entry 5, frame 52, and
    // disabled 53.
    const std::int32_t frame = ware <= 20 ? ware : kMissionHighFrames[ware - 21];
    if (enabled)
        return frame;
    return ware <= 25 ? frame + 26 : frame + 1;
}

std::int32_t CMarktplatzWarenScreen::WareOfRow(std::int32_t row)
{
    return row >= 0 && row <= 19 ? row : -1;
}

std::int32_t CMarktplatzWarenScreen::ExtraWareOfRow(std::int32_t row)
{
    return row >= 0 && row <= 3 ? 26 + row : -1;
}

void CMarktplatzWarenScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "scripts/Marktplatz_Waren_800x600.screen"))
        return;
    // Loaded with a null parent, as a pattern to clone from and not as a part of the screen.
    // Without a factory it stays null, and rows are then kept as numbers without drawables.
    if (g_pDrawableFactory)
        m_template = g_pDrawableFactory->LoadScreenFile(RowTemplate, nullptr);
    m_title = FindControl<CTextBox>("S0000_Marktplatz_Waren_Ueberschrift");
    m_deadline = FindControl<CTextBox>("S0000_Marktplatz_Waren_Deadline");
    for (std::size_t i = 0; i < m_stepButtons.size(); ++i)
    {
        m_stepButtons[i] = FindControl<CButton>(kMissionStepButtons[i]);
        m_stepGroup.AddButton(m_stepButtons[i]);
    }
    m_stepGroup.selectionChanged.connect(SigC::slot(*this, &CMarktplatzWarenScreen::OnStepButton));
    m_stepGroup.keyCode = 32;
    m_convoyLabel = FindControl("S0000_Marktplatz_Waren_Konvoi");
    m_marketLabel = FindControl("S0000_Marktplatz_Waren_Marktplatz");
    m_ok = FindControl<CButton>("MW_Ok");
    if (m_ok)
        m_ok->ConnectClicked(OkClicked.make_slot(), false);
    m_message = FindControl("MW_Message");
}

// Every pointer into the screen is dropped before the base class closes it. The mode and the step
// are not touched, so a Reset after the next Init applies the last mode again.
void CMarktplatzWarenScreen::Close()
{
    delete m_template;
    m_template = nullptr;
    m_rowDrawables.clear();
    m_rowCount = 0;
    m_rows = {};
    m_stepGroup.Clear();
    m_stepButtons = {};
    m_title = m_deadline = nullptr;
    m_ok = nullptr;
    m_message = m_convoyLabel = m_marketLabel = nullptr;
    ScreenController::Close();
}

// This clears the drawables alone. The control pointers in m_rows lead into the destroyed rows, so
// the caller has to clear m_rows and m_rowCount as well, as Reset does.
void CMarktplatzWarenScreen::DestroyRows()
{
    // Destroyed rows give their names up at once, so the next rows may take them again.
    for (CDrawable* row : m_rowDrawables)
        row->Destroy();
    m_rowDrawables.clear();
}

void CMarktplatzWarenScreen::Reset()
{
    // The mode comes before the step: SetMode puts the step buttons back to neutral and would undo
    // the pressed look that SetAmountStep gives to button 1.
    SetMode(m_mode);
    DestroyRows();
    m_rowCount = 0;
    m_rows = {};
    SetAmountStep(1);
}

std::int32_t CMarktplatzWarenScreen::AddMissionWare(std::int32_t ware, bool direction, bool enabled,
                                                    const std::u16string& left, const std::u16string& right,
                                                    const std::u16string& remaining)
{
    // Checked before anything is changed, so a refused ware leaves the rows as they are. It also
    // keeps the index below inside m_rows.
    if (m_rowCount >= MaxRows || ware < 0 || ware >= WareCount)
        return -1;
    CDrawable* screen = GetScreen();
    const std::int32_t n = m_rowCount;
    SRow& row = m_rows[static_cast<std::size_t>(n)];
    // Starts from empty pointers, since the controls are bound only if the clone succeeds. Without
    // them the row still counts and still answers GetRowWare.
    row = SRow{};
    if (screen && m_template && g_pDrawableFactory)
    {
        char name[32];
        std::snprintf(name, sizeof name, "MissionWare_%d", n);
        if (CDrawable* copy = g_pDrawableFactory->CloneDrawable("CScreen", name, screen, m_template))
        {
            copy->Create();
            const CScreenRect& rect = copy->GetRect();
            // The rows stand edge to edge by the clone's own height: with a height of 60, row 2
            // lies at 60 * 2 + 200 = 320. The absolute value keeps the height positive whichever
            // edge has the larger coordinate.
            copy->SetPosition(0, std::abs(rect.bottom - rect.top) * n + FirstRowY);
            m_rowDrawables.push_back(copy);
            // A row added in message mode stays hidden until SetMode(0) shows it.
            copy->SetVisible(m_mode == 0);
            const std::string prefix = copy->GetWindowName();
            auto* leftArrow = FindControl<CButton>(MissionName("%sS0000_Marktplatz_Waren_Zeile_Pfeil_Links", prefix));
            auto* rightArrow =
                FindControl<CButton>(MissionName("%sS0000_Marktplatz_Waren_Zeile_Pfeil_Rechts", prefix));
            // The template carries both arrows. The one not wanted is hidden, and the other is
            // kept in the row for SetRowState to enable or disable.
            ShowControl(direction ? rightArrow : leftArrow, false);
            row.arrow = direction ? leftArrow : rightArrow;
            if (row.arrow)
            {
                // The row number is bound, not the ware; OnArrow looks the ware up when the click
                // comes.
                row.arrow->ConnectClicked(sigc::bind(SigC::slot(*this, &CMarktplatzWarenScreen::OnArrow),
                                                     static_cast<std::uint8_t>(direction ? 1 : 0), n),
                                          false);
                row.arrow->SetAutoRepeat(true);
                row.arrow->SetRepeatDelay(RepeatDelay);
            }
            row.left = FindControl<CTextBox>(MissionName("%sS0000_Marktplatz_Waren_Zeile_Anz_Links", prefix));
            row.right = FindControl<CTextBox>(MissionName("%sS0000_Marktplatz_Waren_Zeile_Anz_Rechts", prefix));
            row.remaining = FindControl<CTextBox>(MissionName("%sS0000_Marktplatz_Waren_Zeile_Anz_Uebrig", prefix));
            row.icon = FindControl<CStatic>(MissionName("%sS0000_Marktplatz_Waren_Zeile_Ware_Icon", prefix));
            if (row.icon)
            {
                CAnimation& animation = row.icon->GetAnimation();
                animation.Play(true);
                animation.SetCurrentFrame(IconFrame(ware, true));
                animation.SetPaused(true);
            }
        }
    }
    // The ware and the count have to be set before SetRowState, which turns away a row at or
    // beyond m_rowCount and takes the icon frame from the stored ware.
    row.ware = ware;
    ++m_rowCount;
    SetRowState(n, enabled, left, right, remaining);
    return n;
}

void CMarktplatzWarenScreen::SetRowState(std::int32_t row, bool enabled, const std::u16string& left,
                                         const std::u16string& right, const std::u16string& remaining)
{
    // The -1 of a refused AddMissionWare also ends here, so a caller may pass that result on
    // unchecked.
    if (row < 0 || row >= m_rowCount)
        return;
    SRow& r = m_rows[static_cast<std::size_t>(row)];
    const std::int32_t frame = IconFrame(r.ware, enabled);
    if (frame < 0)
        return;
    if (r.icon)
    {
        // Played, set to the frame and paused again, the animation serves as a still picture of
        // the ware.
        CAnimation& animation = r.icon->GetAnimation();
        animation.Play(true);
        animation.SetCurrentFrame(frame);
        animation.SetPaused(true);
    }
    if (r.arrow)
        r.arrow->SetEnabled(enabled);
    MissionText(r.left, left);
    MissionText(r.right, right);
    MissionText(r.remaining, remaining);
}

void CMarktplatzWarenScreen::SetWareState(std::int32_t ware, bool enabled, const std::u16string& left,
                                          const std::u16string& right, const std::u16string& remaining)
{
    // Does not stop at the first match: AddMissionWare accepts the same ware twice, and then both
    // rows change.
    for (std::int32_t row = 0; row < m_rowCount; ++row)
        if (m_rows[static_cast<std::size_t>(row)].ware == ware)
            SetRowState(row, enabled, left, right, remaining);
}

void CMarktplatzWarenScreen::SetTitle(const std::u16string& text)
{
    if (!m_title)
        return;
    m_title->SetText(text);
    // Has to follow SetText, as it lays out the text the box holds at that moment.
    m_title->LayoutJustified();
}

void CMarktplatzWarenScreen::SetDeadline(const std::u16string& text)
{
    MissionText(m_deadline, text);
}

// The two modes are tested one by one, so a value other than 0 or 1 hides the rows, the deadline,
// the message and the OK button, and disables the step buttons.
void CMarktplatzWarenScreen::SetMode(std::int32_t mode)
{
    ShowControl(m_ok, mode == 1);
    ShowControl(m_message, mode == 1);
    ShowControl(m_deadline, mode == 0);
    for (CDrawable* row : m_rowDrawables)
        ShowControl(row, mode == 0);
    for (CButton* button : m_stepButtons)
        if (button)
        {
            button->SetState(CButton::STATE_NEUTRAL);
            button->SetEnabled(mode == 0);
        }
    m_mode = mode;
}

void CMarktplatzWarenScreen::SetAmountStep(std::int32_t step)
{
    // The old selection goes first, so a step such as 5 leaves no button selected while m_step
    // keeps its former value. A step of 10 matches entry 1 and selects the second button.
    if (m_stepGroup.GetCount() > 0)
        m_stepGroup.Select(-1);
    for (std::int32_t i = 0; i < 3; ++i)
        if (step == kMissionSteps[i])
        {
            // Before Init the group is empty; the step is then stored without a button to press.
            if (i < m_stepGroup.GetCount())
                m_stepGroup.Select(i);
            m_step = step;
        }
}

std::int32_t CMarktplatzWarenScreen::GetRowWare(std::int32_t row) const
{
    return row >= 0 && row < m_rowCount ? m_rows[static_cast<std::size_t>(row)].ware : -1;
}

void CMarktplatzWarenScreen::OnArrow(std::uint8_t direction, std::int32_t row)
{
    ArrowClicked.emit(direction, GetRowWare(row));
}

void CMarktplatzWarenScreen::OnStepButton(std::int32_t index)
{
    // An index outside the table keeps the current step, and the signal below still goes out with
    // it.
    if (index >= 0 && index <= 2)
        m_step = kMissionSteps[index];
    StepChanged.emit(m_step);
}
