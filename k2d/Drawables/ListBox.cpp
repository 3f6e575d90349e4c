/*
 * Keeps a grid of drawables in rows of cells, with a header row above and rows of templates from
 * which headers and entries are cloned, and scrolls the grid with a vertical slider. Ownership
 * follows the parent: entries are children of m_filter, headers and sliders are children of the
 * list box, and templates have no parent and are deleted here by hand. So CreateFilters must
 * succeed before entries are made. Changes to the grid mark sizes or layout as dirty, and the next
 * OnDraw adjusts the slider, places the cells and clears the marks. Slider signals change the
 * scroll offset, from which Layout derives the visible rows.
 */
#include "ListBox.h"

#include "Application.h"
#include "ByteReader.h"
#include "ControlResources.h"
#include "DrawableFactory.h"
#include "ErrorLog.h"
#include "ExceptionResNotAdded.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "ListboxFilter.h"
#include "ListboxFilter2.h"
#include "ResourceFileNames.h"
#include "Slider.h"
#include "TextBox.h"
#include "VersionedFileException.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace NK2dLib
{
namespace
{
// Given to the reports in place of __FILE__, so the name in the log doesn't depend on the folder
// the program was built in.
const char kListBoxSource[] = "K2d\\ListBox.cpp";
// The library's text buffer size for definition values and formatted reports.
constexpr std::size_t kListBoxTextSize = 4096;

// Catalogue entries of the list box's reports.
constexpr unsigned kErrorCopyHeader = 17;
// The arguments passed with a number have to fit the catalogue's text in type and order, and the
// order differs: kErrorCopyEntry and kErrorNoSource get the row before the column, kErrorElement
// and kErrorNoTemplate the column first.
constexpr unsigned kErrorCopyEntry = 18;
constexpr unsigned kErrorNoTemplate = 20;
constexpr unsigned kErrorSlider = 21;
constexpr unsigned kErrorCreate = 23;
constexpr unsigned kErrorElement = 24;
constexpr unsigned kErrorTemplateElement = 25;
constexpr unsigned kErrorInsertRow = 28;
constexpr unsigned kErrorRemoveRow = 29;
constexpr unsigned kErrorCopyDrawable = 33;
constexpr unsigned kErrorTemplateRow = 34;
constexpr unsigned kErrorNoSource = 37;
constexpr unsigned kErrorEntryRow = 38;
constexpr unsigned kErrorEntryColumn = 39;

// Accepts a zero side, so an empty grid is allowed. The sides are limited as well as the product,
// because 0 columns by two billion rows has the product 0 and would still ask for two billion row
// objects. The sides are checked first, so the multiplication works on small numbers.
bool GridAllowed(std::int64_t columns, std::int64_t rows)
{
    return columns >= 0 && rows >= 0 && columns <= CListBox::kMaxCells && rows <= CListBox::kMaxCells &&
           columns * rows <= CListBox::kMaxCells;
}

// Sums of sizes are kept in 64 bits and saturated: sizes from a hostile file give a wrong layout, never an
// overflow.
std::int32_t Saturated(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Sizes are absolute edge differences.
std::int32_t Extent(std::int32_t edgeDifference)
{
    // The value is widened before abs because the lowest 32-bit number has no positive counterpart
    // in 32 bits; it comes out as 2147483647. An edge difference of -60 gives 60.
    return Saturated(std::abs(std::int64_t{edgeDifference}));
}

// Empty cells are passed over, and a row without drawables has the height 0.
std::int32_t Tallest(const std::vector<CDrawable*>& cells)
{
    std::int32_t height = 0;
    for (const CDrawable* cell : cells)
        if (cell)
            height = std::max(height, Extent(cell->GetRect().Height()));
    return height;
}
} // namespace

// Makes neither filters nor sliders. The static creators and Load add them, and until then the
// pointers have to be treated as possibly null.
CListBox::CListBox(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

CListBox::~CListBox()
{
    // Comes first, while the wheel filter still exists: the application must drop its pointer to
    // the filter before the filter is destroyed with the children.
    StopWheelTracking();
    // The drawable tree is taken down after this body: nothing may reach back into the list box from there.
    if (m_filter)
    {
        // Headers are children of the list box and may be destroyed before or after the filter
        // they report to, so the two are separated here while both are still alive.
        m_filter->SetListBox(nullptr);
        for (CDrawable* header : m_header.cells)
            if (header)
                header->RemoveMessageFilter(m_filter);
    }
    if (m_wheelFilter)
        m_wheelFilter->SetListBox(nullptr);
    // A slider that emits while it is being destroyed would otherwise call a member of a list box
    // whose body is already gone.
    m_sliderMoving.disconnect();
    m_sliderChanged.disconnect();
    // Templates have no parent, so the teardown of the drawable tree doesn't reach them and this
    // is their last owner.
    for (CListBoxRow& row : m_templates)
        for (CDrawable*& cell : row.cells)
        {
            delete cell;
            cell = nullptr;
        }
}

// A null stream counts as a failed load. When Load throws, the half-built list box is deleted
// before the exception goes on, so the caller gets either a complete object, null or an exception,
// with nothing left behind under the parent.
CDrawable* CListBox::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    auto* listBox = new CListBox(windowName, parent, -1);
    bool loaded = false;
    try
    {
        loaded = file && listBox->Load(*file);
    }
    catch (...)
    {
        delete listBox;
        throw;
    }
    if (!loaded)
    {
        delete listBox;
        DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, "(%s): Can't load Listbox Properties!\n", windowName.c_str());
        return nullptr;
    }
    listBox->OnLoaded();
    listBox->SetFactoryCreated(true);
    return listBox;
}

// Builds an empty list box with both filters and both sliders. The flag made goes false at the
// first failure and stays so; later slider calls then return null at once, and the single exit
// below deletes whatever exists.
CDrawable* CListBox::CreateInstance(const std::string& windowName, CObject* parent)
{
    auto* listBox = new CListBox(windowName, parent, -1);
    bool made = listBox->CreateFilters();
    if (!made)
        DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, "(%s): Couldn't create Listbox filter!\n",
                   windowName.c_str());
    const auto slider = [&](const char* suffix) -> CSlider*
    {
        if (!made)
            return nullptr;
        CDrawable* element =
            g_pDrawableFactory ? g_pDrawableFactory->CreateDrawable("CSlider", windowName + suffix, listBox) : nullptr;
        auto* typed = dynamic_cast<CSlider*>(element);
        // The name may be registered for another class. Such a drawable is already a child of the
        // list box but can't serve as a slider, so it is removed at once.
        if (element && !typed)
            delete element;
        if (!typed)
        {
            DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kErrorSlider, windowName.c_str());
            made = false;
        }
        return typed;
    };
    listBox->m_verticalSlider = slider("_vsl");
    listBox->ConnectVerticalSlider();
    listBox->m_horizontalSlider = slider("_hsl");
    if (!made)
    {
        // The sliders and filters are children of the list box and go with it.
        delete listBox;
        return nullptr;
    }
    listBox->SetFactoryCreated(true);
    listBox->OnLoaded();
    return listBox;
}

// Filters come before the properties, and a failure of either deletes the list box. Unlike the
// other two creators it doesn't call OnLoaded, which first runs at the first OnDraw that finds the
// layout dirty.
CDrawable* CListBox::CreateWithProperties(const std::string& windowName, CObject* parent, std::int32_t definitionId,
                                          const char* iniFile)
{
    auto* listBox = new CListBox(windowName, parent, definitionId);
    bool loaded = false;
    try
    {
        // The filters as the other creators make them: entries made from templates need them as their parent.
        if (!listBox->CreateFilters())
            DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, "(%s): Couldn't create Listbox filter!\n",
                       windowName.c_str());
        else
            loaded = listBox->LoadProperties(iniFile);
    }
    catch (...)
    {
        delete listBox;
        throw;
    }
    if (!loaded)
    {
        delete listBox;
        return nullptr;
    }
    listBox->SetFactoryCreated(true);
    return listBox;
}

