/*
 * Builds the button rail of a building centre and turns a choice on it into signals for the
 * opener. AddButton clones the template that Init has bound and hidden, records the clone in
 * m_entries and lets LayoutButtons stack the rail and refill the radio group from that list. A
 * choice arrives from the group or through SelectIndex at OnGroupSelected, which finds the entry
 * and emits the selection signal with its id, then the entry's clicked signal. Slots may add or
 * remove entries meanwhile, so an entry is looked up again by id after an emission. Close destroys
 * the clones and forgets the bound controls.
 */
#include "TemplateZentraleScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "CenterButton.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "LibraryGlobals.h"
#include "Options.h"
#include "Static.h"
#include "WindowManager.h"

#include <algorithm>
#include <cstdio>

using namespace NK2dLib;

CTemplateZentraleScreen::CTemplateZentraleScreen(int) {}

CTemplateZentraleScreen::~CTemplateZentraleScreen()
{
    for (ZentraleButtonEntry* entry : m_entries)
        delete entry;
}

void CTemplateZentraleScreen::Init(CDrawable* parent)
{
    if (!LoadScreen(parent, "templatezentrale_800x600.screen"))
        return;
    m_templateButton = FindControl<CCenterButton>("ZC_TemplateBtn");
    if (m_templateButton)
        m_templateButton->SetVisible(false);
    m_leaveButton = FindControl<CCenterButton>("ZC_Verlassen");
    if (m_leaveButton)
    {
        m_leaveButton->SetSymbol(LeaveSymbol);
        m_leaveButton->SetTooltipId(LeaveTooltip);
    }
    m_rail = FindControl<CStatic>("ZC_Schiene");
}

bool CTemplateZentraleScreen::AddButton(std::int32_t id, const std::u16string& tooltip, std::int32_t symbol,
                                        std::int32_t value)
{
    // A negative id is never found, so a second one would clash on its window name.
    if (id < 0 || FindButton(id) != -1 || !m_templateButton || !g_pDrawableFactory)
        return false;
    char name[32];
    std::snprintf(name, sizeof name, "ZC_Btn_%i", static_cast<int>(id));
    CDrawable* clone = g_pDrawableFactory->CloneDrawable(m_templateButton->GetClassName(), name,
                                                         m_templateButton->GetParent(), m_templateButton);
    auto* button = dynamic_cast<CCenterButton*>(clone);
    if (!button)
    {
        if (clone)
            clone->Destroy();
        return false;
    }
    button->Create();
    // The template is hidden; its clone and the clone's shown children are not.
    if (!button->IsVisible())
        button->SetVisible(true);
    if (const auto* children = button->GetChildren())
        for (CObject* child : *children)
            if (auto* drawable = dynamic_cast<CDrawable*>(child);
                drawable && drawable->IsCreated() && drawable->IsVisible())
                drawable->SetVisible(true);
    button->SetTooltipText(tooltip);
    if (symbol >= 0)
    {
        const CScreenPoint offset(2, 2);
        button->SetSymbol(symbol, &offset);
    }
    auto* entry = new ZentraleButtonEntry;
    entry->button = button;
    entry->id = id;
    entry->value = value;
    m_entries.push_back(entry);
    LayoutButtons();
    return true;
}

// Stacks the leave button and then the entries downwards from the template's y, leaving each x as
// it is. The group is refilled in entry order, so a new entry's button joins it here.
void CTemplateZentraleScreen::LayoutButtons()
{
    m_group.Clear();
    std::int32_t y = m_templateButton ? m_templateButton->GetPosition().y : 0;
    // The leave button does not count towards the seven. With buttons 40 high and a top of 0, six
    // entries end at 7 * 40 = 280, and seven entries at 8 * 36 = 288.
    const std::int32_t gap = m_entries.size() >= OverlapFrom ? OverlapGap : 0;
    if (m_leaveButton)
    {
        m_leaveButton->SetPosition(m_leaveButton->GetPosition().x, y);
        y += m_leaveButton->GetRect().Height() + gap;
    }
    for (ZentraleButtonEntry* entry : m_entries)
    {
        m_group.AddButton(entry->button);
        entry->button->SetPosition(entry->button->GetPosition().x, y);
        y += entry->button->GetRect().Height() + gap;
    }
    // Rounds down to a whole step above 170, then adds the foot: y = 300 is 130 above, 130 % 7 =
    // 4, so the height is 296 + 14 = 310. A y up to 170 gives 184.
    std::int32_t height = std::max(y, RailBase);
    height = height - (height - RailBase) % RailStep + RailFoot;
    if (m_rail)
    {
        m_rail->SetSize(m_rail->GetRect().Width(), height);
        // Reads the rail's rectangle, so the new size has to be set first.
        m_rail->GetAnimation().SetSizeFromCorners(m_rail->GetRect());
    }
}

// The index is not checked here. The group lets go of the button before it is destroyed, and the
// caller lays out the rail afterwards.
void CTemplateZentraleScreen::DeleteEntry(std::size_t index)
{
    ZentraleButtonEntry* entry = m_entries[index];
    m_group.RemoveButton(entry->button);
    entry->button->Destroy();
    delete entry;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
}

std::int32_t CTemplateZentraleScreen::RemoveButton(std::int32_t id)
{
    const std::int32_t index = FindButton(id);
    if (index < 0)
        return -1;
    DeleteEntry(static_cast<std::size_t>(index));
    LayoutButtons();
    return index;
}

std::int32_t CTemplateZentraleScreen::FindButton(std::int32_t id) const
{
    if (id < 0)
        return -1;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->id == id)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Connects the group on the first call that needs it. Close leaves the flag set, so a centre
