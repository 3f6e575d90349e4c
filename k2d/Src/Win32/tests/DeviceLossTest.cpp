// The frame over the engine's real graphics device on the offscreen driver, with the Direct3D layer's
// injected device loss.

#include "ApplicationFixture.h"
#include "D3D8Testing.h"
#include "DirectX.h"

#include <memory>

using namespace NK2dLib;

namespace
{
// Draws one whole frame, injects a device loss, and follows the frame calls while the loss lasts
// and after it ends. PresentFrame drives the recovery: BeginFrame is refused until a present has
// reset the device.
TEST(DeviceLossTest, ALostDeviceIsResetOnceTheLossEndsAndTheFramesDrawAgain)
{
    NWin32::ResetWindowLayer();
    CRecordingClock clock;
    NWin32::SetClock(&clock);
    WNDCLASSEXA cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = "K2dDevice";
    ASSERT_NE(0, RegisterClassExA(&cls));
    HWND window = CreateWindowExA(0, "K2dDevice", "", WS_POPUP, 0, 0, 320, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    ShowWindow(window, SW_SHOW);
    {
        // The inner scope destroys the application and the graphics object before the device and
        // window below are released.
        CGraphics graphics;
        g_pGraphics = &graphics;
        CTestW32Application app(window);
        ASSERT_TRUE(app.InitWindow(window));
        ASSERT_TRUE(app.IsDeviceUsable());

        app.SetClearRequest(true);
        ASSERT_TRUE(app.BeginFrame());
        EXPECT_TRUE(app.EndFrame());
        EXPECT_TRUE(app.PresentFrame());

        ASSERT_TRUE(ND3D8Test::InjectDeviceLost(::NDirectX::dxapD3DD8.Get()));
        EXPECT_FALSE(app.PresentFrame());
        EXPECT_FALSE(app.IsDeviceUsable()) << "the immediate reset fails while the device is still lost";
        EXPECT_FALSE(app.BeginFrame());
        // Drops the sleeps recorded so far, so the check below counts just the next two presents.
        clock.sleeps.clear();
        // Only the present that meets the loss returns false; this one returns true though the
        // device is still unusable.
        EXPECT_TRUE(app.PresentFrame());
        EXPECT_FALSE(app.IsDeviceUsable());

        ASSERT_TRUE(ND3D8Test::EndDeviceLoss(::NDirectX::dxapD3DD8.Get()));
        EXPECT_TRUE(app.PresentFrame());
        EXPECT_TRUE(app.IsDeviceUsable());
        // Two presents since the clear, one during the loss and one after it, leave two 100 ms
        // waits.
        EXPECT_EQ((std::vector<DWORD>{100, 100}), clock.sleeps);
        ASSERT_TRUE(app.BeginFrame());
        EXPECT_TRUE(app.EndFrame());
        EXPECT_TRUE(app.PresentFrame());
        // The global points at a local that ends with this scope.
        g_pGraphics = nullptr;
    }
    // As at the engine's exit: the device goes before the window it draws into.
    ::NDirectX::dxapD3DD8.ForceRelease();
    ::NDirectX::dxapD3D8.ForceRelease();
    DestroyWindow(window);
    // The clock is a local too, so the layer must let go of it before the test returns.
    NWin32::SetClock(nullptr);
    NWin32::ResetWindowLayer();
}
} // namespace