// Cloning passes the class name of the source to the factory, so a copy has the right type only if
// this text equals the registered name. The static string keeps the returned reference valid after
// the call.
const std::string& CListBox::GetClassName() const
{
    static const std::string name = "CListBox";
    return name;
}

// May be called again: classes already registered and filters already made are kept, and the
// filters are just pointed at this list box once more. A failed registration is only reported; the
// result depends on whether both filters exist in the end.
bool CListBox::CreateFilters()
{
    if (!g_pDrawableFactory)
        return false;
    const struct
    {
        const char* className;
        CDrawableFactory::CreateCreator create;
        const char* refusal;
    } kinds[] = {
        {"CListboxFilter", &CListboxFilter::CreateInstance, "(%s): couldn't create listbox filter!\n"},
        {"CListboxFilter2", &CListboxFilter2::CreateInstance, "(%s): couldn't create listbox filter2!\n"},
    };
    // An id of -1 means the name is unknown to the factory. The first list box registers the two
    // classes, and the ones after it find them there.
    for (const auto& kind : kinds)
        if (g_pDrawableFactory->GetClassIdByName(kind.className) == -1 &&
            !g_pDrawableFactory->RegisterDrawableClass(kind.className, g_pDrawableFactory->GetFreeClassId(), nullptr,
                                                       kind.create))
            DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kind.refusal, m_windowName.c_str());

    // A class registered under a filter's name that is not the filter makes no filter.
    if (!m_filter)
    {
        CDrawable* made = g_pDrawableFactory->CreateDrawable("CListboxFilter", m_windowName + "_filter", this);
        m_filter = dynamic_cast<CListboxFilter*>(made);
        if (made && !m_filter)
            delete made;
    }
    if (!m_wheelFilter)
    {
        CDrawable* made = g_pDrawableFactory->CreateDrawable("CListboxFilter2", m_windowName + "_filter2", this);
        m_wheelFilter = dynamic_cast<CListboxFilter2*>(made);
        if (made && !m_wheelFilter)
            delete made;
    }
    if (m_filter)
        m_filter->SetListBox(this);
    if (m_wheelFilter)
        m_wheelFilter->SetListBox(this);
    return m_filter && m_wheelFilter;
}

// Text beyond 4095 characters is cut off. The finished text is handed on as an argument of "%s",
// not as a format, so a percent sign inside a name isn't interpreted a second time. The arguments
// must match the format in type and number.
void CListBox::FormatError(const char* file, int line, const char* format, ...)
{
    char text[kListBoxTextSize] = {};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    DebugPrint(g_pErrorLog, file, line, "%s", text);
}

// Old connections go first, because the method runs again after a slider was copied into, and two
// connections would deliver each movement twice. The first signal follows the slider while it
// moves, the second takes the final value and does the snapping.
void CListBox::ConnectVerticalSlider()
{
    m_sliderMoving.disconnect();
    m_sliderChanged.disconnect();
    if (!m_verticalSlider)
        return;
    m_sliderMoving = m_verticalSlider->ConnectValueChanging(SigC::slot(*this, &CListBox::OnSliderMoving));
    m_sliderChanged = m_verticalSlider->ConnectValueChanged(SigC::slot(*this, &CListBox::OnSliderChanged));
}

// The pointers are set to null because other methods test them before use. A slider that doesn't
// exist needs no check, since deleting null does nothing.
void CListBox::DeleteSliders()
{
    m_sliderMoving.disconnect();
    m_sliderChanged.disconnect();
    delete m_verticalSlider;
    delete m_horizontalSlider;
    m_verticalSlider = nullptr;
    m_horizontalSlider = nullptr;
}

// Used for headers and entries, which the filter may know about; the filter is told first so that
// it keeps no pointer to a deleted drawable. The slot is emptied before the delete, so code that
// runs during the destruction finds an empty cell and not a dying one.
void CListBox::DeleteCell(CDrawable*& slot)
{
    if (!slot)
        return;
    if (m_filter)
        m_filter->ForgetEntry(slot);
    CDrawable* cell = slot;
    slot = nullptr;
    delete cell;
}

// ---------------------------------------------------------------------------------------------------------------
// The grid.

std::int32_t CListBox::SetDimensions(std::int32_t columns, std::int32_t rows, bool header)
{
    // The old grid is deleted, not resized with its contents. Both numbers must be zero or more: a
    // negative one turns into a huge size in the casts below. The loaders check theirs with
    // GridAllowed before coming here.
    ClearEntries();
    m_rows.resize(static_cast<std::size_t>(rows));
    m_columnWidths.resize(static_cast<std::size_t>(columns), 0);
    m_header.cells.resize(static_cast<std::size_t>(columns), nullptr);
    for (CListBoxRow& row : m_rows)
        row.cells.resize(static_cast<std::size_t>(columns), nullptr);
    // False leaves the header flag as it is and doesn't hide a header. LoadBlock relies on this,
    // as it sets the flags from the stream before the call.
    if (header)
        m_flags |= kFlagHeaderShown | kFlagLayoutDirty;
    MarkSizesDirty();
    return kResultOk;
}

// Rows go from the last to the first, so no erase has to move the rows behind it. The header slots
// are emptied but keep their number, so GetColumnCount falls back on them once there are no rows.
void CListBox::ClearEntries()
{
    for (std::int32_t row = GetRowCount() - 1; row >= 0; --row)
        RemoveRow(row);
    m_columnWidths.clear();
    for (CDrawable*& header : m_header.cells)
        DeleteCell(header);
    MarkSizesDirty();
}

std::int32_t CListBox::AddRow(std::int32_t height)
{
    return InsertRow(GetRowCount(), height);
}

// The valid range includes the row count itself, which appends: with 4 rows, 4 is accepted and 5
// refused. The new row gets one empty cell per column so that the grid stays rectangular. Its
// height holds until UpdateRowHeight next measures the cells and replaces it.
std::int32_t CListBox::InsertRow(std::int32_t index, std::int32_t height)
{
    if (index < 0 || index > GetRowCount())
    {
        DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kErrorInsertRow, m_windowName.c_str(), index, GetRowCount());
        return kResultBadRow;
    }
    CListBoxRow row;
    row.cells.assign(static_cast<std::size_t>(GetColumnCount()), nullptr);
    row.height = height;
    m_rows.insert(m_rows.begin() + index, std::move(row));
    MarkSizesDirty();
    return kResultOk;
}

// Deletes the drawables of the row as well. The visible rows of the last layout aren't corrected
// here and may lie past the new end until the next Layout, which is why UpdateScrollbar checks
// them against the row count.
std::int32_t CListBox::RemoveRow(std::int32_t index)
{
    if (index < 0 || index >= GetRowCount())
    {
        DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kErrorRemoveRow, m_windowName.c_str(), index, GetRowCount());
        return kResultBadRow;
    }
    for (CDrawable*& cell : m_rows[static_cast<std::size_t>(index)].cells)
        DeleteCell(cell);
    m_rows.erase(m_rows.begin() + index);
    MarkSizesDirty();
    return kResultOk;
}

// The cells are resized along with the stored number because the next layout measures the row from
// its cells. A row outside the grid throws std::out_of_range, a negative one included. Widths are
// kept, so marking the layout is enough and the columns needn't be measured again.
void CListBox::SetRowHeight(std::int32_t row, std::int32_t height)
{
    CListBoxRow& target = m_rows.at(static_cast<std::size_t>(row));
    target.height = height;
    for (CDrawable* cell : target.cells)
        if (cell)
            cell->SetSize(cell->GetRect().Width(), height);
    m_flags |= kFlagLayoutDirty;
}

