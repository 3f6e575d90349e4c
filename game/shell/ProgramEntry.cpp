#include "ProgramEntry.h"

// The library's messages before its drawables, which name the header without its folder.
#include "k2d/Src/Messages.h"

#include "CInGameController.h"
#include "CommandTable.h"
#include "DrawableFactory.h"
#include "EngineRenderers.h"
#include "EngineWorldStep.h"
#include "FileCalls.h"
#include "FileVersionInfo.h"
#include "FrameCounter.h"
#include "GameApplication.h"
#include "GameCommands.h"
#include "GameDrawables.h"
#include "GameFonts.h"
#include "GanAutoPtr.h"
#include "GantrovaExtension.h"
#include "HallOfFame.h"
#include "HeadlessTexts.h"
#include "K2dLibrary.h"
#include "LibraryGlobals.h"
#include "MainWindow.h"
#include "MenuNavigator.h"
#include "MenuPublicSpielEinstellungenScreen.h"
#include "Modules.h"
#include "Music.h"
#include "NetGame.h"
#include "NotificationQueue.h"
#include "Options.h"
#include "PartMap.h"
#include "PassErrorGuard.h"
#include "SafeWrite.h"
#include "SceneFacade.h"
#include "SeaBattleView.h"
#include "ShipSelectionOverlays.h"
#include "SituationSounds.h"
#include "StartupVideos.h"
#include "SystemSettings.h"
#include "TTipSimple.h"
#include "Timer.h"
#include "Win32Window.h"
#include "WindowManager.h"
#include "WindowsVersion.h"
#include "WorldManager.h"
#include "WorldManagerTiming.h"
#include "game/interface/SoundManager.h"
#include "platform/win32/Messages.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace
{
EnterGantrovaExtensionFunc s_enterEngine = &EnterGantrovaExtension;
ExitGantrovaExtensionFunc s_exitEngine = &ExitGantrovaExtension;
std::function<void()> s_frameObserver;

constexpr const char* kPartMaps[] = {
    "scripts\\menu\\partmap.007",    "scripts\\seekarte\\partmap.007", "scripts\\spanien\\partmap.007",
    "scripts\\holland\\partmap.007", "scripts\\england\\partmap.007",  "scripts\\frankreich\\partmap.007",
};

// What the passes keep from one to the next.
struct SLoopState
{
    int displayMode = 2;
    std::int32_t savedMenuMode = 1;
    std::int32_t savedViewMode = 5;
    bool quit = false;
    bool displayModeChanged = false;
    bool restartVideo = false;
    bool notificationsWaiting = false;
    bool firstPass = true;
    bool fpsLine = false;
    bool fontsReported = false;
};

// The session's timing calls reach the engine's world manager of the pass.
class CEngineWorldTiming : public IWorldManagerTiming
{
public:
    explicit CEngineWorldTiming(CWorldManager* world) : m_world(world) {}
    void SetFixedTiming(std::uint32_t stepLength, std::uint32_t factor) override
    {
        m_world->SetFixedTiming(stepLength, factor);
    }
    void SetTiming(std::uint32_t stepLength, std::uint32_t a, std::uint32_t b) override
    {
        m_world->SetTiming(stepLength, a, b);
    }
    void Step() override { m_world->Step(); }
    void BeginFrame() override { m_world->BeginFrame(); }

private:
    CWorldManager* m_world;
};

void SwitchTooltips(bool enabled)
{
    if (!NK2dLib::g_pWindowManager)
        return;
    if (enabled)
        NK2dLib::g_pWindowManager->EnableTooltips();
    else
        NK2dLib::g_pWindowManager->DisableTooltips();
}

// The steps of a teardown, numbered as they run; a failed build joins at the step that undoes what it reached.
enum ETeardownStep
{
    kTeardownAll = 1,
    kTeardownFrom2dLibrary = 8,
    kTeardownFromEngine = 9,
};

// One pass of the build-and-run loop: what it built, so that every way out tears down exactly that.
class CPass
{
public:
    CPass(HWND window, SLoopState& loop) : m_window(window), m_loop(loop) {}
    CPass(const CPass&) = delete;
    CPass& operator=(const CPass&) = delete;
    // An exception ended the pass: once it has been shown, what is still built goes, whatever that throws. Not
    // while it unwinds: an engine exception's code goes with the engine.
    ~CPass()
    {
        try
        {
            TearDown(m_reached);
        }
        catch (...)
        {
        }
    }

    // Builds, runs the frames and tears down; false when the program ends after it, with the status.
    bool Run(const char* commandLine, std::unique_ptr<CInGameController>& controller, int& status);

private:
    bool StartEngine();
    void BuildTooltip();
    void LoadInputMethodScreen();
    void RunFrames(CInGameController& controller);
    void RunFrame(CInGameController& controller);
    void TearDown(int from);

    HWND m_window;
    SLoopState& m_loop;
    // Nothing to tear down before the engine start; 0 when torn down.
    int m_reached = 0;
    std::unique_ptr<CGameApplication> m_application;
    std::unique_ptr<CEngineWorldTiming> m_worldTiming;
    // The session composes its messages and the new house's names from the application's texts.
    std::unique_ptr<CHeadlessTexts> m_sessionTexts;
    NK2dLib::CTTipSimple* m_tooltip = nullptr;
    NK2dLib::CDrawable* m_inputMethodScreen = nullptr;
};

bool CPass::StartEngine()
{
    CErrorDataBase* errorTable = nullptr;
    CGraphics* graphics = nullptr;
    CRenderer2D* renderer2D = nullptr;
    CRenderer3D* renderer3D = nullptr;
    CResrcManager* resrcManager = nullptr;
    CWorldManager* worldManager = nullptr;
    s_enterEngine(1, &errorTable, &graphics, &renderer2D, &renderer3D, &resrcManager, &worldManager, &g_pSceneFacade,
                  NGantrova::kGameVersionTag);
    m_reached = kTeardownFromEngine;
    // The archives, the 2D library and the frame all stand on these.
    if (!graphics || !renderer2D || !renderer3D || !resrcManager || !worldManager)
        return false;
    NGantrova::SetGanAutoPtrLinks(worldManager, errorTable);
    NK2dLib::g_pGraphics = graphics;
    NK2dLib::g_pResrcManager = resrcManager;
    NK2dLib::g_pWorldManager = worldManager;
    NK2dLib::g_pRenderer2D = renderer2D;
    NK2dLib::g_pRenderer3D = renderer3D;
    m_worldTiming = std::make_unique<CEngineWorldTiming>(worldManager);
    GetNetGame().SetWorldManagerTiming(m_worldTiming.get());
    return true;
}

bool CPass::Run(const char* commandLine, std::unique_ptr<CInGameController>& controller, int& status)
{
    if (m_loop.restartVideo)
        PlayVideos(commandLine, false, false, true, m_window);
    m_application = std::make_unique<CGameApplication>(m_window);
    m_application->SetDisplayMode(m_loop.displayMode);
    if (!StartEngine())
    {
        MessageBoxA(nullptr, "The 3D engine could not be started.", "Vendral", MB_OK | MB_ICONERROR);
        TearDown(kTeardownFromEngine);
        status = 1;
        return false;
    }
    PlaceMainWindow(m_window, m_loop.displayMode);
    if (!m_application->MountArchives())
    {
        // Without either archive every screen, text and map is missing: the player can only reinstall it.
        const std::string text = "The archive " + m_application->GetRefusedArchive() +
                                 " is missing or damaged and cannot be read. Please reinstall the game.";
        TearDown(kTeardownFromEngine);
        MessageBoxA(nullptr, text.c_str(), "Vendral", MB_OK | MB_ICONERROR);
        status = 1;
        return false;
    }
    m_reached = kTeardownFrom2dLibrary;
    if (!NK2dLib::InitK2dLibrary(m_window, m_application.get()))
    {
        // The library keeps what it made until it is stopped.
        TearDown(kTeardownFrom2dLibrary);
        // Another pass would fail the same way for ever.
        MessageBoxA(nullptr, "The 2D interface could not be started.", "Vendral", MB_OK | MB_ICONERROR);
        status = 1;
        return false;
    }
    for (const char* partMap : kPartMaps)
    {
        if (!NK2dLib::g_pPartMap->LoadPartMap(partMap))
        {
            TearDown(kTeardownFrom2dLibrary);
            const std::string text = std::string("The part map ") + partMap +
                                     " is missing or damaged and cannot be loaded. Please reinstall the game.";
            MessageBoxA(nullptr, text.c_str(), "Vendral", MB_OK | MB_ICONERROR);
            status = 1;
            return false;
        }
    }

    m_reached = kTeardownAll;
    if (m_loop.firstPass)
    {
        CSituationSoundPlayer::Get().Init();
        g_pSituationSoundPlayer = &CSituationSoundPlayer::Get();
        m_loop.firstPass = false;
    }
    CMusicPlayer::Get().Init();
    g_pMusicPlayer = &CMusicPlayer::Get();
    SoundManager::Get().Load();
    HallOfFame::Get().Load();
    ShipSelectionOverlays::Get().Activate(ShipSelectionOverlays::Off, 0, 0, 0, 0);
    // The sea scene reports its ships to the overlays from now on.
    if (g_pSceneFacade && g_pSceneFacade->Ships())
        g_pSceneFacade->Ships()->SetListener(&ShipSelectionOverlays::Get());
    NK2dLib::g_pWindowManager->ShowCursor(true);
    m_loop.fpsLine = false;
    RegisterGameDrawables(*NK2dLib::g_pDrawableFactory);
    // The layouts load the fonts by their compiled files, which the list is compiled into only on request.
    std::string fontReport;
    if (!CompileGameFonts(&fontReport) && !m_loop.fontsReported)
    {
        // Without its fonts every text of the game is blank: the player hears once where the list fails.
        m_loop.fontsReported = true;
        const std::string text = "The game's texts cannot be shown: " + fontReport + ". Please reinstall the game.";
        MessageBoxA(nullptr, text.c_str(), "Vendral", MB_OK | MB_ICONWARNING);
    }
    BuildTooltip();
    LoadInputMethodScreen();

    m_sessionTexts = std::make_unique<CHeadlessTexts>(*m_application);
    GetNetGame().SetMessageTexts(m_sessionTexts.get());
    if (!controller)
        controller = std::make_unique<CInGameController>();
    controller->SetLayoutModeRaw(m_loop.displayMode);
    controller->ConnectSignals();
    controller->SetMenuMode(m_loop.savedMenuMode);
    controller->SetMode(static_cast<std::uint32_t>(m_loop.savedViewMode));
    if (m_loop.displayModeChanged)
        controller->RestorePauseAfterRebuild();
    m_loop.displayModeChanged = false;
    if (m_loop.restartVideo)
    {
        controller->ClearLayoutChangePending();
        m_loop.restartVideo = false;
    }
    if (m_loop.notificationsWaiting)
    {
        GetNetGame().GetNotifications().Reshow();
        m_loop.notificationsWaiting = false;
    }

    RunFrames(*controller);
    TearDown(kTeardownAll);
    status = 0;
    return !m_loop.quit;
}

void CPass::BuildTooltip()
{
    using namespace NK2dLib;
    m_tooltip =
        dynamic_cast<CTTipSimple*>(g_pDrawableFactory->CreateDrawable("CTTipSimple", "Stormhelm_Tooltip", nullptr));
    if (!m_tooltip)
        return;
    {
        const CResourceRef font = AcquireGameFont(kGameFont12);
        if (font.Get())
            m_tooltip->SetFont(font);
    }
    m_tooltip->SetTextMargin(m_application->GetTooltipMargin());
    m_tooltip->SetTextColor(m_application->GetTooltipTextColor());
    m_tooltip->SetBackgroundColor(m_application->GetTooltipFillColor());
    for (int side = 0; side < 4; ++side)
        m_tooltip->SetBorderColor(side, m_application->GetTooltipBorderColor());
    m_tooltip->SetFollowMouse(true);
    g_pWindowManager->SetTooltip(m_tooltip);
    g_pWindowManager->SetTooltipDelay(1000);
    SwitchTooltips(Options::Get().tooltips != 0);
}

void CPass::LoadInputMethodScreen()
{
    using namespace NK2dLib;
    m_inputMethodScreen = g_pDrawableFactory->LoadScreenFile("scripts/System_IMEScreen_800x600.screen", nullptr);
    if (!m_inputMethodScreen)
        return;
    if (m_inputMethodScreen->IsVisible())
    {
        CSimpleMessage hide(MSG_HIDE);
        g_pApplication->SendMessage(m_inputMethodScreen, hide);
        if (const auto* children = m_inputMethodScreen->GetChildren())
        {
            for (CObject* child : *children)
            {
                auto* drawable = child && child->IsDrawable() ? static_cast<CDrawable*>(child) : nullptr;
                if (drawable && drawable->IsVisible())
                    drawable->SetVisible(true);
            }
        }
    }
    m_inputMethodScreen->Create();
}

void CPass::RunFrames(CInGameController& controller)
{
    while (!m_loop.displayModeChanged && !m_loop.quit && !m_loop.restartVideo)
        RunFrame(controller);
}

void CPass::RunFrame(CInGameController& controller)
{
    const DWORD t0 = timeGetTime();
    GetNetGame().PumpCommands();
    const DWORD simulationTime = timeGetTime() - t0;
    m_application->SetClearRequest(true);

    const DWORD t2 = timeGetTime();
    m_loop.quit = controller.IsMenuModeHalted() || controller.IsProgramEndAsked();
    if (m_loop.quit)
        return;
    m_loop.displayModeChanged = controller.GetLayoutMode() != m_loop.displayMode;
    m_loop.restartVideo = controller.IsLayoutChangePending();
    if (m_loop.restartVideo)
    {
        m_loop.savedViewMode = static_cast<std::int32_t>(controller.GetMode());
        m_loop.savedMenuMode = controller.GetMenuMode();
        controller.SetLayoutChangePending(false);
    }
    if (m_loop.displayModeChanged)
    {
        m_loop.displayMode = controller.GetLayoutMode();
        m_loop.savedViewMode = controller.GetInterfaceState();
        m_loop.savedMenuMode = controller.GetMenuMode();
    }
    m_application->RunFrame();
    const DWORD drawTime = timeGetTime() - t2;

    if (!m_application->PumpMessages())
    {
        m_loop.quit = true;
        return;
    }
    if ((GetAsyncKeyState(VK_CONTROL) & 0x8000) && (GetAsyncKeyState('C') & 0x8000))
        m_loop.fpsLine = !m_loop.fpsLine;

    const DWORD t4 = timeGetTime();
    CMusicPlayer::Get().Update();
    CSituationSoundPlayer::Get().Update();
    controller.Update();
    const std::uint32_t sessionMode = GetNetGame().GetSessionMode();
    if (sessionMode >= 1 && sessionMode <= 7)
        StepEngineWorld();
    const DWORD logicTime = timeGetTime() - t4;

    if (m_loop.fpsLine && NK2dLib::g_pFrameCounter)
    {
        const std::uint32_t last = NK2dLib::g_pFrameCounter->GetFrameTime();
        const std::uint32_t average = NK2dLib::g_pFrameCounter->GetAverageFrameTime();
        char line[160];
        std::snprintf(line, sizeof line, "FPS: %d, AVG FPS: %d Drawtime: %d Simutime: %d 2d-Logik:%d\n",
                      static_cast<int>(1000 / (last ? last : 1)), static_cast<int>(1000 / (average ? average : 1)),
                      static_cast<int>(drawTime), static_cast<int>(simulationTime), static_cast<int>(logicTime));
        OutputDebugStringA(line);
    }
    if (s_frameObserver)
        s_frameObserver();
}

void CPass::TearDown(int from)
{
    if (m_reached == 0)
        return;
    if (from < m_reached)
        from = m_reached;
    m_reached = 0;
    using namespace NK2dLib;
    if (from <= kTeardownAll)
    {
        if (m_inputMethodScreen)
        {
            // The window manager deletes what was destroyed.
            m_inputMethodScreen->Destroy();
            m_inputMethodScreen = nullptr;
        }
        if (CInGameController* controller = CInGameController::Get())
            controller->CloseAllDialogs();
        if (!GetNetGame().GetNotifications().IsEmpty())
            m_loop.notificationsWaiting = true;
        g_pWindowManager->SetTooltip(nullptr);
        delete m_tooltip;
        m_tooltip = nullptr;
        ShipSelectionOverlays::Get().DestroyAll();
        SoundManager::Get().Release();
        CMusicPlayer::Get().Release();
        g_pMusicPlayer = nullptr;
        if (CInGameController* controller = CInGameController::Get())
            controller->DisconnectSignals();
    }
    if (from <= kTeardownFrom2dLibrary)
        ExitK2dLibrary();
    if (from <= kTeardownFromEngine)
    {
        GetNetGame().SetWorldManagerTiming(nullptr);
        m_worldTiming.reset();
        s_exitEngine();
        g_pSceneFacade = nullptr;
        PlaceMainWindow(m_window, m_loop.displayMode);
        NGantrova::SetGanAutoPtrLinks(nullptr, nullptr);
        g_pGraphics = nullptr;
        g_pResrcManager = nullptr;
        g_pWorldManager = nullptr;
        g_pRenderer2D = nullptr;
        g_pRenderer3D = nullptr;
        GetNetGame().SetMessageTexts(nullptr);
        m_sessionTexts.reset();
        m_application->ReleaseArchives();
        g_pApplication = nullptr;
        m_application.reset();
    }
}

// What the program made beside its passes; it goes on every way out, a report's exception in tests included.
struct SProgramObjects
{
    std::unique_ptr<CPass> pass;
    std::unique_ptr<CInGameController> controller;

    ~SProgramObjects()
    {
        pass.reset();
        controller.reset();
        g_pSituationSoundPlayer = nullptr;
        SetBattleViewQuery(nullptr);
        Options::SetTooltipSwitch(nullptr);
    }
};

int RunPasses(HWND window, const char* commandLine, SLoopState& loop, SProgramObjects& objects)
{
    int status = 0;
    while (!loop.quit)
    {
        objects.pass = std::make_unique<CPass>(window, loop);
        const bool again = objects.pass->Run(commandLine, objects.controller, status);
        objects.pass.reset();
        if (!again)
            break;
    }
    return status;
}
} // namespace

