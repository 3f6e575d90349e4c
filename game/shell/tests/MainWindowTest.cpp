// The single-instance test, the Windows version, the program's version block, the default-cursor setting and the
// main window with its class, procedure and placement.
#include "ShellWindowFixture.h"
#include "platform/win32/window/tests/WindowHolderProcess.h"

#include "Modules.h"
#include "W32Application.h"

#include <SDL.h>

#include <algorithm>

namespace
{
TEST_F(ShellWindowTest, TheWindowNamesComeFromTheStringTable)
{
    // Fills the two globals compared below, which also name the class and the window in the later
    // tests.
    LoadWindowNames(GetModuleHandleA(nullptr));
    EXPECT_STREQ("Sarnoth", g_szWindowTitle);
    EXPECT_STREQ("Sarnoth", g_szWindowClass);
}

TEST_F(ShellWindowTest, VersionDetectionClassifiesTheVersionRecords)
{
    struct SCase
    {
        const char* settings;
        int versionClass;
        int edition;
    };
    const char* kProductOptions = "[HKLM\\SYSTEM\\CurrentControlSet\\Control\\ProductOptions]\n";
    const std::string lanman = std::string(kProductOptions) + "ProductType=LanmanNT\n";
    const std::string winnt = std::string(kProductOptions) + "ProductType=WINNT\n";
    const std::string server = std::string(kProductOptions) + "ProductType=servernt\n";
    const std::string other = std::string(kProductOptions) + "ProductType=Terminal\n";
    // With the extended query failing, the ProductType in the registry decides the edition:
    // LanmanNT gives 5, WINNT 4 and servernt 6, while another or no value gives 0.
    const std::string nt4NoExtended = "[Windows Version]\nMajorVersion=4\nMinorVersion=0\nExtendedFails=1\n";
    // Each row pairs the settings with the expected version class and then the edition. Platform 1
    // with version 4.10 and " A", for example, gives class 1 and edition 2, and without the " A"
    // edition 0. Versions that fit no class give -1 for both, such as 4.20 on platform 1.
    const std::vector<std::pair<std::string, std::pair<int, int>>> cases = {
        {"[Windows Version]\nPlatformId=1\nMajorVersion=4\nMinorVersion=0\nCSDVersion=\" B\"\n", {0, 1}},
        {"[Windows Version]\nPlatformId=1\nMajorVersion=4\nMinorVersion=0\nCSDVersion=\" C\"\n", {0, 1}},
        {"[Windows Version]\nPlatformId=1\nMajorVersion=4\nMinorVersion=0\nCSDVersion=\" A\"\n", {0, 0}},
        {"[Windows Version]\nPlatformId=1\nMajorVersion=4\nMinorVersion=10\nCSDVersion=\" A\"\n", {1, 2}},
        {"[Windows Version]\nPlatformId=1\nMajorVersion=4\nMinorVersion=10\n", {1, 0}},
        {"[Windows Version]\nPlatformId=1\nMajorVersion=4\nMinorVersion=90\nCSDVersion=\" A\"\n", {2, 0}},
        {"[Windows Version]\nPlatformId=1\nMajorVersion=4\nMinorVersion=20\n", {-1, -1}},
        {"[Windows Version]\nPlatformId=0\n", {-1, -1}},
        {"[Windows Version]\nMajorVersion=3\nMinorVersion=51\n", {3, 0}},
        {"[Windows Version]\nMajorVersion=4\nMinorVersion=0\n", {4, 0}},
        {"[Windows Version]\nMajorVersion=6\nMinorVersion=0\n", {4, 0}},
        // The registry is not read while the extended query answers.
        {"[Windows Version]\nMajorVersion=5\nMinorVersion=0\n" + lanman, {5, 0}},
        {"[Windows Version]\nMajorVersion=5\nMinorVersion=1\n" + lanman, {6, 0}},
        {"", {6, 0}},
        {nt4NoExtended + lanman, {4, 5}},
        {nt4NoExtended + winnt, {4, 4}},
        {nt4NoExtended + server, {4, 6}},
        {nt4NoExtended + other, {4, 0}},
        {nt4NoExtended, {4, 0}},
        {"[Windows Version]\nBasicFails=1\nExtendedFails=1\n" + lanman, {-1, -1}},
    };
    for (const auto& [settings, expected] : cases)
    {
        Settings(settings);
        // The detected version is shared state, so it is cleared here; a row that detects nothing
        // could otherwise pass or fail on the values of the row before.
        WindowsVersion::Get().Reset();
        DetectWindowsVersion();
        EXPECT_EQ(expected.first, WindowsVersion::Get().GetVersionClass()) << settings;
        EXPECT_EQ(expected.second, WindowsVersion::Get().GetEdition()) << settings;
    }
}

TEST_F(ShellWindowTest, TheProgramsVersionBlockGivesItsDescriptionAndVersion)
{
    // One shared object holds the opened block, so the steps below depend on their order:
    // unopened, open, closed, then two failed opens.
    FileVersionInfo& info = FileVersionInfo::Get();
    EXPECT_EQ("", info.GetFileDescription()) << "nothing before it is opened";
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
    ASSERT_TRUE(info.Open(path));
    EXPECT_EQ("Vendral", info.GetFileDescription());
    EXPECT_EQ("1, 0, 2, 4", info.GetFileVersion());
    // The language is in the high half and the code page in the low half, the order in which they
    // appear in the value's path.
    EXPECT_EQ(0x040704E4u, info.GetTranslation());
    // The translation is written "%08lx" into the value's path.
    EXPECT_EQ("1, 0, 2, 4", info.GetString("FileVersion", 0x040704E4));
    // Only the language half differs here, and that is enough for the value not to be found. A
    // missing value gives an empty text, not an error.
    EXPECT_EQ("", info.GetString("FileVersion", 0x040904E4));
    EXPECT_EQ("", info.GetString("ProductName"));
    info.Close();
    // Closing drops the translation and the texts as well, so nothing of the old block can be read
    // afterwards.
    EXPECT_FALSE(info.IsOpen());
    EXPECT_EQ(0u, info.GetTranslation());
    EXPECT_EQ("", info.GetFileDescription());
    EXPECT_EQ("", info.GetFileVersion());

    // Another file, or a program without a version block: no resource, empty texts.
    const std::string other = m_folder.Write("other.exe", "MZ").string();
    EXPECT_FALSE(info.Open(other.c_str()));
    EXPECT_EQ("", info.GetString("FileVersion"));
    // The path is the one that opened above. Only the program's resources are gone now, so the
    // failure comes from the missing block and not from the file name.
    NWin32::ClearProgramResources();
    EXPECT_FALSE(info.Open(path));
    EXPECT_FALSE(info.IsOpen());
}

TEST_F(ShellWindowTest, TheDefaultCursorSettingComesFromGameIni)
{
    struct SCase
    {
        const char* gameIni; // null: no file
        bool defaultCursor;
    };
    // A number other than 0 turns the setting on, hexadecimal included, and section and key match
    // in either case. A text that is no number counts as 0, as do a missing key and a missing
    // file.
    const SCase cases[] = {
        {"[APP]\nDefaultCursor=1\n", true}, {"[APP]\nDefaultCursor=0\n", false}, {nullptr, false},
        {"[app]\ndefaultcursor=0x10\n", true}, {"[APP]\nDefaultCursor=yes\n", false}, {"[OTHER]\nDefaultCursor=1\n", false},
    };
    for (const SCase& c : cases)
    {
        // The file of the previous row must go first, or the row without a file would read that
        // one.
        std::filesystem::remove(m_folder.Path() / "game.ini");
        if (c.gameIni)
            m_folder.Write("game.ini", c.gameIni);
        EXPECT_EQ(c.defaultCursor, ReadDefaultCursorSetting()) << (c.gameIni ? c.gameIni : "(no file)");
    }
}

TEST_F(ShellWindowTest, TheClassTakesTheSystemArrowOnlyWithTheDefaultCursorFlag)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    LoadWindowNames(instance);
    for (bool flag : {false, true})
    {
        // Drops the class registered in the previous round, so that the same name can be
        // registered again with the other cursor.
        NWin32::ResetWindowLayer();
        // The flag is set before the registration because the cursor is chosen there and stored in
        // the class.
        g_bDefaultCursor = flag;
        ASSERT_NE(0, RegisterMainWindowClass(instance));
        WNDCLASSEXA windowClass{};
        ASSERT_TRUE(NWin32::FindWindowClass("Sarnoth", &windowClass));
        // Starts at the opposite of the expected value, so the check below passes only if
        // CursorResource writes it.
        bool system = !flag;
        // 32512 is the number of the system's standard arrow, IDC_ARROW; 139 is the program's own
        // cursor resource.
        EXPECT_EQ(flag ? 32512u : 139u, NWin32::CursorResource(windowClass.hCursor, &system)) << flag;
        EXPECT_EQ(flag, system);
        EXPECT_EQ(150u, NWin32::IconResource(windowClass.hIcon, &system));
        EXPECT_EQ(150u, NWin32::IconResource(windowClass.hIconSm, &system));
        EXPECT_EQ(CS_HREDRAW | CS_VREDRAW, windowClass.style);
        EXPECT_EQ(MainWindowProc, windowClass.lpfnWndProc);
        // Win32 takes a small integer in place of a brush handle here: a system colour's index
        // plus one.
        EXPECT_EQ(reinterpret_cast<HBRUSH>(std::uintptr_t{7}), windowClass.hbrBackground);
    }
}

