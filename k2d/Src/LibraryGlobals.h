#pragma once

// The library's singletons, each reached through its global pointer; null while the library is not started.
namespace NK2dLib
{
class CApplication;
class NamedObjectRegistry;
class CResourceFileNames;

extern CApplication* g_pApplication;
extern NamedObjectRegistry* g_pNamedObjectRegistry;
extern CResourceFileNames* g_pResourceFileNames;
} // namespace NK2dLib