// Affects the layout mark alone; a pending measurement of the sizes stays pending.
void CListBox::SetLayoutDirty(bool dirty)
{
    if (dirty)
        m_flags |= kFlagLayoutDirty;
    else
        m_flags &= ~kFlagLayoutDirty;
}

// The gap counts in column positions, row positions and the content height, so a change has to go
// through here and not just into the field.
void CListBox::SetSpacing(const CScreenPoint& spacing)
{
    m_spacing = spacing;
    MarkSizesDirty();
}

// Takes the first row as the measure for the grid and needs the header when there are no rows: 2
// headers and no entries still make 2 columns.
std::int32_t CListBox::GetColumnCount() const
{
    return static_cast<std::int32_t>(m_rows.empty() ? m_header.cells.size() : m_rows.front().cells.size());
}

// Null stands both for a cell outside the grid and for an empty cell inside it. LoadBlock checks
// the bounds itself before it uses this to detect a taken cell.
CDrawable* CListBox::GetEntry(std::int32_t column, std::int32_t row) const
{
    if (row < 0 || row >= GetRowCount())
        return nullptr;
    const std::vector<CDrawable*>& cells = m_rows[static_cast<std::size_t>(row)].cells;
    return column >= 0 && column < static_cast<std::int32_t>(cells.size()) ? cells[static_cast<std::size_t>(column)]
                                                                           : nullptr;
}

CDrawable* CListBox::GetHeader(std::int32_t column) const
{
    return column >= 0 && column < static_cast<std::int32_t>(m_header.cells.size())
               ? m_header.cells[static_cast<std::size_t>(column)]
               : nullptr;
}

// Bounds are taken from the template row itself, because the template grid may have another shape
// than the entry grid.
CDrawable* CListBox::GetTemplate(std::int32_t column, std::int32_t templateRow) const
{
    if (templateRow < 0 || templateRow >= static_cast<std::int32_t>(m_templates.size()))
        return nullptr;
    const std::vector<CDrawable*>& cells = m_templates[static_cast<std::size_t>(templateRow)].cells;
    return column >= 0 && column < static_cast<std::int32_t>(cells.size()) ? cells[static_cast<std::size_t>(column)]
                                                                           : nullptr;
}

// Searches the cells one by one and returns the column as x and the row as y. A null drawable, a
// header or a template gives (-1, -1), as the entries are the only cells searched.
CScreenPoint CListBox::FindCell(const CDrawable* drawable) const
{
    if (drawable)
        for (std::size_t row = 0; row < m_rows.size(); ++row)
        {
            const std::vector<CDrawable*>& cells = m_rows[row].cells;
            for (std::size_t column = 0; column < cells.size(); ++column)
                if (cells[column] == drawable)
                    return CScreenPoint(static_cast<std::int32_t>(column), static_cast<std::int32_t>(row));
        }
    return CScreenPoint(-1, -1);
}

std::int32_t CListBox::GetColumnContentHeight(std::int32_t column) const
{
    // Each filled cell adds its height and one gap, and the gap after the last is taken off again.
    // Three cells of 20 with a gap of 5 give 3 * 25 - 5 = 70. Empty cells add neither. A column
    // without cells gives minus one gap, which GetContentHeight hides by starting at 0.
    std::int64_t sum = 0;
    for (const CListBoxRow& row : m_rows)
        if (const CDrawable* cell = row.cells.at(static_cast<std::size_t>(column)))
            sum += std::int64_t{Extent(cell->GetRect().Height())} + m_spacing.y;
    return Saturated(sum - m_spacing.y);
}

std::int32_t CListBox::GetContentHeight() const
{
    std::int32_t height = 0;
    for (std::int32_t column = 0; column < GetColumnCount(); ++column)
        height = std::max(height, GetColumnContentHeight(column));
    return height;
}

std::int32_t CListBox::GetRowOffset(std::int32_t firstRow, std::int32_t row) const
{
    std::int64_t offset = 0;
    for (std::int32_t r = std::max(firstRow, 0); r < row; ++r)
        offset += m_rows.at(static_cast<std::size_t>(r)).height;
    if (row == GetRowCount() - 1)
        offset -= m_spacing.y;
    return Saturated(offset);
}

// ---------------------------------------------------------------------------------------------------------------
// Measuring and layout.

std::int32_t CListBox::UpdateColumnWidth(std::int32_t column)
{
    const auto index = static_cast<std::size_t>(column);
    // Without the sizes mark the stored width is returned unmeasured, so callers that changed a
    // cell call MarkSizesDirty first. The mark isn't cleared here, because other columns may still
    // need measuring; OnDraw does that at the end.
    if (!(m_flags & kFlagSizesDirty))
        return m_columnWidths.at(index);
    // The header takes part in the width even when it is hidden: a header of 80 over cells of 60
    // makes the column 80 wide.
    const CDrawable* header = m_header.cells.at(index);
    std::int32_t width = header ? Extent(header->GetRect().Width()) : 0;
    for (const CListBoxRow& row : m_rows)
        if (const CDrawable* cell = row.cells.at(index))
            width = std::max(width, Extent(cell->GetRect().Width()));
    m_columnWidths.at(index) = width;
    return width;
}

// A row past the end gives 0, but a negative one throws. The stored height is replaced by the
// tallest cell, so a height given to InsertRow for a row without drawables becomes 0 here.
std::int32_t CListBox::UpdateRowHeight(std::int32_t row)
{
    if (row >= GetRowCount())
        return 0;
    CListBoxRow& target = m_rows.at(static_cast<std::size_t>(row));
    target.height = Tallest(target.cells);
    return target.height;
}

// A hidden header has the height 0, and Layout takes just this 0 as the sign to hide the header
// cells. The method therefore has to run after the header flag or a header cell changed.
std::int32_t CListBox::UpdateHeaderHeight()
{
    m_header.height = (m_flags & kFlagHeaderShown) ? Tallest(m_header.cells) : 0;
    return m_header.height;
}

std::int32_t CListBox::UpdateTemplateRowHeight(std::int32_t templateRow)
{
    CListBoxRow& target = m_templates.at(static_cast<std::size_t>(templateRow));
    target.height = Tallest(target.cells);
    return target.height;
}

