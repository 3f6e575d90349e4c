/*
 * Builds and dismantles the engine that a video test runs in, and lets tests supply input files
 * and read back pixels. SetUp swaps process-wide state (clock, message sink, working folder,
 * engine links, client and scratch pad), then creates the window, graphics object and resource
 * manager and enters the plug-in with them. TearDown takes these apart and puts the saved state
 * back. The pixel readers copy from the device into lockable memory first, so they need the
 * graphics object that SetUp initialized.
 */
#include "VideoFixture.h"

#include "DXAPDirect3D.h"
#include "EngineState.h"
#include "IVyrClient.h"
#include "RenderDevice.h"
#include "ScratchPad.h"
#include "Win32Window.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
LRESULT CALLBACK VideoTestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}
} // namespace

// Compares the low three bytes one by one and ignores the top byte. For 0x102030 and 0x122030 the
// red bytes differ by 2, which passes at tolerance 2 and fails at 1.
bool ColoursNear(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

void VideoTest::SetUp()
{
    NWin32::SetClock(&m_clock);
    NWin32::SetMessageSink(&m_sink);
    m_savedLinks = NQvm::EngineLinks();
    m_savedFolder = fs::current_path();
    // Process id and test name keep concurrent runs apart; the folder is removed first in case an
    // earlier process with the same id left one behind.
    m_folder = fs::temp_directory_path() / ("vendral-qvm-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
    fs::current_path(m_folder);

    NWin32::ResetWindowLayer();
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = VideoTestProc;
    cls.lpszClassName = "VideoTest";
    ASSERT_NE(0, RegisterClassExA(&cls));
    m_window = CreateWindowExA(0, "VideoTest", "", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, m_window);
    m_graphics = new CVideoGraphics();
    D3DPRESENT_PARAMETERS params{};
    // The back buffer matches the window's size and has 4 bytes per pixel, which BackBuffer relies
    // on when it copies rows.
    params.BackBufferWidth = 320;
    params.BackBufferHeight = 240;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    m_graphics->Initialize(D3DDEVTYPE_HAL, m_window, params, D3DCREATE_HARDWARE_VERTEXPROCESSING, 0, 0);

    ASSERT_EQ(1, VyrInitialize(&m_vyr, '2' | '0' << 8 | '2' << 16 | '0' << 24));
    m_savedVyr = EngineState().vyrClient;
    EngineState().vyrClient = m_vyr;
    m_pad = new CScratchPad(64);
    m_savedPad = EngineState().scratchPad;
    EngineState().scratchPad = m_pad;
    m_archive = arc_CreateContainerEx("VideoTest", 0);
    m_manager = new CResrcManager(2, 0x0A000000);
    m_manager->SetArchive(m_archive);

    SExtensionInfo info{NGantrova::kEngineVersionTag,
                        nullptr,
                        nullptr,
                        m_graphics,
                        nullptr,
                        nullptr,
                        m_manager,
                        nullptr,
                        "",
                        m_pad,
                        m_vyr};
    ASSERT_TRUE(NQvm::EnterExtension(&info));
}

void VideoTest::TearDown()
{
    // The videos give their callbacks back to the graphics object, so the manager goes first.
    delete m_manager;
    m_manager = nullptr;
    delete m_graphics;
    m_graphics = nullptr;
    ReleaseRenderObjects();
    NWin32::ResetWindowLayer();
    // GoogleTest calls TearDown even when an ASSERT ended SetUp early, so the container may not
    // have been created.
    if (m_archive)
        arc_ReleaseContainer(m_archive);
    delete m_pad;
    EngineState().scratchPad = m_savedPad;
    EngineState().vyrClient = m_savedVyr;
    NQvm::EngineLinks() = m_savedLinks;
    NQvm::SetArchiveReader(nullptr);
    fs::current_path(m_savedFolder);
    // With an error_code, a file that can't be deleted does not throw out of TearDown.
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
    NWin32::SetMessageSink(nullptr);
    NWin32::SetClock(nullptr);
}

void VideoTest::WriteFile(const std::string& name, const NQvmWriter::CBytes& bytes)
{
    // On this platform a backslash is an ordinary file name character, so "a\b.vyr" has to become
    // a/b.vyr before the parent folder a can be created.
    std::string path = name;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    const fs::path file = m_folder / path;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t VideoTest::TexturePixel(IDirect3DTexture8* texture, unsigned x, unsigned y)
{
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    CDXAutoPtrDirect3DTexture8 copy;
    // The copy takes the texture's own format because CopyRects does not convert. These checks are
    // EXPECT, as ASSERT needs a function that returns void.
    EXPECT_EQ(D3D_OK,
              RenderDevice()->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, copy.Out()));
    CDXAutoPtrDirect3DSurface8 from, to;
    texture->GetSurfaceLevel(0, from.Out());
    copy->GetSurfaceLevel(0, to.Out());
    EXPECT_EQ(D3D_OK, RenderDevice()->CopyRects(from, nullptr, 0, to, nullptr));
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(D3D_OK, copy->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch;
    std::uint32_t pixel = 0;
    if (desc.Format == D3DFMT_R5G6B5)
    {
        std::uint16_t p = 0;
        std::memcpy(&p, row + x * 2, 2);
        const std::uint32_t r = p >> 11, g = p >> 5 & 63, b = p & 31;
        // The top bits are repeated in the low bits so that full intensity reaches 255: red 31
        // gives 248 | 7 = 255, and red 16 gives 128 | 4 = 132.
        pixel = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
    else
    {
        std::memcpy(&pixel, row + x * 4, 4);
        pixel &= 0xFFFFFF;
    }
    copy->UnlockRect(0);
    return pixel;
}

unsigned VideoTest::BackBuffer(std::vector<std::uint8_t>& bgra)
{
    IDirect3DDevice8* device = RenderDevice();
    CDXAutoPtrDirect3DSurface8 back;
    EXPECT_EQ(D3D_OK, device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.Out()));
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    CDXAutoPtrDirect3DSurface8 copy;
    EXPECT_EQ(D3D_OK, device->CreateImageSurface(desc.Width, desc.Height, desc.Format, copy.Out()));
    EXPECT_EQ(D3D_OK, device->CopyRects(back, nullptr, 0, copy, nullptr));
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(D3D_OK, copy->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    bgra.assign(std::size_t(desc.Width) * desc.Height * 4, 0);
    // The pitch may exceed the row's own bytes, so rows are copied singly and packed: at width
    // 320, row 2 starts at byte 2560 of the result.
    for (unsigned y = 0; y < desc.Height; ++y)
        std::memcpy(&bgra[std::size_t(y) * desc.Width * 4],
                    static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch, desc.Width * 4);
    copy->UnlockRect();
    // Byte 3 of a pixel is its alpha; a fixed value keeps it from affecting comparisons.
    for (std::size_t i = 3; i < bgra.size(); i += 4)
        bgra[i] = 0xFF;
    return desc.Width;
}
