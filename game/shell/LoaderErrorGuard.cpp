#include "LoaderErrorGuard.h"

#include "ExeptInfo.h"
#include "Messages.h"

#include <cstdio>

int RunShowingLoaderErrors(const std::function<int()>& run)
{
    try
    {
        return run();
    }
    catch (const CExeptInfo& error)
    {
        // Two texts of at most 31 characters each and the frame fit.
        char text[96];
        std::snprintf(text, sizeof text, "Exception in %s : %s", error.GetSourceFile(), error.GetMessage());
        MessageBoxA(nullptr, text, "Exception", MB_ICONERROR);
    }
    return 0;
}