void CListBox::Layout()
{
    // Cleared first, because -1 means not found yet in the search below; values of an earlier
    // layout would stop it from finding the new rows.
    m_firstVisibleRow = -1;
    m_lastVisibleRow = -1;
    // Every column measured once, not once per row.
    if (m_flags & kFlagSizesDirty)
        for (std::size_t column = 0; column < m_columnWidths.size() && column < m_header.cells.size(); ++column)
            UpdateColumnWidth(static_cast<std::int32_t>(column));

    // The stored height is used without measuring. Methods that change headers call
    // UpdateHeaderHeight themselves.
    const std::int32_t headerHeight = m_header.height;
    if (headerHeight != 0)
    {
        std::int64_t x = 0;
        for (std::size_t column = 0; column < m_header.cells.size(); ++column)
        {
            CDrawable* header = m_header.cells[column];
            if (!header)
                continue;
            // Headers stay at y 0 whatever the vertical scroll offset is, so the rows move beneath
            // them.
            header->SetPosition(Saturated(x), 0);
            if (!header->IsVisible())
                header->SetVisible(true);
            x += std::int64_t{m_columnWidths.at(column)} + m_spacing.x;
        }
    }
    else
    {
        for (CDrawable* header : m_header.cells)
            if (header && header->IsVisible())
                header->SetVisible(false);
    }

    const std::int64_t height = Extent(m_rect.Height());
    // Rows begin under the header, shifted up by the scroll offset: a header of 35 and an offset
    // of 30 put row 0 at y 5. The sum is kept in 64 bits, since many tall rows could leave the
    // 32-bit range before Saturated is applied.
    std::int64_t y = std::int64_t{headerHeight} - m_scrollOffset.y;
    for (std::int32_t r = 0; r < GetRowCount(); ++r)
    {
        const std::int64_t h = UpdateRowHeight(r);
        // Picks the first row whose span, gap included, reaches the lower edge. With a height of
        // 200, rows of 25, a gap of 10 and no header or offset, row 5 spans 175 to 210 and is the
        // last visible one. If the rows end above the edge, the value stays -1.
        if (m_lastVisibleRow == -1 && y <= height && height <= y + h + m_spacing.y)
            m_lastVisibleRow = r;
        std::int64_t x = -std::int64_t{m_scrollOffset.x};
        const std::vector<CDrawable*>& cells = m_rows[static_cast<std::size_t>(r)].cells;
        for (std::size_t column = 0; column < cells.size(); ++column)
        {
            if (CDrawable* cell = cells[column])
                cell->SetPosition(Saturated(x), Saturated(y));
            x += std::int64_t{m_columnWidths.at(column)} + m_spacing.x;
        }
        y += m_spacing.y + h;
        // The first row whose end with its gap lies below the header is the topmost visible one. A
        // row that ends exactly at the header's edge is already hidden, hence the strict
        // comparison.
        if (m_firstVisibleRow == -1 && y > headerHeight)
        {
            m_firstVisibleRow = r;
            // The visible part of the row with its gap: more than half hidden snaps on to the next row.
            const std::int64_t visible = y - headerHeight;
            // With rows of 25 and a gap of 10, an offset of 20 leaves 15 visible; 25 - 15 = 10
            // isn't more than 12, so the snap is 15 - 25 - 10 = -20, back to row 0. An offset of
            // 25 leaves 10 visible; 15 is more than 12 and the snap is +10, on to row 1 at 35.
            m_snapOffset = Saturated(h - visible > h / 2 ? visible : visible - h - m_spacing.y);
        }
    }

    // When no row reached the lower edge, the content ends inside the box and the rows down to the
    // last one are shown.
    const std::int32_t first = m_firstVisibleRow == -1 ? 0 : m_firstVisibleRow;
    const std::int32_t last = m_lastVisibleRow == -1 ? GetRowCount() - 1 : m_lastVisibleRow;
    // A second pass, because the last visible row is known only after the positions were worked
    // out. Visibility is set just where it changes, so a layout that moves nothing causes no
    // needless show or hide.
    for (std::int32_t r = 0; r < GetRowCount(); ++r)
    {
        const bool shown = r >= first && r <= last;
        for (CDrawable* cell : m_rows[static_cast<std::size_t>(r)].cells)
            if (cell && cell->IsVisible() != shown)
                cell->SetVisible(shown);
    }
}

void CListBox::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    // Runs before the layout and while the marks are still set, because it sets the slider's range
    // and page only when the list box is dirty. Its line steps come from the rows of the previous
    // layout.
    UpdateScrollbar();
    if (IsDirty())
    {
        Layout();
        // Called after each new layout, not just after loading. The marks are cleared last, since
        // the steps before test them.
        OnLoaded();
        m_flags &= ~(kFlagSizesDirty | kFlagLayoutDirty);
    }
}

void CListBox::OnCreate(CCreateMessage& message)
{
    CDrawable::OnCreate(message);
    // The horizontal slider exists but is hidden and shrunk to nothing, while the vertical one
    // follows the visibility of the list box.
    ShowHScrollbar(false);
    if (m_horizontalSlider)
    {
        m_horizontalSlider->SetPosition(0, 0);
        m_horizontalSlider->SetSize(0, 0);
        m_horizontalSlider->LayoutElements();
    }
    ShowScrollbar(IsVisible());
}

// ---------------------------------------------------------------------------------------------------------------
// Scrolling.

void CListBox::ShowScrollbar(bool show)
{
    if (show)
    {
        m_flags |= kFlagScrollbarShown;
        if (m_verticalSlider)
        {
            // The list box snaps to rows itself; the slider's own snapping would undo it.
            m_verticalSlider->SetFlags(m_verticalSlider->GetFlags() & ~CSlider::kFlagSnapOnRelease);
            m_verticalSlider->SetVisible(true);
        }
    }
    else
    {
        m_flags &= ~kFlagScrollbarShown;
        // The slider may be missing, as in a list box from a definition file without a scrollbar;
        // the flag is kept all the same.
        if (m_verticalSlider)
            m_verticalSlider->SetVisible(false);
    }
    m_flags |= kFlagLayoutDirty;
}

void CListBox::ShowHScrollbar(bool show)
{
    if (show)
        m_flags |= kFlagHScrollbarShown;
    else
    {
        m_flags &= ~kFlagHScrollbarShown;
        if (m_horizontalSlider)
            m_horizontalSlider->SetVisible(false);
    }
    m_flags |= kFlagLayoutDirty;
}

bool CListBox::UpdateScrollbar()
{
    CSlider* slider = m_verticalSlider;
    if (!slider)
        return false;
    // The header doesn't scroll, so its height is taken off the visible part. This is also the
    // page length of the slider.
    const std::int32_t visibleHeight = Saturated(std::int64_t{Extent(m_rect.Height())} - m_header.height);
    if (IsDirty())
    {
        slider->SetMinimum(0);
        // Forty rows of 25 with a gap of 10 are 40 * 35 - 10 = 1390 high; in 200 visible units the
        // largest offset is 1390 - 200 - 1 = 1189.
        slider->SetMaximum(Saturated(std::int64_t{GetContentHeight()} - visibleHeight - 1));
        slider->SetPageSteps(visibleHeight);
        slider->SetValue(slider->GetValue(), true);
    }
    // The rows of the last layout; rows removed since then count as none visible.
    const std::int32_t first = m_firstVisibleRow;
    if (first < 0 || first >= GetRowCount())
    {
        // With no valid visible row there is no height to step by, and indexing the rows with the
        // old number could run past their end.
        slider->m_lineBack = 0;
        slider->m_lineForward = 0;
    }
    else if (first == 0)
    {
        // Nothing lies above row 0, so the step back is its own height without a gap, while the
        // step forward includes the gap and lands on row 1.
        slider->m_lineBack = m_rows.front().height;
        slider->m_lineForward = Saturated(std::int64_t{m_rows.front().height} + m_spacing.y);
    }
    else
    {
        // Going back needs the height of the row above, not of the current one, as rows may
        // differ: a row of 40 above one of 25 with a gap of 10 gives a step back of 50 and a step
        // forward of 35.
        slider->m_lineBack = Saturated(std::int64_t{m_rows[static_cast<std::size_t>(first - 1)].height} + m_spacing.y);
        // Zero once the last row is visible, so there is nothing further to step to.
        slider->m_lineForward =
            m_lastVisibleRow == GetRowCount() - 1
                ? 0
                : Saturated(std::int64_t{m_rows[static_cast<std::size_t>(first)].height} + m_spacing.y);
    }
    return false;
}

// Runs while the slider moves, so it just stores the offset and marks the layout; the cells follow
// at the next draw. An unchanged value causes no new layout.
void CListBox::OnSliderMoving(int value)
{
    if (value == m_scrollOffset.y)
        return;
    m_scrollOffset.y = value;
    m_flags |= kFlagLayoutDirty;
}

void CListBox::OnSliderChanged(int value)
{
    if (value != m_scrollOffset.y)
        m_scrollOffset.y = value;
    if (m_flags & kFlagSnapToRow)
    {
        // This first layout is there to compute m_snapOffset for the current offset; adding the
        // snap from an earlier position would land between rows. The slider is then set to the
        // snapped value, and the layout at the end places the cells by it.
        Layout();
        m_scrollOffset.y = Saturated(std::int64_t{m_scrollOffset.y} + m_snapOffset);
        if (m_verticalSlider)
            m_verticalSlider->SetValue(m_scrollOffset.y, true);
    }
    Layout();
}

