/*
 * Converts between the report's side and Qt's: window handles to widgets, and Windows-1252 bytes
 * or table strings to QString.
 */
#include "ReporterWidgets.h"

#include "ExceptionReport.h"
#include "ReporterStrings.h"
#include "Text.h"

#include <QApplication>
#include <QWidget>

HWND WindowHandleOf(QWidget* widget)
{
    return reinterpret_cast<HWND>(widget);
}

QWidget* WidgetOfHandle(HWND handle)
{
    if (handle == nullptr || QApplication::instance() == nullptr)
        return nullptr;
    // The handle is only compared with the addresses of living widgets and never dereferenced, so
    // one left over from a destroyed widget does no harm unless its address is in use again.
    for (QWidget* widget : QApplication::allWidgets())
        if (reinterpret_cast<HWND>(widget) == handle)
            return widget;
    return nullptr;
}

QString ReportText(std::string_view cp1252)
{
    return QString::fromStdString(NText::Cp1252ToUtf8(cp1252));
}

QString ReportLine(std::string_view cp1252)
{
    return ReportText(TrimReportBlanks(cp1252));
}

QString ReportBlock(std::string_view cp1252)
{
    QString text = ReportText(cp1252);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString ReporterText(UINT id)
{
    const char* text = ReporterString(id);
    return QString::fromLatin1(text != nullptr ? text : "");
}
