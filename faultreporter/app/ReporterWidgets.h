#pragma once

#include "Win32Types.h"

#include <QString>

#include <string_view>

class QWidget;

// The window handle the report's operations carry for a widget of ours, and back. A handle that names no widget
// of the application gives null, so a handle is never taken on trust.
HWND WindowHandleOf(QWidget* widget);
QWidget* WidgetOfHandle(HWND handle);

// Report texts are Windows-1252 bytes.
QString ReportText(std::string_view cp1252);
// A one-line text without the blanks the writers indent it with.
QString ReportLine(std::string_view cp1252);
// A text of several lines for an edit control: its CR LF line ends become line breaks, every other byte stays.
QString ReportBlock(std::string_view cp1252);
// A text of the reporter's string table.
QString ReporterText(UINT id);