// With query set, nothing scrolls and the result says whether a row lies above the first visible
// one. Without it, the result says whether another step up remains after this one. With row 1 on
// top a query gives true, but a step returns false because row 0 is then on top.
bool CListBox::ScrollUp(bool query)
{
    // The answer rests on the visible rows, which are out of date while the list box is dirty.
    if (IsDirty())
        Layout();
    const std::int32_t first = m_firstVisibleRow;
    if (query)
        return first - 1 >= 0;
    if (m_verticalSlider)
        m_verticalSlider->StepBack();
    EmitScrolled();
    return first - 1 > 0;
}

// The counterpart of ScrollUp at the lower end. With 40 rows and row 38 last visible, a query
// gives true since row 39 is hidden, while a step returns false because nothing is left after it.
bool CListBox::ScrollDown(bool query)
{
    if (IsDirty())
        Layout();
    const std::int32_t last = m_lastVisibleRow;
    if (query)
        return last <= GetRowCount() - 2;
    if (m_verticalSlider)
        m_verticalSlider->StepForward();
    EmitScrolled();
    return last < GetRowCount() - 2;
}

void CListBox::ScrollToEnd()
{
    // Brings the slider's maximum up to date first; rows added since the last draw would otherwise
    // not count in the end position.
    UpdateScrollbar();
    if (CSlider* slider = m_verticalSlider)
    {
        // With the minimum 0 that UpdateScrollbar sets, the end is the maximum plus 1, and the
        // clamp below brings it back to the maximum.
        const std::int64_t end = slider->GetMinimum() != 0 ? std::int64_t{slider->GetMaximum()} - slider->GetMinimum()
                                                           : std::int64_t{slider->GetMaximum()} + 1;
        slider->SetValue(
            static_cast<std::int32_t>(std::clamp<std::int64_t>(end, slider->GetMinimum(), slider->GetMaximum())), true);
        // Emitted by hand so that OnSliderMoving takes over the new offset and marks the layout.
        // ScrollToRow does the same.
        slider->m_valueChanging.emit(slider->GetValue());
    }
    EmitScrolled();
}

// The argument is a constant 0 and carries no position; a listener that needs one has to ask the
// list box.
void CListBox::EmitScrolled()
{
    Scrolled.emit(0);
}

void CListBox::ScrollToRow(std::int32_t row)
{
    const std::int32_t offset = GetRowOffset(0, row);
    if (CSlider* slider = m_verticalSlider)
    {
        slider->SetValue(offset, true);
        slider->m_valueChanging.emit(slider->GetValue());
    }
    EmitScrolled();
}

void CListBox::OnCellReleased(const CScreenPoint&) {}

// Passes the cell on to the listeners and changes nothing in the list box itself; mouse movement
// and double clicks are handled the same way, while a release is dropped.
void CListBox::OnCellPressed(const CScreenPoint& cell)
{
    CellPressed.emit(cell);
}

void CListBox::OnCellMouseMove(const CScreenPoint& cell)
{
    CellMouseMove.emit(cell);
}

// The registered mark makes a second call do nothing. It is cleared even when there is no
// application object any more, so the destructor can call this at a late shutdown too.
void CListBox::StopWheelTracking()
{
    if (!m_wheelFilter || !m_wheelFilter->IsRegistered())
        return;
    if (g_pApplication)
        g_pApplication->RemoveMessageFilter(m_wheelFilter);
    m_wheelFilter->SetRegistered(false);
}

void CListBox::OnCellDoubleClicked(const CScreenPoint& cell)
{
    CellDoubleClicked.emit(cell);
}

void CListBox::OnReservedHook1() {}

void CListBox::OnReservedHook2() {}

// Empty, but called by two creators, by CopyTo and by OnDraw after each new layout, so code placed
// here runs many times in the life of one list box.
void CListBox::OnLoaded() {}

// ---------------------------------------------------------------------------------------------------------------
// Templates, headers and entries.

std::int32_t CListBox::SetTemplateDimensions(std::int32_t columns, std::int32_t rows)
{
    // Existing templates are deleted and the new grid starts with empty cells. As with
    // SetDimensions, both numbers must be zero or more.
    ClearTemplates();
    m_templates.resize(static_cast<std::size_t>(rows));
    for (CListBoxRow& row : m_templates)
        row.cells.resize(static_cast<std::size_t>(columns), nullptr);
    return kResultOk;
}

void CListBox::ClearTemplates()
{
    if (m_templates.empty())
        return;
    // A plain delete is enough, without DeleteCell: the filter is attached to clones and not to
    // the templates themselves.
    for (CListBoxRow& row : m_templates)
        for (CDrawable*& cell : row.cells)
        {
            delete cell;
            cell = nullptr;
        }
    m_templates.clear();
    MarkSizesDirty();
}

CDrawable* CListBox::CloneFromTemplate(CDrawable* source, CObject* parent)
{
    // The counter keeps the names apart: a list box named shop makes shop_e_0, shop_e_1 and so on,
    // for headers and entries together. It moves on after a successful clone, so the number of a
    // failed one is used again.
    const std::string name = m_windowName + "_e_" + std::to_string(m_entryCounter);
    CDrawable* clone =
        g_pDrawableFactory ? g_pDrawableFactory->CloneDrawable(source->GetClassName(), name, parent, source) : nullptr;
    if (!clone)
        return nullptr;
    ++m_entryCounter;
    // The filter sees the messages of the new cell before the cell does, which is how the list box
    // learns of events on it.
    if (m_filter)
        clone->AddMessageFilter(m_filter);
    // A cell added to a list box that was already created would otherwise have missed its
    // creation.
    if (IsCreated())
        clone->CreateAndShow(IsVisible());
    return clone;
}

// With replace false, filled header cells are kept and the gaps are filled; with replace true they
// are deleted and cloned anew. A missing template is reported and its column skipped. A template
// row with more columns than the header throws from at() as soon as such a column holds a
// template.
std::int32_t CListBox::CreateHeaderFromTemplate(std::int32_t templateRow, bool replace)
{
    const auto count = static_cast<std::int32_t>(m_templates.size());
    if (templateRow < 0 || templateRow >= count)
    {
        DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kErrorTemplateRow, m_windowName.c_str(), templateRow, count);
        return kResultBadRow;
    }
    const std::vector<CDrawable*>& templates = m_templates[static_cast<std::size_t>(templateRow)].cells;
    for (std::size_t column = 0; column < templates.size(); ++column)
    {
        CDrawable* source = templates[column];
        if (!source)
        {
            DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kErrorNoTemplate, m_windowName.c_str(),
                       static_cast<int>(column), templateRow);
            continue;
        }
        CDrawable*& slot = m_header.cells.at(column);
        if (slot)
        {
            if (!replace)
                continue;
            DeleteCell(slot);
        }
        CDrawable* clone = CloneFromTemplate(source, this);
        if (!clone)
            DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kErrorCopyDrawable, m_windowName.c_str());
        // A failed clone leaves the cell empty, and the other methods accept an empty cell.
        m_header.cells.at(column) = clone;
    }
    // The mark must precede the widths, as UpdateColumnWidth returns the old number without it.
    MarkSizesDirty();
    UpdateHeaderHeight();
    for (std::size_t column = 0; column < m_columnWidths.size() && column < m_header.cells.size(); ++column)
        UpdateColumnWidth(static_cast<std::int32_t>(column));
    return kResultOk;
}

