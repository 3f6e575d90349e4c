#pragma once

#include "Win32Types.h"

// The reporter's string table, by resource id.
constexpr UINT IDS_SOCKETS_INIT_FAILED = 103;
constexpr UINT IDS_MODULE_CAUSED_ERROR = 105;
constexpr UINT IDS_DONT_SEND = 107;
constexpr UINT IDS_EXIT = 108;
constexpr UINT IDS_REPORTING_DETAILS = 109;
constexpr UINT IDS_DIAGNOSTICS_CONTENT = 110;
constexpr UINT IDS_PRIVACY_WHY = 112;
constexpr UINT IDS_PRIVACY_HOW = 113;
constexpr UINT IDS_PRIVACY_CONFIRMED = 114;
constexpr UINT IDS_DESCRIBE_PROBLEM = 115;

// The caption of the report dialogs' templates: the title of a report that names none, as a mail's subject.
constexpr char kReporterDefaultTitle[] = "Exception";

// The text of a string, or null for an id the table does not hold.
const char* ReporterString(UINT id);
