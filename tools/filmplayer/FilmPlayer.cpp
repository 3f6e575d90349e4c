/*
 * Plays a list of films one after the other in a screen-sized window. Run opens the display, the
 * window and a Direct3D device, then calls Play for each film, which builds a DirectShow graph and
 * loops until the film's time is up or Pump reports another end. The window procedure and the
 * signal flag do not stop anything themselves: they leave a mark that Pump turns into the reason
 * for ending. A film that cannot be played is skipped, while an end asked for by the user or a
 * signal ends the whole list.
 */
#include "FilmPlayer.h"

#include "Text.h"
#include "Timer.h"
#include "d3d8.h"
#include "dshow.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>

namespace
{
const char kPlayerClass[] = "VendralFilmPlayer";
// Frames a little faster than the films' own 25 a second, so that none is shown late by more than a frame.
constexpr DWORD kFrameMilliseconds = 10;

// A type that a signal handler may write. Run does not clear it, so a request made before the
// first film still counts.
volatile std::sig_atomic_t s_stopRequested = 0;

// Releases a COM interface however the film ends.
template <class T> struct SHeld
{
    T* object = nullptr;
    ~SHeld()
    {
        if (object)
            object->Release();
    }
    void** Out() { return reinterpret_cast<void**>(&object); }
};

// "/b2", "/e10000000": a slash and a word; a film named from the root ("/home/.../intro.bik") has a folder or
// a dot in it.
bool IsSwitch(const std::string& word)
{
    // The search starts at 1 to skip the leading slash. "/film.bik" is a film because of its dot,
    // but "/film" counts as a switch.
    return word.size() > 1 && word[0] == '/' && word.find_first_of("/.", 1) == std::string::npos;
}

void FilmTrace(const std::string& film, const char* what)
{
    OutputDebugStringA(("binkplay: " + film + ": " + what + "\n").c_str());
}
} // namespace

CFilmPlayer::EEnd CFilmPlayer::s_end = CFilmPlayer::EEnd::None;

// Unknown switches are passed over and any other word becomes a film. With both /d408 and /d508
// the later one wins. An empty film list is an error unless help was asked for.
bool CFilmPlayer::ParseArguments(const std::vector<std::string>& arguments, SOptions& options, std::string& error)
{
    options = SOptions();
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& word = arguments[i];
        if (word == "--help" || word == "-h")
            options.help = true;
        else if (word == "--trace")
        {
            if (i + 1 == arguments.size())
            {
                error = "--trace needs the file the trace goes into";
                return false;
            }
            // Takes the next word whatever it looks like and steps over it, so it is not read as a
            // film or switch too.
            options.traceFile = arguments[++i];
        }
        else if (word == "/d408")
            options.lowResolution = true;
        else if (word == "/d508")
            options.lowResolution = false;
        else if (IsSwitch(word))
            continue;
        else
            options.films.push_back(word);
    }
    if (options.films.empty() && !options.help)
    {
        error = "no film to play";
        return false;
    }
    return true;
}

const char* CFilmPlayer::Usage()
{
    return "usage: binkplay FILM... [/d508 | /d408] [--trace FILE]\n"
           "Plays the films one after the other, full-screen with their sound, and ends after the last one; Escape,\n"
           "a click or a terminate signal ends them all. /d508 shows each film as large as the display lets it\n"
           "(the default), /d408 at no more than its own size; the game's other switches (/b2 /k /r ...) change\n"
           "nothing. --trace FILE writes the development trace into FILE. The films are files FFmpeg reads, such as\n"
           "the sample world's \"trailer.bik\", \"intro.bik\" and \"sound.cp0\".\n";
}

// Does nothing but set the flag, so it can be called from a signal handler; Pump sees it on its
// next pass.
void CFilmPlayer::RequestStop()
{
    s_stopRequested = 1;
}

const char* CFilmPlayer::EndText(EEnd end)
{
    switch (end)
    {
    case EEnd::Played:
        return "played to its end";
    case EEnd::Escape:
        return "ended by Escape";
    case EEnd::Click:
        return "ended by a click";
    case EEnd::Closed:
        return "ended by the window's close";
    case EEnd::Signal:
        return "ended by a terminate signal";
    case EEnd::None:
        break;
    }
    return "";
}

// Static, as a window procedure has no object, so the result travels through s_end.
LRESULT CALLBACK CFilmPlayer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            s_end = EEnd::Escape;
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        s_end = EEnd::Click;
        return 0;
    // Handled without DefWindowProcA, which would destroy the window while the device still uses
    // it; Run destroys it at the end.
    case WM_CLOSE:
        s_end = EEnd::Closed;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Empties the message queue before looking at the result, so input that came in while a film was
// loading counts at the first call. A stop request overrides whatever the window reported.
CFilmPlayer::EEnd CFilmPlayer::Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (s_stopRequested)
        s_end = EEnd::Signal;
    return s_end;
}

