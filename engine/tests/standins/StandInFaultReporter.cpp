// Stands in for the crash reporter: records its argument vector, its working folder and the file it was
// started from, then a last line that tells the test it is done.
#include "StandInLog.h"

#include <climits>
#include <unistd.h>

int main(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        StandInLog("arg", argv[i]);
    char folder[PATH_MAX];
    if (::getcwd(folder, sizeof folder))
        StandInLog("cwd", folder);
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0)
    {
        self[length] = '\0';
        StandInLog("self", self);
    }
    StandInLog("done", "FaultReporter");
    return 0;
}
