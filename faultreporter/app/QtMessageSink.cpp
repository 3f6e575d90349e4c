/*
 * Shows Windows-style message boxes with Qt. The low bits of the type pick a row of button ids,
 * one table turns these into Qt buttons, and the same table turns the pressed button back into an
 * id. The standard error sink takes the debug output and also works out which button is the
 * default.
 */
#include "QtMessageSink.h"

#include "ReporterWidgets.h"
#include "platform/win32/Messages.h"

#include <QMessageBox>

#include <iterator>

namespace
{
struct SBoxButton
{
    int id;
    QMessageBox::StandardButton button;
};

const SBoxButton kBoxButtons[] = {
    {IDOK, QMessageBox::Ok},       {IDCANCEL, QMessageBox::Cancel}, {IDABORT, QMessageBox::Abort},
    {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}, {IDYES, QMessageBox::Yes},
    {IDNO, QMessageBox::No},
};

struct SBoxTypeButtons
{
    int ids[3];
};

// The buttons of each box type; 0 ends a row.
const SBoxTypeButtons kBoxTypeButtons[] = {
    {{IDOK}},        {{IDOK, IDCANCEL}},    {{IDABORT, IDRETRY, IDIGNORE}}, {{IDYES, IDNO, IDCANCEL}},
    {{IDYES, IDNO}}, {{IDRETRY, IDCANCEL}},
};

QMessageBox::StandardButton BoxButtonOf(int id)
{
    for (const SBoxButton& entry : kBoxButtons)
        if (entry.id == id)
            return entry.button;
    return QMessageBox::Ok;
}

// A result that matches no table entry counts as Cancel, so an unknown answer does not pass for
// consent.
int BoxIdOf(int button)
{
    for (const SBoxButton& entry : kBoxButtons)
        if (entry.button == button)
            return entry.id;
    return IDCANCEL;
}

QMessageBox::Icon BoxIconOf(UINT type)
{
    // The icon sits in bits 4 to 7: MB_YESNO | MB_ICONWARNING is 0x34, and the mask leaves 0x30,
    // which is MB_ICONWARNING.
    switch (type & 0xF0)
    {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}
} // namespace

int QtMessageSink::MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type)
{
    const UINT kind = type & MB_TYPEMASK;
    // The kind is the row's index, so the rows must stay in the order of the MB_ values, MB_OK (0)
    // to MB_RETRYCANCEL (5). A kind of 6 or more gets row 0, a lone OK.
    const SBoxTypeButtons& row = kind < std::size(kBoxTypeButtons) ? kBoxTypeButtons[kind] : kBoxTypeButtons[0];
    QMessageBox::StandardButtons buttons;
    for (const int id : row.ids)
        if (id != 0)
            buttons |= BoxButtonOf(id);
    QMessageBox box(BoxIconOf(type), ReportText(caption), ReportText(text), buttons, WidgetOfHandle(owner));
    // Without this Qt guesses the format, and markup in a report's text could be rendered instead
    // of shown.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(BoxButtonOf(NWin32::CStderrMessageSink::DefaultButton(type)));
    return BoxIdOf(box.exec());
}

void QtMessageSink::DebugOutput(std::string_view text)
{
    m_debugOutput.DebugOutput(text);
}