TEST_F(ShellWindowTest, TheMainWindowIsAMaximisedPopUpCoveringTheScreen)
{
    NWin32::SetScreenSize(1280, 1024);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    LoadWindowNames(instance);
    // No class yet: no window, and the program would end.
    EXPECT_EQ(nullptr, CreateMainWindow(instance, SW_SHOWNORMAL));
    ASSERT_NE(0, RegisterMainWindowClass(instance));
    // SW_HIDE is passed on purpose: the window must still come out visible and maximised, so the
    // caller's show command does not decide how it appears.
    HWND window = CreateMainWindow(instance, SW_HIDE);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(instance, g_hInstance);
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(0, rect.top);
    EXPECT_EQ(1280, rect.right);
    EXPECT_EQ(1024, rect.bottom);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(NWin32::IsWindowMaximised(window));
    EXPECT_EQ(window, GetFocus());
    // The window is an SDL window behind its Win32 handle, so style and title are checked on that
    // side too.
    SDL_Window* sdl = NWin32::SdlWindowFromHwnd(window);
    ASSERT_NE(nullptr, sdl);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS) << "a pop-up has no caption and no border";
    EXPECT_STREQ("Sarnoth", SDL_GetWindowTitle(sdl));
    EXPECT_EQ(window, FindWindowA("Sarnoth", "Sarnoth"));
}

