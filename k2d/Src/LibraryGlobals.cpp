/*
 * Defines the storage behind the library's shared pointers. Each has a constant initialiser, so it
 * is null before any static constructor runs, and code that runs before start-up can test it.
 * Nothing here creates or deletes the objects.
 */
#include "LibraryGlobals.h"

namespace NK2dLib
{
CErrorLog* g_pErrorLog = nullptr;
CApplication* g_pApplication = nullptr;
CTimerManager* g_pTimerManager = nullptr;
NamedObjectRegistry* g_pNamedObjectRegistry = nullptr;
CWindowManager* g_pWindowManager = nullptr;
CFrameCounter* g_pFrameCounter = nullptr;
CRenderDataAnchor* g_pRenderDataAnchor = nullptr;
CW32Mouse* g_pW32Mouse = nullptr;
CW32Keyboard* g_pW32Keyboard = nullptr;
CPartMap* g_pPartMap = nullptr;
CResourceFileNames* g_pResourceFileNames = nullptr;
CDrawableFactory* g_pDrawableFactory = nullptr;
CK2dWorldManager* g_pK2dWorldManager = nullptr;
CTextparser* g_pTextparser = nullptr;
CW32IMHandler* g_pIMHandler = nullptr;
CResrcManager* g_pResrcManager = nullptr;
CGraphics* g_pGraphics = nullptr;
CWorldManager* g_pWorldManager = nullptr;
} // namespace NK2dLib