void SetEngineEntry(EnterGantrovaExtensionFunc enter, ExitGantrovaExtensionFunc exit)
{
    s_enterEngine = enter && exit ? enter : &EnterGantrovaExtension;
    s_exitEngine = enter && exit ? exit : &ExitGantrovaExtension;
}

void SetFrameObserver(std::function<void()> observer)
{
    s_frameObserver = std::move(observer);
}

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand)
{
    const char* line = commandLine ? commandLine : "";
    const auto hasSwitch = [line](const char* name) { return std::strstr(line, name) != nullptr; };

    LoadWindowNames(instance);
    if (IsAlreadyRunning())
    {
        std::fputs("Vendral: the game is already running; only one can play at a time\n", stderr);
        return 1;
    }
    // Without a display the window's start would fail deep inside the device's; the headless game still plays.
    std::string noVideo;
    if (!NWin32::OpenVideoDevice(&noVideo))
    {
        std::fprintf(stderr,
                     "Vendral: no display, SDL cannot open a video device (%s); ./build.sh headless plays the game "
                     "without a window\n",
                     noVideo.c_str());
        return 1;
    }
    DetectWindowsVersion();
    const int versionClass = WindowsVersion::Get().GetVersionClass();
    FileVersionInfo& version = FileVersionInfo::Get();
    char programPath[MAX_PATH] = {};
    if (GetModuleFileNameA(nullptr, programPath, MAX_PATH) > 0 && version.Open(programPath))
    {
        SetProgramVersion(version.GetFileVersion());
    }
    CMenuPublicSpielEinstellungenScreen::FillNationUnlockLevels();
    g_bDefaultCursor = ReadDefaultCursorSetting() || hasSwitch("/defaultcursor");
    g_bWindowed = hasSwitch("/window");
    RegisterMainWindowClass(instance);
    const HWND window = CreateMainWindow(instance, showCommand);
    g_hMainWindow = window;
    if (window && versionClass <= 2)
    {
        RegisterSystemHotKeys(window);
    }
    // A kill while the options, the hall of fame or a save was written left its temporary file for good.
    NWin32::RemoveStaleTemporaryFiles("save");
    if (hasSwitch("/clearoptions"))
    {
        DeleteFileA(Options::FileName);
    }
    else
    {
        Options::Get().Load();
    }
    if (!window)
    {
        // Nothing has been changed yet, but the program did not run.
        version.Close();
        return 1;
    }
    DisableAccessibilityKeys();
    if (versionClass >= 1)
    {
        SaveAndClearForegroundLockTimeout();
    }
    if (!hasSwitch("/nointro"))
    {
        PlayVideos(line, true, true, false, window);
    }

    // Run by the catch table before an engine exception's report ends the process, and by the program end.
    bool restored = false;
    const auto restoreSettings = [&restored, versionClass]
    {
        if (restored)
        {
            return;
        }
        restored = true;
        if (versionClass >= 1)
        {
            RestoreForegroundLockTimeout();
        }
        RestoreAccessibilityKeys();
    };
    Options::SetTooltipSwitch(&SwitchTooltips);
    SetBattleViewQuery(&QueryShownSeaBattle);
    // Without its handlers the session carries the game's commands and runs none: a new game would never start.
    RegisterGameCommands(CCommandTable::Instance());
    // The loop state outlives the objects: a pass torn down by their destructor, while an exception leaves,
    // still reads it.
    SLoopState loop;
    SProgramObjects objects;
    const int status = RunCatchingPassErrors(
        [window, line, &loop, &objects] { return RunPasses(window, line, loop, objects); }, restoreSettings,
        [&version, &programPath] { return EngineExceptionInfoText(version, programPath); });

    restoreSettings();
    objects.pass.reset();
    objects.controller.reset();
    version.Close();
    return status;
}