TEST_F(ShellWindowTest, PlaceMainWindowCoversTheLargerOfScreenAndModeThenMaximises)
{
    struct SCase
    {
        int screenWidth, screenHeight, mode, width, height;
    };
    // Mode 0 stands for 1024 by 768, mode 1 for 1280 by 1024 and mode 2 for 800 by 600. On an 800
    // by 600 screen mode 0 gives max(800, 1024) by max(600, 768), thus 1024 by 768. On a 1280 by
    // 1024 screen no mode is larger, so the screen's size stays.
    const SCase cases[] = {
        {800, 600, 0, 1024, 768},    {800, 600, 1, 1280, 1024},   {800, 600, 2, 800, 600},
        {1280, 1024, 0, 1280, 1024}, {1280, 1024, 1, 1280, 1024}, {1280, 1024, 2, 1280, 1024},
    };
    for (const SCase& c : cases)
    {
        // Each row starts with a new window layer, so the window is made for that row's screen
        // size and not left over from the last.
        NWin32::ResetWindowLayer();
        NWin32::SetScreenSize(c.screenWidth, c.screenHeight);
        HWND window = MakeMainWindow();
        ASSERT_NE(nullptr, window);
        // A new main window is already maximised at 0, 0. Moving and restoring it first gives
        // PlaceMainWindow something to change; without that the checks could pass with no
        // placement at all.
        MoveWindow(window, 40, 30, 300, 200, TRUE);
        ShowWindow(window, SW_RESTORE);
        PlaceMainWindow(window, c.mode);
        RECT rect{};
        ASSERT_TRUE(GetWindowRect(window, &rect));
        const std::string label = std::to_string(c.screenWidth) + " mode " + std::to_string(c.mode);
        // With left and top at 0, right and bottom are the width and the height.
        EXPECT_EQ(0, rect.left) << label;
        EXPECT_EQ(0, rect.top) << label;
        EXPECT_EQ(c.width, rect.right) << label;
        EXPECT_EQ(c.height, rect.bottom) << label;
        EXPECT_TRUE(NWin32::IsWindowMaximised(window)) << label;
    }
}

