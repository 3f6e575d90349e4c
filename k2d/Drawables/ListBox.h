#pragma once

#include "Drawable.h"
#include "SigC.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NK2dLib
{
class CListboxFilter;
class CListboxFilter2;
class CSlider;

// One row of cells; the same record is the header row and each template row. A slot may be empty.
struct CListBoxRow
{
    // Kept and copied for the owner; the list box never reads it.
    std::uint32_t userWord = 0;
    std::vector<CDrawable*> cells;
    // The height of the tallest cell.
    std::int32_t height = 0;
};

// The table control: a grid of drawables under an optional header row, scrolled vertically by a slider. Only
// the rows in its area are shown, partly visible ones clipped by its filter, and presses, moves and double
// clicks on entries made from its templates come back as cell signals with the cell's column and row.
class CListBox : public CDrawable
{
public:
    static constexpr std::uint32_t kFlagHeaderShown = 0x1;
    static constexpr std::uint32_t kFlagScrollbarShown = 0x2;
    static constexpr std::uint32_t kFlagHScrollbarShown = 0x4;
    static constexpr std::uint32_t kFlagSnapToRow = 0x20;
    static constexpr std::uint32_t kFlagSizesDirty = 0x80;
    static constexpr std::uint32_t kFlagLayoutDirty = 0x100;

    static constexpr std::int32_t kResultOk = 1;
    static constexpr std::int32_t kResultBadHeaderColumn = -2;
    static constexpr std::int32_t kResultBadRow = -3;
    static constexpr std::int32_t kResultBadEntry = -6;
    static constexpr std::int32_t kResultWrongParent = -9;

    static constexpr std::uint32_t kBlockSize = 64;
    // Older formats cannot be read.
    static constexpr std::uint32_t kFirstFormat = 5;
    // From this format the template grid is shaped like the entry grid and the horizontal slider is stored.
    static constexpr std::uint32_t kEntryShapedTemplatesFormat = 8;
    // Grids from files and definitions beyond this many cells are refused rather than allocated.
    static constexpr std::int64_t kMaxCells = std::int64_t{1} << 20;

    CListBox(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~CListBox() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);
    static CDrawable* CreateWithProperties(const std::string& windowName, CObject* parent, std::int32_t definitionId,
                                           const char* iniFile);

    const std::string& GetClassName() const override;
    // The "LISTBOX<id>" section; an empty name builds the default list box.
    bool LoadProperties(const char* iniFile) override;
    bool Load(CChunkStream& stream) override;
    // List boxes are never written back.
    bool Save(CChunkStream& stream) override;
    void ResetProperties() override;
    void CopyTo(CDrawable* other) override;
    void OnDraw(CDrawMessage& message) override;
    void OnCreate(CCreateMessage& message) override;

    virtual std::int32_t SetDimensions(std::int32_t columns, std::int32_t rows, bool header);
    virtual void ClearEntries();
    virtual std::int32_t SetTemplateDimensions(std::int32_t columns, std::int32_t rows);
    virtual void ClearTemplates();
    virtual bool ScrollUp(bool query);
    virtual bool ScrollDown(bool query);
    virtual void ScrollToEnd();
    virtual void EmitScrolled();
    virtual void ScrollToRow(std::int32_t row);
    virtual void OnCellReleased(const CScreenPoint& cell);
    virtual void OnCellPressed(const CScreenPoint& cell);
    virtual void OnCellMouseMove(const CScreenPoint& cell);
    virtual void StopWheelTracking();
    virtual void OnCellDoubleClicked(const CScreenPoint& cell);
    // Two hooks for derived classes; nothing calls them.
    virtual void OnReservedHook1();
    virtual void OnReservedHook2();
    virtual void OnLoaded();

    std::int32_t AddRow(std::int32_t height);
    std::int32_t InsertRow(std::int32_t index, std::int32_t height);
    std::int32_t RemoveRow(std::int32_t index);
    void SetRowHeight(std::int32_t row, std::int32_t height);
    void SetLayoutDirty(bool dirty);
    std::int32_t SetEntry(std::int32_t column, std::int32_t row, CDrawable* drawable);
    std::int32_t SetHeader(std::int32_t column, CDrawable* drawable);
    std::int32_t CreateHeaderFromTemplate(std::int32_t templateRow, bool replace);
    std::int32_t CreateEntryFromTemplate(std::int32_t templateRow, std::int32_t firstRow, std::int32_t lastRow,
                                         bool replace);
    // Deletes or only forgets every header, entry and template; the grid keeps its shape.
    void ClearCells(bool deleteThem);

    std::int32_t GetColumnCount() const;
    std::int32_t GetRowCount() const { return static_cast<std::int32_t>(m_rows.size()); }
    // Null for an empty cell or one outside the grid.
    CDrawable* GetEntry(std::int32_t column, std::int32_t row) const;
    CDrawable* GetHeader(std::int32_t column) const;
    CDrawable* GetTemplate(std::int32_t column, std::int32_t templateRow) const;
    // (column, row) of the first entry holding the drawable; (-1, -1) for none.
    CScreenPoint FindCell(const CDrawable* drawable) const;
    std::int32_t GetColumnContentHeight(std::int32_t column) const;
    std::int32_t GetContentHeight() const;
    // The summed heights of the rows from the first up to the row, less one row gap when the row is the last.
    std::int32_t GetRowOffset(std::int32_t firstRow, std::int32_t row) const;

    void ShowScrollbar(bool show);
    void ShowHScrollbar(bool show);
    // The slider's range and steps from the last layout; false.
    bool UpdateScrollbar();
    void OnSliderMoving(int value);
    void OnSliderChanged(int value);

    std::int32_t UpdateColumnWidth(std::int32_t column);
    std::int32_t UpdateRowHeight(std::int32_t row);
    std::int32_t UpdateHeaderHeight();
    std::int32_t UpdateTemplateRowHeight(std::int32_t templateRow);
    // Places the header and the rows, finds the visible rows and the snap offset, shows only those rows.
    void Layout();

    // Registers the filter classes with the factory when needed and makes the filters that are missing.
    bool CreateFilters();
    void FormatError(const char* file, int line, const char* format, ...);

    const std::vector<CListBoxRow>& GetTemplates() const { return m_templates; }
    const CListBoxRow& GetHeaderRow() const { return m_header; }
    const std::vector<CListBoxRow>& GetRows() const { return m_rows; }
    const std::vector<std::int32_t>& GetColumnWidths() const { return m_columnWidths; }
    CSlider* GetVerticalSlider() const { return m_verticalSlider; }
    CSlider* GetHorizontalSlider() const { return m_horizontalSlider; }
    CListboxFilter* GetFilter() const { return m_filter; }
    CListboxFilter2* GetWheelFilter() const { return m_wheelFilter; }
    std::int32_t GetUserValue() const { return m_userValue; }
    void SetUserValue(std::int32_t value) { m_userValue = value; }
    const CScreenPoint& GetSpacing() const { return m_spacing; }
    void SetSpacing(const CScreenPoint& spacing);
    const CScreenPoint& GetScrollOffset() const { return m_scrollOffset; }
    std::int32_t GetFirstVisibleRow() const { return m_firstVisibleRow; }
    std::int32_t GetLastVisibleRow() const { return m_lastVisibleRow; }
    std::int32_t GetSnapOffset() const { return m_snapOffset; }
    std::uint32_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }
    std::uint32_t GetEntryCounter() const { return m_entryCounter; }

    // Each cell signal carries (column, row); Scrolled always 0.
    SigC::Signal<void, const CScreenPoint&> CellPressed;
    SigC::Signal<void, const CScreenPoint&> CellMouseMove;
    SigC::Signal<void, const CScreenPoint&> CellDoubleClicked;
    SigC::Signal<void, int> Scrolled;

private:
    bool IsDirty() const { return (m_flags & (kFlagSizesDirty | kFlagLayoutDirty)) != 0; }
    void MarkSizesDirty() { m_flags |= kFlagSizesDirty; }
    // One connection of each slider signal, however often the slider is connected.
    void ConnectVerticalSlider();
    // Deletes a header or entry and tells the filter first.
    void DeleteCell(CDrawable*& slot);
    // A clone of the template made as a header or entry: named from the counter, created like the list box when
    // it is, watched by the filter.
    CDrawable* CloneFromTemplate(CDrawable* source, CObject* parent);
    // The name of a drawable copied from this list box into the target.
    std::string CopyName(const std::string& name, const CListBox& target) const;
    bool LoadBlock(CChunkStream& stream);
    void DeleteSliders();
    void BuildDefault();

    std::vector<CListBoxRow> m_templates;
    CListBoxRow m_header;
    std::vector<CListBoxRow> m_rows;
    std::vector<std::int32_t> m_columnWidths;
    CSlider* m_verticalSlider = nullptr;
    CSlider* m_horizontalSlider = nullptr;
    std::int32_t m_userValue = 0;
    CScreenPoint m_spacing;
    CScreenPoint m_scrollOffset;
    std::int32_t m_firstVisibleRow = -1;
    std::int32_t m_lastVisibleRow = -1;
    std::int32_t m_snapOffset = 0;
    std::uint32_t m_flags = 0;
    std::uint32_t m_entryCounter = 0;
    CListboxFilter* m_filter = nullptr;
    CListboxFilter2* m_wheelFilter = nullptr;
    SigC::ScopedConnection m_sliderMoving;
    SigC::ScopedConnection m_sliderChanged;
};
} // namespace NK2dLib