std::int32_t CListBox::CreateEntryFromTemplate(std::int32_t templateRow, std::int32_t firstRow, std::int32_t lastRow,
                                               bool replace)
{
    // Both row numbers are inclusive, so 3 and 3 fill one row and a last row below the first fills
    // none. The template row and the rows must exist, or at() throws. Unlike
    // CreateHeaderFromTemplate, a bad template row isn't reported here.
    const std::vector<CDrawable*>& templates = m_templates.at(static_cast<std::size_t>(templateRow)).cells;
    const std::int32_t columns = GetColumnCount();
    if (columns == 0)
        return kResultOk;
    // Surplus template columns are ignored, and grid columns without a template are left as they
    // are.
    const std::size_t n = std::min(templates.size(), static_cast<std::size_t>(columns));
    bool made = false;
    for (std::int32_t row = firstRow; row <= lastRow; ++row)
        for (std::size_t column = 0; column < n; ++column)
        {
            CDrawable* source = templates[column];
            if (!source)
            {
                FormatError(kListBoxSource, __LINE__, "templateentry[%i, %i] doesn't exist. skipping!\n",
                            static_cast<int>(column), row);
                continue;
            }
            CDrawable*& slot = m_rows.at(static_cast<std::size_t>(row)).cells.at(column);
            if (slot)
            {
                if (!replace)
                    continue;
                DeleteCell(slot);
            }
            // The parent is the filter, not the list box, which SetEntry demands for drawables
            // from outside too.
            CDrawable* clone = CloneFromTemplate(source, m_filter);
            m_rows[static_cast<std::size_t>(row)].cells[column] = clone;
            made = made || clone;
        }
    // When nothing was made, as with filled cells and replace false, the measuring is skipped and
    // the layout stays valid.
    if (made)
    {
        MarkSizesDirty();
        for (std::size_t column = 0; column < m_columnWidths.size() && column < m_header.cells.size(); ++column)
            UpdateColumnWidth(static_cast<std::int32_t>(column));
        for (std::int32_t row = firstRow; row <= lastRow; ++row)
            UpdateRowHeight(row);
    }
    return kResultOk;
}

// The drawable must already be a child of the filter, which then owns it. A drawable that was in
// the cell is replaced in the grid but not deleted; it remains with its parent. Null is refused,
// so this can't be used to empty a cell.
std::int32_t CListBox::SetEntry(std::int32_t column, std::int32_t row, CDrawable* drawable)
{
    if (column < 0 || column >= GetColumnCount())
    {
        DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kErrorEntryColumn, m_windowName.c_str(), column,
                   GetColumnCount());
        return kResultBadEntry;
    }
    if (row < 0 || row >= GetRowCount())
    {
        DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kErrorEntryRow, m_windowName.c_str(), row, GetRowCount());
        return kResultBadEntry;
    }
    if (!drawable)
    {
        DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kErrorNoSource, m_windowName.c_str(), row, column);
        return kResultWrongParent;
    }
    if (!m_filter || drawable->GetParent() != m_filter)
    {
        DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, "(%s): The listbox filter isn't the entry's parent!\n",
                   m_windowName.c_str());
        return kResultWrongParent;
    }
    m_rows[static_cast<std::size_t>(row)].cells.at(static_cast<std::size_t>(column)) = drawable;
    MarkSizesDirty();
    UpdateRowHeight(row);
    UpdateColumnWidth(column);
    return kResultOk;
}

// Headers need the list box itself as parent, where entries need the filter. The column is checked
// against GetColumnCount, so the grid has to be set up first.
std::int32_t CListBox::SetHeader(std::int32_t column, CDrawable* drawable)
{
    if (column < 0 || column >= GetColumnCount())
        return kResultBadHeaderColumn;
    if (!drawable || drawable->GetParent() != this)
    {
        DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, "(%s): The listbox isn't the header's parent!\n",
                   m_windowName.c_str());
        return kResultWrongParent;
    }
    m_header.cells.at(static_cast<std::size_t>(column)) = drawable;
    MarkSizesDirty();
    m_header.height = (m_flags & kFlagHeaderShown) ? UpdateHeaderHeight() : 0;
    return kResultOk;
}

// Empties the slots but keeps the shape of the grid and of the templates. Without deleteThem the
// pointers are just dropped, and whoever else holds the drawables remains responsible for them.
void CListBox::ClearCells(bool deleteThem)
{
    const auto clear = [&](CDrawable*& slot, bool cell)
    {
        if (!deleteThem)
            slot = nullptr;
        else if (cell)
            DeleteCell(slot);
        else
        {
            delete slot;
            slot = nullptr;
        }
    };
    const auto columns = static_cast<std::size_t>(GetColumnCount());
    for (std::size_t column = 0; column < columns; ++column)
    {
        if (column < m_header.cells.size())
            clear(m_header.cells[column], true);
        for (CListBoxRow& row : m_rows)
            if (column < row.cells.size())
                clear(row.cells[column], true);
    }
    for (CListBoxRow& row : m_templates)
        for (CDrawable*& cell : row.cells)
            clear(cell, false);
}

std::string CListBox::CopyName(const std::string& name, const CListBox& target) const
{
    // A drawable named after some other list box, or given with SetEntry, keeps its whole name after the target's.
    if (name.compare(0, m_windowName.size(), m_windowName) == 0)
        return target.m_windowName + name.substr(m_windowName.size());
    return target.m_windowName + name;
}

void CListBox::CopyTo(CDrawable* other)
{
    CDrawable::CopyTo(other);
    auto* target = dynamic_cast<CListBox*>(other);
    // Copying onto itself has to stop here, because the next step deletes the cells of the target,
    // which would be the source as well.
    if (!target || target == this)
        return;
    target->ClearCells(true);
    const std::int32_t columns = GetColumnCount();
    const std::int32_t rows = GetRowCount();
    target->SetDimensions(columns, rows, (m_flags & kFlagHeaderShown) != 0);
    // Every template of this list box finds its cell in the target, also when the template grid is not shaped
    // like the entry grid (formats before 8).
    std::int32_t templateColumns = columns;
    for (const CListBoxRow& row : m_templates)
        templateColumns = std::max(templateColumns, static_cast<std::int32_t>(row.cells.size()));
    // The grid is as large as the larger of both shapes: 2 by 40 entries with 3 template columns
    // in 1 row give a template grid of 3 by 40.
    target->SetTemplateDimensions(templateColumns, std::max(rows, static_cast<std::int32_t>(m_templates.size())));

    // Follows SetDimensions, which sets the widths to 0. Copying the flags also overwrites the
    // dirty marks it made, so the layout mark is set again at the end.
    target->m_columnWidths = m_columnWidths;
    target->m_userValue = m_userValue;
    target->m_spacing = m_spacing;
    target->m_flags = m_flags;

    if (m_verticalSlider && target->m_verticalSlider)
    {
        m_verticalSlider->CopyTo(target->m_verticalSlider);
        // The target listens to its own slider, not to the one of the source, so the connections
        // are made anew.
        target->ConnectVerticalSlider();
    }
    if (m_horizontalSlider && target->m_horizontalSlider)
        m_horizontalSlider->CopyTo(target->m_horizontalSlider);

    for (std::int32_t column = 0; column < columns; ++column)
    {
        const auto c = static_cast<std::size_t>(column);
        if (CDrawable* header = GetHeader(column))
        {
            // Headers are cloned under the target, entries under the target's filter and templates
            // without a parent, the same ownership the other methods rely on.
            CDrawable* clone =
                g_pDrawableFactory
                    ? g_pDrawableFactory->CloneDrawable(header->GetClassName(),
                                                        CopyName(header->GetWindowName(), *target), target, header)
                    : nullptr;
            if (!clone)
                DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kErrorCopyHeader, m_windowName.c_str(), column);
            // A clone that failed is reported and leaves an empty cell, and the copy goes on with
            // the next one.
            target->m_header.cells.at(c) = clone;
            target->m_header.height = m_header.height;
        }
        for (std::int32_t row = 0; row < rows; ++row)
        {
            CDrawable* entry = GetEntry(column, row);
            if (!entry)
                continue;
            CDrawable* clone = g_pDrawableFactory
                                   ? g_pDrawableFactory->CloneDrawable(entry->GetClassName(),
                                                                       CopyName(entry->GetWindowName(), *target),
                                                                       target->m_filter, entry)
                                   : nullptr;
            if (!clone)
                DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kErrorCopyEntry, m_windowName.c_str(), row, column);
            const auto r = static_cast<std::size_t>(row);
            target->m_rows.at(r).cells.at(c) = clone;
            target->m_rows.at(r).height = m_rows[r].height;
        }
    }
    // The heights are measured again from the clones, so a cell that couldn't be copied no longer
    // counts in its row. The template rows keep the copied height.
    target->UpdateHeaderHeight();
    for (std::int32_t row = 0; row < rows; ++row)
        target->UpdateRowHeight(row);

    for (std::size_t r = 0; r < m_templates.size(); ++r)
        for (std::size_t c = 0; c < m_templates[r].cells.size(); ++c)
        {
            CDrawable* source = m_templates[r].cells[c];
            if (!source)
                continue;
            CDrawable* clone =
                g_pDrawableFactory
                    ? g_pDrawableFactory->CloneDrawable(source->GetClassName(),
                                                        CopyName(source->GetWindowName(), *target), nullptr, source)
                    : nullptr;
            if (!clone)
                DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kErrorCopyEntry, m_windowName.c_str(),
                           static_cast<int>(r), static_cast<int>(c));
            target->m_templates.at(r).cells.at(c) = clone;
            target->m_templates.at(r).height = m_templates[r].height;
        }
    target->OnLoaded();
    target->m_flags |= kFlagLayoutDirty;
}

