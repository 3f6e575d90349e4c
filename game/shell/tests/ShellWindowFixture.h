#pragma once

#include "DebugLines.h"
#include "FileVersionInfo.h"
#include "GameResources.h"
#include "Launcher.h"
#include "LibraryGlobals.h"
#include "MainWindow.h"
#include "MessageSink.h"
#include "Modules.h"
#include "Paths.h"
#include "ProgramResources.h"
#include "Registry.h"
#include "SystemParameters.h"
#include "SystemSettings.h"
#include "TempFolder.h"
#include "Win32Window.h"
#include "WindowsVersion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the program entry's start-up works on: a working folder of the test's own with the layer's settings file,
// the game's resources registered, a window list of the test's own and the debugger lines caught. Everything the
// program keeps process-wide is put back afterwards.
class ShellWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NWin32::ResetWindowLayer();
        NWin32::ResetSystemParameters();
        NWin32::SetRegistryFile(m_folder.Path() / "registry.ini");
        NWin32::SetMessageSink(&m_debug);
        RegisterGameResources();
        ResetMainWindowGlobals();
        ResetSystemSettingsGlobals();
        WindowsVersion::Get().Reset();
    }
    void TearDown() override
    {
        NK2dLib::g_pApplication = nullptr;
        FileVersionInfo::Get().Close();
        WindowsVersion::Get().Reset();
        ResetSystemSettingsGlobals();
        ResetMainWindowGlobals();
        NWin32::SetLauncher(nullptr);
        NWin32::SetProgramFolderWritableTest({});
        NWin32::ClearProgramResources();
        NWin32::SetMessageSink(nullptr);
        NWin32::SetRegistryFile({});
        NWin32::ResetSystemParameters();
        NWin32::ResetWindowLayer();
    }

    void Settings(const std::string& text) const { m_folder.Write("registry.ini", text); }

    // The program entry's first steps: names, class and window.
    HWND MakeMainWindow()
    {
        HINSTANCE instance = GetModuleHandleA(nullptr);
        LoadWindowNames(instance);
        EXPECT_NE(0, RegisterMainWindowClass(instance));
        g_hMainWindow = CreateMainWindow(instance, SW_SHOWNORMAL);
        return g_hMainWindow;
    }

    CCurrentTempFolder m_folder{"shellwindow"};
    CTempFolder m_runtime{"shellwindow_runtime"};
    CEnvironmentSetting m_runtimeSetting{"XDG_RUNTIME_DIR", m_runtime.Path().c_str()};
    CDebugLines m_debug;
};