// opened again does not get a second connection, which would run the slots twice.
void CTemplateZentraleScreen::RouteGroup()
{
    if (m_groupRouted)
        return;
    m_groupRouted = true;
    m_group.selectionChanged.connect(SigC::slot(*this, &CTemplateZentraleScreen::OnGroupSelected));
}

// The button has to be added first: for an unknown id the slot is dropped. Clicks depend on the
// group's report, hence the routing; the update signal is emitted by Update and needs none.
void CTemplateZentraleScreen::ConnectButton(std::int32_t id, const SigC::Slot0<void>& slot)
{
    const std::int32_t index = FindButton(id);
    if (index < 0)
        return;
    m_entries[static_cast<std::size_t>(index)]->clicked.connect(slot);
    RouteGroup();
}

void CTemplateZentraleScreen::ConnectButtonSecondary(std::int32_t id, const SigC::Slot0<void>& slot)
{
    const std::int32_t index = FindButton(id);
    if (index >= 0)
        m_entries[static_cast<std::size_t>(index)]->update.connect(slot);
}

void CTemplateZentraleScreen::ConnectSelectionChanged(const SigC::Slot1<void, std::int32_t>& slot)
{
    RouteGroup();
    m_selectionSignal.connect(slot);
}

void CTemplateZentraleScreen::ConnectLeave(const SigC::Slot0<void>& slot)
{
    // A slot connected before Init has found the leave button waits in the signal; the first later
    // call that finds the button makes the route.
    m_leaveSignal.connect(slot);
    // One click emits the leave signal once, however often openers connect to it.
    if (m_leaveButton && !m_leaveRouted)
    {
        m_leaveRouted = true;
        m_leaveButton->ConnectClicked(m_leaveSignal.make_slot(), false);
    }
}

// Goes from the id to the entry, to its button and to that button's place in the group, because
// SelectIndex counts in the group.
std::int32_t CTemplateZentraleScreen::SelectButton(std::int32_t id)
{
    const std::int32_t entry = FindButton(id);
    if (entry < 0)
        return -1;
    const std::int32_t index = m_group.IndexOf(m_entries[static_cast<std::size_t>(entry)]->button);
    if (index < 0)
        return -1;
    return SelectIndex(index) ? 1 : 0;
}

bool CTemplateZentraleScreen::SelectIndex(std::int32_t index)
{
    // A negative index would clear the group's selection.
    if (index < 0 || index >= m_group.GetCount())
        return false;
    m_group.Select(index);
    // Called directly, so the slots run even while the group is not routed, and again for an index
    // that was selected already.
    OnGroupSelected(index);
    return true;
}

// If ids 4 and 9 both hold value 2, id 4 is taken: SelectButton emits the selection signal and
// clicked, then clicked follows once more here. True means the value was found, even if a slot has
// removed the entry since.
bool CTemplateZentraleScreen::SelectByValue(std::int32_t value)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [value](const ZentraleButtonEntry* entry) { return entry->value == value; });
    if (found == m_entries.end())
        return false;
    const std::int32_t id = (*found)->id;
    SelectButton(id);
    // A slot of the selection may have removed the entry.
    const std::int32_t index = FindButton(id);
    if (index >= 0)
        m_entries[static_cast<std::size_t>(index)]->clicked.emit();
    return true;
}

void CTemplateZentraleScreen::Update()
{
    // By id: a slot may add or remove entries.
    std::vector<std::int32_t> ids;
    // The ids are collected first, so an entry added by a slot waits for the next call, and one
    // removed before its turn is skipped.
    for (const ZentraleButtonEntry* entry : m_entries)
        ids.push_back(entry->id);
    for (std::int32_t id : ids)
        if (const std::int32_t index = FindButton(id); index >= 0)
            m_entries[static_cast<std::size_t>(index)]->update.emit();
}

void CTemplateZentraleScreen::OnGroupSelected(std::int32_t index)
{
    CButton* button = m_group.GetButton(index);
    if (!button)
        return;
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [button](const ZentraleButtonEntry* entry) { return entry->button == button; });
    if (found == m_entries.end())
        return;
    const std::int32_t id = (*found)->id;
    m_selectionSignal.emit(id);
    // The selection's slots may have closed the centre or removed the entry.
    if (const std::int32_t at = FindButton(id); at >= 0)
        m_entries[static_cast<std::size_t>(at)]->clicked.emit();
}

void CTemplateZentraleScreen::AttachSubScreen(ScreenController& subScreen)
{
    if (CDrawable* drawable = subScreen.GetScreen())
        drawable->SetPosition(SubScreenX, SubScreenY);
    for (ZentraleButtonEntry* entry : m_entries)
        entry->button->BringToFront();
    if (m_leaveButton)
        m_leaveButton->BringToFront();
}

void CTemplateZentraleScreen::Close()
{
    while (!m_entries.empty())
        DeleteEntry(m_entries.size() - 1);
    m_group.Clear();
    // Has to run while the leave button and the rail are still bound, since LayoutButtons skips
    // null controls.
    if (GetScreen())
        LayoutButtons();
    // The buttons under the pointer are gone: the tooltip is asked for again.
    if (Options::Get().tooltips && g_pWindowManager)
    {
        // Done under the option's test, because EnableTooltips would otherwise switch them on for
        // a player who has them off.
        g_pWindowManager->DisableTooltips();
        g_pWindowManager->EnableTooltips();
        g_pWindowManager->RefreshTooltip();
    }
    m_templateButton = nullptr;
    m_leaveButton = nullptr;
    m_rail = nullptr;
    // The next Init binds its leave button anew, and that one needs its own route to the signal.
    m_leaveRouted = false;
    ScreenController::Close();
}