// Returns None only if the film could not be set up; otherwise the reason it ended. Each step runs
// only if the one before succeeded, so a single check covers them all.
CFilmPlayer::EEnd CFilmPlayer::Play(const std::string& film, HWND window, IDirect3DDevice8& device, bool lowResolution)
{
    SHeld<IGraphBuilder> graph;
    HRESULT result = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.Out());
    const std::u16string name = NText::Cp1252ToUtf16(film);
    if (SUCCEEDED(result))
        result = graph.object->RenderFile(name.c_str(), nullptr);
    SHeld<IMediaControl> control;
    SHeld<IMediaPosition> position;
    if (SUCCEEDED(result))
        result = graph.object->QueryInterface(IID_IMediaControl, control.Out());
    if (SUCCEEDED(result))
        result = graph.object->QueryInterface(IID_IMediaPosition, position.Out());
    REFTIME duration = 0.0;
    if (SUCCEEDED(result))
        result = position.object->get_Duration(&duration);
    if (FAILED(result))
    {
        std::fprintf(stderr, "binkplay: %s cannot be played\n", film.c_str());
        FilmTrace(film, "cannot be played");
        return EEnd::None;
    }
    // A film without pictures plays its sound over the black window.
    SHeld<IVideoWindow> video;
    if (SUCCEEDED(graph.object->QueryInterface(IID_IVideoWindow, video.Out())))
    {
        video.object->put_Owner(reinterpret_cast<OAHWND>(window));
        if (lowResolution)
        {
            RECT client{};
            GetClientRect(window, &client);
            LONG width = 0;
            LONG height = 0;
            video.object->GetMaxIdealImageSize(&width, &height);
            // At most its own size, and no larger than the window at its own aspect.
            const double scale = width > 0 && height > 0 ? std::min({1.0, static_cast<double>(client.right) / width,
                                                                     static_cast<double>(client.bottom) / height})
                                                         : 0.0;
            const auto shownWidth = static_cast<LONG>(width * scale);
            const auto shownHeight = static_cast<LONG>(height * scale);
            video.object->SetWindowPosition((client.right - shownWidth) / 2, (client.bottom - shownHeight) / 2,
                                            shownWidth, shownHeight);
        }
        else
            video.object->put_FullScreenMode(OATRUE);
    }
    FilmTrace(film, "playing");
    control.object->Run();
    EEnd end = EEnd::None;
    // Pump comes first, so a user's request wins over the film's end when both fall into the same
    // pass.
    while ((end = Pump()) == EEnd::None)
    {
        REFTIME now = 0.0;
        position.object->get_CurrentPosition(&now);
        if (now >= duration)
        {
            end = EEnd::Played;
            break;
        }
        device.Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device.Present(nullptr, nullptr, nullptr, nullptr);
        // An optional hook, called after each presented frame with the film's position; the pass
        // that finds the film over does not reach it.
        if (frameShown)
            frameShown(window, &device, film, now);
        Sleep(kFrameMilliseconds);
    }
    control.object->Stop();
    // DirectShow wants the owner reset before the video window is released, or messages could
    // still go to the old owner.
    if (video.object)
        video.object->put_Owner(0);
    FilmTrace(film, EndText(end));
    return end;
}

// Returns 1 only when there is no display, window or device. Films that fail to play and an early
// end by the user still give 0.
int CFilmPlayer::Run(const SOptions& options)
{
    s_end = EEnd::None;
    std::string reason;
    if (!NWin32::OpenVideoDevice(&reason))
    {
        std::fprintf(stderr, "binkplay: no display: %s\n", reason.c_str());
        return 1;
    }
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &CFilmPlayer::WindowProc;
    windowClass.lpszClassName = kPlayerClass;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    WNDCLASSEXA known{};
    // The class stays registered after Run, so a second call must not register it again.
    if (!NWin32::FindWindowClass(kPlayerClass, &known))
        RegisterClassExA(&windowClass);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    HWND window = CreateWindowExA(0, kPlayerClass, "Vendral", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                  nullptr, nullptr, nullptr);
    IDirect3D8* direct3D = window ? Direct3DCreate8(D3D_SDK_VERSION) : nullptr;
    IDirect3DDevice8* device = nullptr;
    if (direct3D)
    {
        D3DPRESENT_PARAMETERS parameters{};
        parameters.BackBufferWidth = static_cast<UINT>(width);
        parameters.BackBufferHeight = static_cast<UINT>(height);
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.BackBufferCount = 1;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.hDeviceWindow = window;
        // Windowed mode with a borderless window of screen size, so the display mode is left
        // alone.
        parameters.Windowed = TRUE;
        direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                               &parameters, &device);
    }
    // The device pointer stays null if any earlier step failed, so this one test stands for all of
    // them, and only what was created is released.
    if (!device)
    {
        std::fprintf(stderr, "binkplay: no window to play the films in\n");
        if (direct3D)
            direct3D->Release();
        if (window)
            DestroyWindow(window);
        return 1;
    }
    SetForegroundWindow(window);
    SetFocus(window);
    // COM has to be initialised on this thread before Play creates the filter graph.
    CoInitialize(nullptr);
    for (const std::string& film : options.films)
    {
        const EEnd end = Play(film, window, *device, options.lowResolution);
        // None means that the film could not be played, which does not keep the next one from
        // being tried.
        if (end != EEnd::None && end != EEnd::Played)
            break;
    }
    // Released in the reverse order of creation, with the window last because the device presents
    // into it.
    device->Release();
    direct3D->Release();
    DestroyWindow(window);
    return 0;
}
