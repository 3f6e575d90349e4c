/*
 * Holds the reporter's fixed texts in one table and finds them by id with a linear search. The
 * texts are handed out as they stand: filling in a placeholder is up to the caller.
 */
#include "ReporterStrings.h"

namespace
{
struct SReporterString
{
    UINT id;
    const char* text;
};

// The "%s" stands for the module's name, which the caller formats in; an '&' marks the next letter
// as the access key of a Windows control. Two of the privacy texts end with an empty line so that
// another can follow. They make promises about the diagnostics and the sending, so a change to
// either has to be checked against them.
const SReporterString kReporterStrings[] = {
    {IDS_SOCKETS_INIT_FAILED, "Windows sockets initialization failed."},
    {IDS_MODULE_CAUSED_ERROR, "The module %s has caused an error.\n\n"},
    {IDS_DONT_SEND, "&Don't send"},
    {IDS_EXIT, "E&xit"},
    {IDS_REPORTING_DETAILS, "Reporting details"},
    {IDS_DIAGNOSTICS_CONTENT,
     "Together with the error report a diagnostics file of your computer is sent. It lists the version of the "
     "graphics and sound interfaces, your video and sound drivers, the version of the game and the versions of the "
     "game's own components. No personal data is collected: the file holds no names, addresses, passwords or "
     "documents of yours."},
    {IDS_PRIVACY_WHY,
     "Please help us to mend this error by sending us its report. To find the cause, our developers need a "
     "diagnostics file of your computer together with the report: the same error often has a different cause on "
     "different computers.\n\n"},
    {IDS_PRIVACY_HOW,
     "The diagnostics file lists your system's graphics and sound versions, your video and sound drivers and the "
     "versions of the game and its components. It holds no personal data. We use it only to find the cause of this "
     "error and to mend it.\n\n"},
    {IDS_PRIVACY_CONFIRMED,
     "Nothing is sent unless you confirm it: \"Send report\" shows you the mail before it leaves. The report and "
     "the diagnostics file are given to no third party."},
    {IDS_DESCRIBE_PROBLEM, "Please describe your problem:"},
};
} // namespace

// SendReport builds a std::string straight from the result, so the entry it asks for must stay in
// the table.
const char* ReporterString(UINT id)
{
    for (const SReporterString& entry : kReporterStrings)
        if (entry.id == id)
            return entry.text;
    return nullptr;
}
