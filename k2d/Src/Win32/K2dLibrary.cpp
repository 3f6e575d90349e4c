/*
 * Builds the library's global objects, initialises them and takes them down again. InitK2dLibrary
 * first creates everything, then runs the initialisation steps that can fail, and starts the
 * application only if they all succeeded. ExitK2dLibrary tests or tolerates null pointers
 * throughout, so it also serves after a failed initialisation.
 */
#include "K2dLibrary.h"

#include "Application.h"
#include "DrawableFactory.h"
#include "ErrorLog.h"
#include "FrameCounter.h"
#include "K2dWorldManager.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "RenderData.h"
#include "ResourceFileNames.h"
#include "Textparser.h"
#include "TimerManager.h"
#include "W32IMHandler.h"
#include "W32Keyboard.h"
#include "W32Mouse.h"
#include "WindowManager.h"

#include <cstdint>

namespace NK2dLib
{
namespace
{
// The global is cleared before the delete, so code reached from the destructor finds null instead
// of an object half destroyed. A null global is fine, as deleting null does nothing.
template <class T> void DeleteGlobal(T*& global)
{
    T* object = global;
    global = nullptr;
    delete object;
}
} // namespace

bool InitK2dLibrary(HWND mainWindow, CApplication* application)
{
    // Each pointer is set as soon as its object exists, so that later constructors find the earlier ones.
    g_pErrorLog = new CErrorLog;
    g_pApplication = application;
    g_pTimerManager = new CTimerManager;
    g_pNamedObjectRegistry = new NamedObjectRegistry;
    g_pWindowManager = new CWindowManager;
    g_pFrameCounter = new CFrameCounter;
    g_pRenderDataAnchor = new CRenderDataAnchor;
    g_pW32Mouse = new CW32Mouse;
    g_pW32Keyboard = new CW32Keyboard;
    g_pPartMap = new CPartMap;
    g_pResourceFileNames = new CResourceFileNames;
    g_pDrawableFactory = new CDrawableFactory;
    g_pK2dWorldManager = new CK2dWorldManager;
    g_pTextparser = new CTextparser;
    g_pIMHandler = new CW32IMHandler(mainWindow);

    const auto windowManager = reinterpret_cast<std::uintptr_t>(g_pWindowManager);
    // The chain stops at the first failure, and the later steps are then not run.
    const bool initialised = g_pErrorLog->FillCatalogue() && g_pWindowManager->Init() &&
                             g_pW32Mouse->Initialize(windowManager) && g_pW32Keyboard->Initialize(windowManager) &&
                             g_pK2dWorldManager->Init();
    if (initialised)
        g_pFrameCounter->Reset();
    // Loaded whether or not the initialisation succeeded.
    g_pPartMap->LoadPartMap("scripts\\Partmap.007");
    if (initialised && g_pApplication)
        g_pApplication->Startup();
    return initialised;
}

void ExitK2dLibrary()
{
    DeleteGlobal(g_pDrawableFactory);
    DeleteGlobal(g_pResourceFileNames);
    DeleteGlobal(g_pPartMap);
    // The handler is shut down while its global pointer is still set.
    if (g_pW32Keyboard)
        g_pW32Keyboard->Shutdown();
    DeleteGlobal(g_pW32Keyboard);
    if (g_pW32Mouse)
        g_pW32Mouse->Shutdown();
    DeleteGlobal(g_pW32Mouse);
    DeleteGlobal(g_pRenderDataAnchor);
    DeleteGlobal(g_pFrameCounter);
    DeleteGlobal(g_pWindowManager);
    DeleteGlobal(g_pNamedObjectRegistry);
    DeleteGlobal(g_pTimerManager);
    // The application stops after the timers, windows and input handlers are gone, but while the
    // error log still exists.
    if (g_pApplication)
        g_pApplication->Shutdown();
    DeleteGlobal(g_pErrorLog);
    if (g_pK2dWorldManager)
        g_pK2dWorldManager->Reset();
    DeleteGlobal(g_pK2dWorldManager);
    DeleteGlobal(g_pTextparser);
    DeleteGlobal(g_pIMHandler);
    // Cleared without a delete, since the caller owns the application; a second call then skips
    // its Shutdown.
    g_pApplication = nullptr;
}
} // namespace NK2dLib
