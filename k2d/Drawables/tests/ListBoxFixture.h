#pragma once

#include "ControlFixture.h"
#include "LibraryGlobals.h"
#include "ListBox.h"
#include "ListboxFilter.h"
#include "ListboxFilter2.h"
#include "Slider.h"
#include "TextBox.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// List boxes written by the screen writer and loaded as a screen loads them, at (5, 6), with text-box cells;
// the cell signals they give, as "pressed 1 2".
class ListBoxFixture : public ControlFixture
{
protected:
    static constexpr std::uint32_t kFormat = 13;
    static constexpr std::uint32_t kRowColour = 0xFF102030u;

    static SListBoxCell Cell(std::int32_t column, std::int32_t row, const std::string& name, std::int32_t width,
                             std::int32_t height, std::uint32_t version = kFormat)
    {
        SListBoxCell cell;
        cell.column = column;
        cell.row = row;
        STextBoxRecord own;
        own.backgroundColour = kRowColour;
        cell.drawable = TextBoxDrawable(name, width, height, own, version);
        return cell;
    }

    // Three columns and the rows asked for; header templates 40 x 20 in template row 0 and entry templates
    // 40 x 20 in template row 1; a vertical slider 20 x 100 at the right edge.
    static SListBoxRecord Example(std::int32_t rows = 10, std::uint32_t version = kFormat)
    {
        SListBoxRecord record;
        record.columns = 3;
        record.rows = rows;
        record.templateColumns = 3;
        record.templateRows = 2;
        record.flags = NK2dLib::CListBox::kFlagHeaderShown;
        for (std::int32_t column = 0; column < 3; ++column)
        {
            record.templates.push_back(Cell(column, 0, "h" + std::to_string(column), 40, 20, version));
            record.templates.push_back(Cell(column, 1, "e" + std::to_string(column), 40, 20, version));
        }
        record.verticalSlider.x = 180;
        record.verticalSlider.width = 20;
        record.verticalSlider.height = 100;
        record.verticalSliderRecord.flags = NK2dLib::CSlider::kFlagVertical;
        return record;
    }

    std::unique_ptr<NK2dLib::CListBox> Load(const SListBoxRecord& record, std::uint32_t version = kFormat,
                                            const char* name = "lb", std::int32_t width = 200,
                                            std::int32_t height = 100)
    {
        CMemoryChunkStream in(Record(WriteListBoxRecord(record, version, name), version, width, height), version);
        std::unique_ptr<NK2dLib::CListBox> listBox(
            static_cast<NK2dLib::CListBox*>(NK2dLib::CListBox::LoadInstance(name, nullptr, &in)));
        if (listBox)
        {
            EXPECT_EQ(in.Remaining(), 0u) << "the whole record is read";
        }
        return listBox;
    }

    // The example with its header made from template row 0 and every row from template row 1.
    std::unique_ptr<NK2dLib::CListBox> MakeExample(std::int32_t rows = 10, const char* name = "lb",
                                                   std::int32_t height = 100)
    {
        auto listBox = Load(Example(rows), kFormat, name, 200, height);
        EXPECT_NE(listBox, nullptr);
        if (!listBox)
            return listBox;
        EXPECT_EQ(listBox->CreateHeaderFromTemplate(0, true), NK2dLib::CListBox::kResultOk);
        EXPECT_EQ(listBox->CreateEntryFromTemplate(1, 0, rows - 1, true), NK2dLib::CListBox::kResultOk);
        Listen(*listBox);
        return listBox;
    }

    void Listen(NK2dLib::CListBox& listBox)
    {
        const auto text = [](const NK2dLib::CScreenPoint& p)
        { return std::to_string(p.x) + " " + std::to_string(p.y); };
        listBox.CellPressed.connect([this, text](const NK2dLib::CScreenPoint& p)
                                    { signals.push_back("pressed " + text(p)); });
        listBox.CellMouseMove.connect([this, text](const NK2dLib::CScreenPoint& p)
                                      { signals.push_back("move " + text(p)); });
        listBox.CellDoubleClicked.connect([this, text](const NK2dLib::CScreenPoint& p)
                                          { signals.push_back("double " + text(p)); });
        listBox.Scrolled.connect([this](int value) { signals.push_back("scrolled " + std::to_string(value)); });
    }

    // Created, put in the window manager's order and laid out by one frame, so the mouse finds its cells.
    void Show(NK2dLib::CListBox& listBox)
    {
        listBox.Create();
        NK2dLib::g_pWindowManager->UpdateFrame();
        Frame(listBox);
        NK2dLib::g_pWindowManager->UpdateFrame();
    }

    // The list box and its children drawn as the window manager draws a frame; the calls recorded.
    std::vector<std::string> Frame(NK2dLib::CListBox& listBox)
    {
        m_renderer.calls.clear();
        NK2dLib::CRenderData context(&m_renderer, nullptr, nullptr, 0, 0);
        NK2dLib::g_pWindowManager->DrawDrawable(context, &listBox);
        return m_renderer.calls;
    }

    static void MouseTo(std::int32_t x, std::int32_t y)
    {
        NK2dLib::g_pWindowManager->OnMouseMove(NK2dLib::CScreenPoint(x, y));
    }

    // '1' for each row whose cell in the column is shown.
    static std::string RowsShown(const NK2dLib::CListBox& listBox, std::size_t column = 0)
    {
        std::string shown;
        for (const NK2dLib::CListBoxRow& row : listBox.GetRows())
            shown += row.cells.at(column) && row.cells[column]->IsVisible() ? '1' : '0';
        return shown;
    }

    // How often the application's filter list holds the object.
    std::size_t ApplicationFilters(const NK2dLib::CObject* filter) const
    {
        const std::list<NK2dLib::CObject*>* filters = m_application.GetMessageFilters();
        return filters ? static_cast<std::size_t>(std::count(filters->begin(), filters->end(), filter)) : 0u;
    }
    std::size_t LiveApplicationFilters() const
    {
        const std::list<NK2dLib::CObject*>* filters = m_application.GetMessageFilters();
        return filters ? filters->size() - static_cast<std::size_t>(std::count(filters->begin(), filters->end(),
                                                                               static_cast<NK2dLib::CObject*>(nullptr)))
                       : 0u;
    }

    static std::size_t ChildCount(const NK2dLib::CObject* object)
    {
        return object && object->GetChildren() ? object->GetChildren()->size() : 0u;
    }

    std::vector<std::string> signals;
};