// With "/window" the player keeps the desktop: a captioned window at the mode's size, where it was, never maximised.
TEST_F(ShellWindowTest, AWindowedMainWindowHasACaptionAndTakesTheModesSizeInItsPlace)
{
    NWin32::SetScreenSize(1280, 1024);
    // Must be set before the window is made, since the caption and frame are chosen at creation.
    g_bWindowed = true;
    HWND window = MakeMainWindow();
    ASSERT_NE(nullptr, window);
    SDL_Window* sdl = NWin32::SdlWindowFromHwnd(window);
    ASSERT_NE(nullptr, sdl);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS) << "a caption and a frame";
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(NWin32::IsWindowMaximised(window));
    EXPECT_EQ(window, GetFocus());
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    // The window need not start at 0, 0 here, so sizes are taken as differences of the edges.
    EXPECT_EQ(1024, rect.right - rect.left) << "mode 0 until the options say otherwise";
    EXPECT_EQ(768, rect.bottom - rect.top);

    struct SCase
    {
        int mode, width, height;
    };
    // Mode 7 is not a known mode and gets the size of mode 2, 800 by 600.
    const SCase cases[] = {{1, 1280, 1024}, {2, 800, 600}, {0, 1024, 768}, {7, 800, 600}};
    for (const SCase& c : cases)
    {
        MoveWindow(window, 40, 30, 300, 200, TRUE);
        // Maximised before the placement, which must therefore undo it and return to 40, 30, the
        // place the window had before it was maximised.
        ShowWindow(window, SW_SHOWMAXIMIZED);
        PlaceMainWindow(window, c.mode);
        ASSERT_TRUE(GetWindowRect(window, &rect));
        EXPECT_EQ(40, rect.left) << c.mode;
        EXPECT_EQ(30, rect.top) << c.mode;
        EXPECT_EQ(c.width, rect.right - rect.left) << c.mode;
        EXPECT_EQ(c.height, rect.bottom - rect.top) << c.mode;
        EXPECT_FALSE(NWin32::IsWindowMaximised(window)) << c.mode;
        EXPECT_TRUE(IsWindowVisible(window)) << c.mode;
    }
}

// A Win32 application that writes down the keys its window procedure hands on.
class CKeyRecordingApplication : public NK2dLib::CW32Application
{
public:
    using CW32Application::CW32Application;
    // Replaces the library's own key handling, so a key leaves no trace but its entry in the list.
    void OnKeyDown(std::uint32_t virtualKey, std::uint32_t, std::int32_t) override { keys.push_back(virtualKey); }
    std::vector<std::uint32_t> keys;
};

// Collects the messages that reach the default window procedure. The observer is a plain function
// pointer, so Observe is static and gets its object back through the context.
struct SDefaultCalls
{
    std::vector<UINT> messages;
    static void Observe(void* context, HWND, UINT message, WPARAM, LPARAM)
    {
        static_cast<SDefaultCalls*>(context)->messages.push_back(message);
    }
};

TEST_F(ShellWindowTest, TheWindowProcedureHandlesItsFewMessagesAndHandsOnTheRest)
{
    HWND window = MakeMainWindow();
    ASSERT_NE(nullptr, window);
    SDefaultCalls defaults;
    NWin32::SetDefWindowProcObserver(&SDefaultCalls::Observe, &defaults);
    // Takes the observer away on every way out, including an ASSERT that returns early. It is
    // declared after the record and so is destroyed before it; otherwise the observer could be
    // called with a pointer to a record that is gone.
    struct SObserverReset
    {
        ~SObserverReset() { NWin32::SetDefWindowProcObserver(nullptr, nullptr); }
    } observerReset;

    EXPECT_EQ(0, MainWindowProc(window, WM_PAINT, 0, 0));
    EXPECT_EQ(0, MainWindowProc(window, WM_HOTKEY, 1, MAKELPARAM(MOD_ALT, VK_TAB)));
    EXPECT_TRUE(defaults.messages.empty()) << "paint and hot keys go nowhere else";
    MainWindowProc(window, WM_COMMAND, 1, 0);
    MainWindowProc(window, WM_KEYDOWN, VK_SPACE, 1);
    // Without an application the rest goes straight to the default procedure, in the order it was
    // sent.
    EXPECT_EQ((std::vector<UINT>{WM_COMMAND, WM_KEYDOWN}), defaults.messages);

    // With the library's Win32 application installed, the rest reaches its window procedure.
    CKeyRecordingApplication application(window);
    // The window procedure finds the application through this global, which does not own it; it
    // points to a local object here.
    NK2dLib::g_pApplication = &application;
    defaults.messages.clear();
    MainWindowProc(window, WM_KEYDOWN, VK_SPACE, 1);
    MainWindowProc(window, WM_HOTKEY, 2, 0);
    MainWindowProc(window, WM_COMMAND, 1, 0);
    // The key reaches the application and the default procedure, the command only shows at the
    // default procedure, and the hot key still stops in MainWindowProc.
    EXPECT_EQ((std::vector<std::uint32_t>{VK_SPACE}), application.keys);
    EXPECT_EQ((std::vector<UINT>{WM_KEYDOWN, WM_COMMAND}), defaults.messages);
    // Cleared before the window is destroyed, so the messages of the destruction do not go to the
    // application, and the global does not outlive the local object.
    NK2dLib::g_pApplication = nullptr;

    // Destroying the window asks the program to quit, with 0.
    ASSERT_TRUE(DestroyWindow(window));
    MSG message{};
    // The quit message is the first one in the queue, and its wParam is the program's exit code.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(WM_QUIT, message.message);
    EXPECT_EQ(0u, message.wParam);
}

