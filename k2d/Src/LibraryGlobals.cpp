#include "LibraryGlobals.h"

namespace NK2dLib
{
CApplication* g_pApplication = nullptr;
NamedObjectRegistry* g_pNamedObjectRegistry = nullptr;
CResourceFileNames* g_pResourceFileNames = nullptr;
} // namespace NK2dLib
