#include "ProgramEntry.h"

#include "FileCalls.h"
#include "FileVersionInfo.h"
#include "GameApplication.h"
#include "MainWindow.h"
#include "MenuNavigator.h"
#include "Modules.h"
#include "NotBuiltYet.h"
#include "Options.h"
#include "PassErrorGuard.h"
#include "StartupVideos.h"
#include "SystemSettings.h"
#include "WindowsVersion.h"

#include <cstring>
#include <memory>

namespace
{
// What the passes keep from one to the next.
struct SLoopState
{
    int displayMode = 2;
    bool quit = false;
};

int RunPasses(HWND window, SLoopState& loop)
{
    while (!loop.quit)
    {
        auto application = std::make_unique<CGameApplication>(window);
        application->SetDisplayMode(loop.displayMode);
        // The engine and its scene facade come with the sea-scene extension; nothing has been started yet.
        throw CNotBuiltYet("EnterGantrovaExtension");
    }
    return 0;
}
} // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand)
{
    const char* line = commandLine ? commandLine : "";
    const auto hasSwitch = [line](const char* name) { return std::strstr(line, name) != nullptr; };

    LoadWindowNames(instance);
    if (IsAlreadyRunning())
    {
        return 0;
    }
    DetectWindowsVersion();
    const int versionClass = WindowsVersion::Get().GetVersionClass();
    FileVersionInfo& version = FileVersionInfo::Get();
    char programPath[MAX_PATH] = {};
    if (GetModuleFileNameA(nullptr, programPath, MAX_PATH) > 0 && version.Open(programPath))
    {
        SetProgramVersion(version.GetFileVersion());
    }
    g_bDefaultCursor = ReadDefaultCursorSetting() || hasSwitch("/defaultcursor");
    RegisterMainWindowClass(instance);
    const HWND window = CreateMainWindow(instance, showCommand);
    g_hMainWindow = window;
    if (window && versionClass <= 2)
    {
        RegisterSystemHotKeys(window);
    }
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
    SLoopState loop;
    const int status =
        RunCatchingPassErrors([window, &loop] { return RunPasses(window, loop); }, restoreSettings,
                              [&version, &programPath] { return EngineExceptionInfoText(version, programPath); });

    restoreSettings();
    version.Close();
    return status;
}