TEST_F(ShellWindowTest, AnApplicationOfAnotherKindDoesNotTakeWindowMessages)
{
    HWND window = MakeMainWindow();
    ASSERT_NE(nullptr, window);
    SDefaultCalls defaults;
    NWin32::SetDefWindowProcObserver(&SDefaultCalls::Observe, &defaults);
    NK2dLib::CApplication plain;
    // This is the base class and not a CW32Application, so it has no window procedure to hand a
    // message to. The procedure must tell the kinds apart and fall back to the default one.
    NK2dLib::g_pApplication = &plain;
    MainWindowProc(window, WM_KEYDOWN, VK_SPACE, 1);
    // Both globals are cleared by hand. No ASSERT stands between setting and clearing them, so no
    // early return can skip this.
    NK2dLib::g_pApplication = nullptr;
    NWin32::SetDefWindowProcObserver(nullptr, nullptr);
    EXPECT_EQ((std::vector<UINT>{WM_KEYDOWN}), defaults.messages);
}

TEST_F(ShellWindowTest, SystemHotKeysAreRegisteredAndAFailureIsWrittenDownOnce)
{
    HWND window = MakeMainWindow();
    ASSERT_NE(nullptr, window);
    RegisterSystemHotKeys(window);
    EXPECT_EQ("", m_debug.lines);
    // A null window makes the registration fail, and the whole call writes a single line. The call
    // with a real window before it wrote none.
    RegisterSystemHotKeys(nullptr);
    EXPECT_EQ("RegisterHotKey failed\n", m_debug.lines);
}

TEST_F(ShellWindowTest, AlreadyRunningWhileAnotherProcessHoldsTheGamesWindow)
{
    LoadWindowNames(nullptr);
    // This test makes no window of its own, so a positive answer below can only come from the
    // other process.
    EXPECT_FALSE(IsAlreadyRunning());
    {
        CWindowHolderProcess other(WINDOW_HOLDER, "Sarnoth", "Another title");
        // The window appears in another process at its own pace, so the question makes sense only
        // once that process reports it ready.
        ASSERT_TRUE(other.WaitUntilReady());
        EXPECT_FALSE(IsAlreadyRunning()) << "the title must match as well";
    }
    CWindowHolderProcess running(WINDOW_HOLDER, "Sarnoth", "Sarnoth");
    ASSERT_TRUE(running.WaitUntilReady());
    EXPECT_TRUE(IsAlreadyRunning());
    // End returns the other process's exit code, so 0 also shows that it closed in the ordinary
    // way.
    EXPECT_EQ(0, running.End());
    EXPECT_FALSE(IsAlreadyRunning());

    CWindowHolderProcess crashing(WINDOW_HOLDER, "Sarnoth", "Sarnoth");
    ASSERT_TRUE(crashing.WaitUntilReady());
    EXPECT_TRUE(IsAlreadyRunning());
    // Killed without a chance to clean up. The answer depends on a living window, so nothing is
    // left behind that could keep the next start from running.
    crashing.Kill();
    EXPECT_FALSE(IsAlreadyRunning()) << "a crashed game blocks nothing";
}
} // namespace
