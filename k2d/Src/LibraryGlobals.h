#pragma once

class CGraphics;
class CResrcManager;
class CWorldManager;

// The library's singletons, each reached through its global pointer; null while the library is not started.
namespace NK2dLib
{
class CApplication;
class CDrawableFactory;
class CErrorLog;
class CFrameCounter;
class CK2dWorldManager;
class CPartMap;
class CRenderDataAnchor;
class CResourceFileNames;
class CTextparser;
class CTimerManager;
class CW32IMHandler;
class CW32Keyboard;
class CW32Mouse;
class CWindowManager;
class NamedObjectRegistry;

// In the order in which the library's start-up fills them.
extern CErrorLog* g_pErrorLog;
extern CApplication* g_pApplication;
extern CTimerManager* g_pTimerManager;
extern NamedObjectRegistry* g_pNamedObjectRegistry;
extern CWindowManager* g_pWindowManager;
extern CFrameCounter* g_pFrameCounter;
extern CRenderDataAnchor* g_pRenderDataAnchor;
extern CW32Mouse* g_pW32Mouse;
extern CW32Keyboard* g_pW32Keyboard;
extern CPartMap* g_pPartMap;
extern CResourceFileNames* g_pResourceFileNames;
extern CDrawableFactory* g_pDrawableFactory;
extern CK2dWorldManager* g_pK2dWorldManager;
extern CTextparser* g_pTextparser;
extern CW32IMHandler* g_pIMHandler;

// The engine's resource manager as the program hands it over; null while there is no engine.
extern CResrcManager* g_pResrcManager;
// The engine's graphics object and world manager, likewise.
extern CGraphics* g_pGraphics;
extern CWorldManager* g_pWorldManager;
} // namespace NK2dLib
