#include "ReporterStrings.h"

namespace
{
struct SReporterString
{
    UINT id;
    const char* text;
};

const SReporterString kReporterStrings[] = {
    {IDS_SOCKETS_INIT_FAILED, "Windows sockets initialization failed."},
    {IDS_MODULE_CAUSED_ERROR, "The module %s has caused an error.\n\n"},
    {IDS_DONT_SEND, "&Don't send"},
    {IDS_EXIT, "E&xit"},
    {IDS_REPORTING_DETAILS, "Reporting details"},
    {IDS_DESCRIBE_PROBLEM, "Please describe your problem:"},
};
} // namespace

const char* ReporterString(UINT id)
{
    for (const SReporterString& entry : kReporterStrings)
        if (entry.id == id)
            return entry.text;
    return nullptr;
}