// ---------------------------------------------------------------------------------------------------------------
// Loading.

bool CListBox::Save(CChunkStream&)
{
    return true;
}

void CListBox::ResetProperties() {}

bool CListBox::Load(CChunkStream& stream)
{
    // The order is fixed by the stream and by ownership: the base class reads its part first, and
    // the filters must exist before LoadBlock makes entries under them.
    if (!CDrawable::Load(stream))
        return false;
    if (!CreateFilters())
        return false;
    if (stream.GetVersion() < kFirstFormat)
        return false;
    try
    {
        return LoadBlock(stream);
    }
    catch (const CVersionedFileException&)
    {
        DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, "(%s): loadproperties failed!\n", m_windowName.c_str());
        // Sliders that were already read are removed together with their connections. Other kinds
        // of exception pass through to LoadInstance, which deletes the whole list box.
        DeleteSliders();
        return false;
    }
}

bool CListBox::LoadBlock(CChunkStream& stream)
{
    // Decides three things: whether the template grid takes the shape of the entry grid or its own
    // from the block, which of two templates for one cell wins, and whether the horizontal slider
    // is read from the stream or made new.
    const bool entryShaped = stream.GetVersion() >= kEntryShapedTemplatesFormat;
    std::uint8_t block[kBlockSize] = {};
    // The block is read whole before fields are picked from it by offset, so the stream stands
    // right behind it whichever bytes are used. Columns and rows are at 8 and 12, the template
    // grid at 20 and 24, and six more values follow from 32 on.
    stream.Read(block, kBlockSize);
    CByteReader reader(block, kBlockSize);
    reader.Seek(8);
    const std::int32_t columns = reader.I32();
    const std::int32_t rows = reader.I32();
    reader.Seek(20);
    const std::int32_t blockTemplateColumns = reader.I32();
    const std::int32_t blockTemplateRows = reader.I32();
    reader.Seek(32);
    const std::int32_t spacingX = reader.I32();
    const std::int32_t spacingY = reader.I32();
    const std::uint32_t flags = reader.U32();
    const std::int32_t userValue = reader.I32();
    const std::uint32_t entryCount = reader.U32();
    const std::uint32_t templateCount = reader.U32();
    const std::int32_t templateColumns = entryShaped ? columns : blockTemplateColumns;
    const std::int32_t templateRows = entryShaped ? rows : blockTemplateRows;
    // Checked before the first resize, since the numbers come from the file and negative ones
    // would become huge sizes.
    if (!GridAllowed(columns, rows) || !GridAllowed(templateColumns, templateRows))
    {
        DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, "(%s): Listbox grid %d x %d, templates %d x %d refused!\n",
                   m_windowName.c_str(), columns, rows, templateColumns, templateRows);
        return false;
    }
    // Must precede SetDimensions, which adds the dirty marks to these flags; set afterwards, the
    // stored flags would wipe them out.
    m_flags = flags;
    m_spacing = CScreenPoint(spacingX, spacingY);
    m_userValue = userValue;
    SetDimensions(columns, rows, (flags & kFlagHeaderShown) != 0);
    SetTemplateDimensions(templateColumns, templateRows);

    // A cell point outside its grid is reported and its drawable read and dropped, so the load goes on.
    for (std::uint32_t i = 0; i < entryCount; ++i)
    {
        CScreenPoint at;
        stream >> at;
        const bool inside = at.x >= 0 && at.x < columns && at.y >= 0 && at.y < rows;
        if (!inside || GetEntry(at.x, at.y))
        {
            if (!inside)
                DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kErrorElement, m_windowName.c_str(), at.x, at.y);
            else
                DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, "(%s): dst entry[%d][%d] already exist!\n",
                           m_windowName.c_str(), at.x, at.y);
            // The drawable has to be read even when it isn't wanted, because its bytes lie between
            // this cell point and the next. For a cell given twice the first entry stays.
            delete g_pDrawableFactory->CreateFromFile(m_filter, stream);
            continue;
        }
        CDrawable* entry = g_pDrawableFactory->CreateFromFile(m_filter, stream);
        if (!entry)
            DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kErrorElement, m_windowName.c_str(), at.x, at.y);
        m_rows[static_cast<std::size_t>(at.y)].cells[static_cast<std::size_t>(at.x)] = entry;
    }

    for (std::uint32_t i = 0; i < templateCount; ++i)
    {
        CScreenPoint at;
        stream >> at;
        // Read before the cell point is judged, so the stream moves on in the refused case as
        // well. The parent is null, and the list box deletes templates itself.
        CDrawable* loaded = g_pDrawableFactory->CreateFromFile(nullptr, stream);
        const bool inside = at.x >= 0 && at.x < templateColumns && at.y >= 0 && at.y < templateRows;
        if (!loaded || !inside)
        {
            DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kErrorElement, m_windowName.c_str(), at.x, at.y);
            delete loaded;
            continue;
        }
        CDrawable*& slot = m_templates[static_cast<std::size_t>(at.y)].cells[static_cast<std::size_t>(at.x)];
        if (slot)
        {
            // The older formats keep the first template of a cell and drop the second; the newer
            // ones delete the first and take the later.
            if (!entryShaped)
            {
                DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, "(%s): dst template[%d][%d] already exist!\n",
                           m_windowName.c_str(), at.x, at.y);
                delete loaded;
                continue;
            }
            DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, "(%s): dst template[%d][%d] already exist, i kill it!\n",
                       m_windowName.c_str(), at.x, at.y);
            delete slot;
            slot = nullptr;
        }
        // The loaded drawable serves as a pattern for a clone named after its place, such as
        // shop_template[1][0] for column 1 and row 0, and is then deleted. The grid holds the
        // clone alone.
        const std::string name = m_windowName + "_template[" + std::to_string(at.x) + "][" + std::to_string(at.y) + "]";
        CDrawable* clone = g_pDrawableFactory->CloneDrawable(loaded->GetClassName(), name, nullptr, loaded);
        delete loaded;
        if (!clone)
            DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kErrorTemplateElement, m_windowName.c_str(), at.x, at.y);
        m_templates[static_cast<std::size_t>(at.y)].cells[static_cast<std::size_t>(at.x)] = clone;
    }

    bool complete = true;
    // A drawable of another class than the slider's is not kept as a slider.
    const auto slider = [&](CDrawable* element) -> CSlider*
    {
        auto* typed = dynamic_cast<CSlider*>(element);
        if (element && !typed)
            delete element;
        return typed;
    };
    // The sliders follow the entries and templates in the stream, vertical before horizontal, so
    // the order of these reads can't be changed.
    m_verticalSlider = slider(g_pDrawableFactory->CreateFromFile(this, stream));
    if (m_verticalSlider)
        ConnectVerticalSlider();
    else
    {
        if (entryShaped)
            DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, "(%s): Couldn't create vertical Slider!\n",
                       m_windowName.c_str());
        else
            DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, kErrorSlider, m_windowName.c_str());
        // The load goes on to the horizontal slider and the measuring, but the result is false and
        // LoadInstance then deletes the list box.
        complete = false;
    }
    if (entryShaped)
    {
        m_horizontalSlider = slider(g_pDrawableFactory->CreateFromFile(this, stream));
        if (!m_horizontalSlider)
            DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, "(%s): Couldn't create horizontal Slider!\n",
                       m_windowName.c_str());
    }
    else
    {
        m_horizontalSlider = slider(g_pDrawableFactory->CreateDrawable("CSlider", m_windowName + "_hsl", this));
        if (!m_horizontalSlider)
            DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, "(%s): Couldn't create Listbox Element HSlider!\n",
                       m_windowName.c_str());
    }
    complete = complete && m_horizontalSlider;

    UpdateHeaderHeight();
    for (std::int32_t row = 0; row < GetRowCount(); ++row)
        UpdateRowHeight(row);
    // The mark is needed so that the widths below are measured from the loaded drawables and not
    // returned as the zeros of SetDimensions.
    MarkSizesDirty();
    for (std::size_t column = 0; column < m_columnWidths.size() && column < m_header.cells.size(); ++column)
        UpdateColumnWidth(static_cast<std::int32_t>(column));
    for (std::size_t row = 0; row < m_templates.size(); ++row)
        UpdateTemplateRowHeight(static_cast<std::int32_t>(row));
    return complete;
}

