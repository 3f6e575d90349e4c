#pragma once

#include "Launcher.h"
#include "TempFolder.h"

#include <clocale>
#include <cstdlib>
#include <string>

// A locale whose decimal mark is a comma, made for the test so that the machine needs none installed; set as
// the numeric locale while it lives, then "C" again.
class CCommaLocale
{
public:
    explicit CCommaLocale(const CTempFolder& folder)
    {
        const std::string source = folder
                                       .Write("comma.def", "comment_char %\n"
                                                           "escape_char /\n"
                                                           "LC_NUMERIC\n"
                                                           "decimal_point \",\"\n"
                                                           "thousands_sep \".\"\n"
                                                           "grouping 3;3\n"
                                                           "END LC_NUMERIC\n")
                                       .string();
        NWin32::CProcessStart start;
        start.program = "localedef";
        start.searchPath = true;
        // It warns about the categories left out, and writes the one given.
        start.arguments = {"localedef", "-c", "-i", source, (folder.Path() / "vendral_comma").string()};
        NWin32::StartProcess(start);
        ::setenv("LOCPATH", folder.Path().c_str(), 1);
        active = std::setlocale(LC_NUMERIC, "vendral_comma") != nullptr;
    }
    ~CCommaLocale()
    {
        std::setlocale(LC_NUMERIC, "C");
        ::unsetenv("LOCPATH");
    }
    CCommaLocale(const CCommaLocale&) = delete;
    CCommaLocale& operator=(const CCommaLocale&) = delete;

    bool active = false;
};