// Stands in when LoadProperties gets no file name: a grid of 2 by 40 without drawables and with
// fixed sizes.
void CListBox::BuildDefault()
{
    SetSize(300, 200);
    SetPosition(10, 10);
    SetDimensions(2, 40, true);
    m_userValue = 6;
    if (g_pResourceFileNames)
        g_pResourceFileNames->SetFontBaseName("scripts/fonts.ini");
    // A slider that already exists is kept and just adjusted below. The cast is allowed on null,
    // and the block after it tests for that.
    if (!m_verticalSlider)
        m_verticalSlider =
            static_cast<CSlider*>(CSlider::CreateWithProperties("slidafurlb", this, 19, "scripts/listbox.ini"));
    if (CSlider* slider = m_verticalSlider)
    {
        slider->SetValue(slider->GetValue(), true);
        // The direction is set before LayoutElements, which arranges the slider's parts.
        slider->SetFlags(slider->GetFlags() | CSlider::kFlagVertical);
        slider->LayoutElements();
    }
    m_columnWidths.at(0) = 200;
    m_columnWidths.at(1) = 250;
    m_header.height = 35;
    for (std::int32_t row = 0; row < GetRowCount(); ++row)
        SetRowHeight(row, 25);
    // SetDimensions was asked for a header and set this flag; it is taken back here so that the
    // header stays hidden.
    m_flags &= ~kFlagHeaderShown;
    m_flags |= kFlagLayoutDirty;
    m_spacing = CScreenPoint(10, 10);
}

bool CListBox::LoadProperties(const char* iniFile)
{
    if (!iniFile || !*iniFile)
    {
        BuildDefault();
        return true;
    }
    // Declared outside the try block so that the definition file stays held until the method ends;
    // the reader used below comes from it.
    CResourceRef held;
    try
    {
        held = AcquireDefinitionFile(iniFile);
    }
    catch (const CExceptionResNotAdded&)
    {
        DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, "(%s): Couldn't open %s\n", m_windowName.c_str(), iniFile);
        return false;
    }
    CIniReader* reader = DefinitionReader(held);
    if (!reader)
        return false;
    char section[32];
    // A definition id of 19 selects the section LISTBOX19. The 32 characters suffice for the
    // longest id: 7 letters, up to 11 characters of number and the closing zero make 19.
    std::snprintf(section, sizeof section, "LISTBOX%d", m_definitionId);
    char text[kListBoxTextSize] = {};
    // Reads two numbers from one value. A number that is missing stays 0, so "200" gives (200, 0),
    // and a missing key yields the fallback pair.
    const auto pair = [&](const char* key, const char* fallback)
    {
        int first = 0;
        int second = 0;
        text[0] = '\0';
        reader->GetString(section, key, fallback, text, sizeof text);
        std::sscanf(text, "%d %d", &first, &second);
        return CScreenPoint(first, second);
    };
    const auto word = [&](const char* key, const char* fallback)
    {
        text[0] = '\0';
        reader->GetString(section, key, fallback, text, sizeof text);
        return TrimDefinitionWord(text);
    };

    const CScreenPoint size = pair("Size", "200 200");
    // A negative size in the file counts by its magnitude: -200 becomes 200. Positions may be
    // negative and are taken as they are.
    SetSize(Extent(size.x), Extent(size.y));
    const CScreenPoint position = pair("Pos", "0 0");
    SetPosition(position.x, position.y);
    const CScreenPoint layout = pair("Layout", "1 4");
    // Refused before SetDimensions, which would turn a negative number into a huge size. The
    // fallback "1 4" is one column with four rows.
    if (!GridAllowed(layout.x, layout.y))
    {
        DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, "(%s): Listbox grid %d x %d refused!\n", m_windowName.c_str(),
                   layout.x, layout.y);
        return false;
    }
    SetDimensions(layout.x, layout.y, true);

    // The text boxes of the definition are read and dropped: neither becomes a template.
    const auto textBox = [&](const char* idKey, const char* fileKey, const char* suffix)
    {
        const std::int32_t id = reader->GetInt(section, idKey, -1);
        const std::string file = word(fileKey, "");
        // An id of -1 stands for a missing key, and then no file is opened.
        if (id == -1)
            return;
        // A local object without a parent, so it is gone again when the lambda returns. A file
        // that can't be opened is reported, and the list box goes on loading.
        CTextBox box(m_windowName + suffix, nullptr, id);
        try
        {
            box.LoadProperties(file.c_str());
        }
        catch (const CExceptionResNotAdded&)
        {
            DebugPrint(g_pErrorLog, kListBoxSource, __LINE__, "(%s): Couldn't open %s\n", m_windowName.c_str(),
                       file.c_str());
        }
    };
    textBox("HeaderTemplate", "HeaderTemplateFile", "_ht");
    textBox("EntryTemplate", "EntryTemplateFile", "_et");

    // The trimmed word has to be exactly "true"; another spelling, such as "True" or "1", counts
    // as no scrollbar.
    if (word("Scroll", "false") == "true")
    {
        const std::int32_t sliderId = reader->GetInt(section, "Scrollbar", -1);
        const std::string sliderFile = word("SBFile", "");
        // A slider that is already there is left alone, and so is a section without a slider id.
        // The new one becomes a child of the list box and goes with it.
        if (sliderId != -1 && !m_verticalSlider)
            m_verticalSlider = static_cast<CSlider*>(
                CSlider::CreateWithProperties(m_windowName + "_sl", this, sliderId, sliderFile.c_str()));
    }
    word("HeaderShow", "false");
    // The first number is the gap between columns and the second the gap between rows, so "10 4"
    // puts 10 between columns and 4 between rows.
    SetSpacing(pair("Grid", "0 0"));
    return true;
}
} // namespace NK2dLib
