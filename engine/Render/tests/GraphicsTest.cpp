/*
 * Drives the graphics object through device creation, reset, scenes, clears, viewports, callbacks,
 * shader linking and the cursor, and checks what reaches Direct3D. The fixture's m_d3d is told how
 * to answer, such as which creations to refuse, and records the parameters and flags it is given;
 * Device() records resets, clears and cursor moves. A test that needs a device initializes the
 * graphics object first, which works only once per object. Errors come back through Catch as an id
 * and a text to compare. Scenes and 2D blocks nest: BeginScene, _Begin2D, _End2D, EndScene.
 */
#include "BinaryNames.h"
#include "D3D8Testing.h"
#include "EngineFolder.h"
#include "EngineState.h"
#include "Win32Window.h"

#include "ErrorId.h"
#include "RenderFixture.h"
#include <SDL.h>

#include <cctype>
#include <string>
#include <vector>

namespace
{
using GraphicsTest = RenderTest;

struct SParamCase
{
    const char* name;
    D3DFORMAT requested;
    BOOL windowed;
    // 0 keeps the requested size of 320 × 240; 1 replaces it with the desktop's, in a window and
    // in full screen alike.
    unsigned desktopSizeMode;
    D3DFORMAT expected;
    UINT width;
    UINT height;
};

// The desktop in these cases is 1024 × 768 in R5G6B5, so a windowed request shows the desktop's format.
const SParamCase kParamCases[] = {
    {"windowed A8R8G8B8 takes the desktop format", D3DFMT_A8R8G8B8, TRUE, 0, D3DFMT_R5G6B5, 320, 240},
    {"windowed X1R5G5B5 takes the desktop format", D3DFMT_X1R5G5B5, TRUE, 0, D3DFMT_R5G6B5, 320, 240},
    {"full-screen A4R4G4B4 becomes R5G6B5", D3DFMT_A4R4G4B4, FALSE, 0, D3DFMT_R5G6B5, 320, 240},
    {"full-screen A1R5G5B5 becomes R5G6B5", D3DFMT_A1R5G5B5, FALSE, 0, D3DFMT_R5G6B5, 320, 240},
    {"full-screen A8R8G8B8 drops its alpha", D3DFMT_A8R8G8B8, FALSE, 0, D3DFMT_X8R8G8B8, 320, 240},
    {"full-screen X1R5G5B5 stays", D3DFMT_X1R5G5B5, FALSE, 0, D3DFMT_X1R5G5B5, 320, 240},
    {"full-screen unknown takes the desktop format", D3DFMT_UNKNOWN, FALSE, 0, D3DFMT_R5G6B5, 320, 240},
    {"desktop size, windowed", D3DFMT_A8R8G8B8, TRUE, 1, D3DFMT_R5G6B5, 1024, 768},
    {"desktop size, full screen", D3DFMT_X8R8G8B8, FALSE, 1, D3DFMT_X8R8G8B8, 1024, 768},
};

// Initialize is made to fail in each round. That leaves the object uninitialized, so the next row
// can call it again; after a success the call would be refused.
TEST_F(GraphicsTest, PresentParametersFollowTheFormatTable)
{
    const std::vector<D3DDISPLAYMODE> modes = {{1024, 768, 60, D3DFMT_R5G6B5}};
    const D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_R5G6B5};
    ND3D8Test::SetAdapterModes(&modes, &desktop);
    for (const SParamCase& c : kParamCases)
    {
        SCOPED_TRACE(c.name);
        // Two refusals, one for each attempt Initialize makes, so the count has to be set again
        // for each row.
        m_d3d->failCreations = 2; // only the parameters handed to the device matter here
        D3DPRESENT_PARAMETERS params = Windowed();
        params.BackBufferFormat = c.requested;
        params.Windowed = c.windowed;
        // Emptied so that the count of two below covers this row alone.
        m_d3d->creationParams.clear();
        SCaught caught =
            Catch([&] { m_graphics->Initialize(D3DDEVTYPE_HAL, m_window, params, 0, 0, c.desktopSizeMode); });
        ASSERT_TRUE(caught.thrown);
        ASSERT_EQ(2u, m_d3d->creationParams.size());
        // The retry must carry the same adjusted parameters as the first attempt, so both records
        // are held to the table.
        for (const D3DPRESENT_PARAMETERS& given : m_d3d->creationParams)
        {
            EXPECT_EQ(c.expected, given.BackBufferFormat);
            EXPECT_EQ(c.width, given.BackBufferWidth);
            EXPECT_EQ(c.height, given.BackBufferHeight);
            EXPECT_EQ(TRUE, given.EnableAutoDepthStencil);
        }
    }
}

// A candidate has to pass two checks: formatAccepted lists those the format check lets through,
// and matchRefused those the depth match check then turns down.
struct SDepthCase
{
    const char* name;
    std::set<D3DFORMAT> formatAccepted;
    std::set<D3DFORMAT> matchRefused;
    D3DFORMAT expected;
};

// The rows fix the order D24S8, D24X4S4, D24X8, D32, D16. In the fifth row D24S8 passes the format
// check but fails the match, and the next accepted candidate is D16.
const SDepthCase kDepthCases[] = {
    {"everything passes: D24S8 first",
     {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D16},
     {},
     D3DFMT_D24S8},
    {"D24X4S4 before D24X8", {D3DFMT_D24X4S4, D3DFMT_D24X8, D3DFMT_D16}, {}, D3DFMT_D24X4S4},
    {"D24X8 before D32", {D3DFMT_D32, D3DFMT_D24X8}, {}, D3DFMT_D24X8},
    {"D32 before D16", {D3DFMT_D16, D3DFMT_D32}, {}, D3DFMT_D32},
    {"a refused match moves on", {D3DFMT_D24S8, D3DFMT_D16}, {D3DFMT_D24S8}, D3DFMT_D16},
    {"nothing passes: the caller's format stays", {}, {}, D3DFMT_D15S1},
};

TEST_F(GraphicsTest, DepthFormatIsTheFirstCandidateThatPassesBothChecks)
{
    const std::vector<D3DDISPLAYMODE> modes = {{800, 600, 60, D3DFMT_X8R8G8B8}};
    const D3DDISPLAYMODE desktop = {800, 600, 60, D3DFMT_X8R8G8B8};
    ND3D8Test::SetAdapterModes(&modes, &desktop);
    // Makes the two sets filled in below decide the answers to the depth checks.
    m_d3d->scriptDepth = true;
    for (const SDepthCase& c : kDepthCases)
    {
        SCOPED_TRACE(c.name);
        m_d3d->formatAccepted = c.formatAccepted;
        m_d3d->matchRefused = c.matchRefused;
        m_d3d->formatChecks.clear();
        m_d3d->matchChecks.clear();
        // D15S1 is not among the candidates, so finding it in the result shows that none passed
        // and the caller's value was left alone.
        D3DPRESENT_PARAMETERS params = Windowed(D3DFMT_D15S1);
        params.Windowed = FALSE;
        // Differs from the desktop's X8R8G8B8, so the recorded checks show which of the two
        // formats was named.
        params.BackBufferFormat = D3DFMT_R5G6B5;
        // PresentParams only adjusts a set of parameters and creates no device, so it can be
        // called again for each row.
        const D3DPRESENT_PARAMETERS adjusted = m_graphics->PresentParams(params);
        EXPECT_EQ(c.expected, adjusted.AutoDepthStencilFormat);
        // Full screen: the checks name the back buffer's format, and always the HAL device.
        for (const SCheck& check : m_d3d->formatChecks)
        {
            EXPECT_EQ(D3DDEVTYPE_HAL, check.type);
            EXPECT_EQ(D3DFMT_R5G6B5, check.adapterFormat);
        }
        // Guards front() below, and the loop above as well, which would pass without checking
        // anything if no format had been tried.
        ASSERT_FALSE(m_d3d->formatChecks.empty());
        EXPECT_EQ(D3DFMT_D24S8, m_d3d->formatChecks.front().candidate);
    }
    // Windowed: the desktop's format.
    m_d3d->formatChecks.clear();
    m_graphics->PresentParams(Windowed());
    ASSERT_FALSE(m_d3d->formatChecks.empty());
    EXPECT_EQ(D3DFMT_X8R8G8B8, m_d3d->formatChecks.front().adapterFormat);
}

// The second attempt does not add to the caller's flags but replaces them: the 0x2 given with
// hardware processing is gone from the retry.
TEST_F(GraphicsTest, InitializeRetriesOnceWithSoftwareVertexProcessing)
{
    m_d3d->failCreations = 1;
    m_graphics->Initialize(D3DDEVTYPE_HAL, m_window, Windowed(), D3DCREATE_HARDWARE_VERTEXPROCESSING | 0x2, 0, 0);
    ASSERT_EQ(2u, m_d3d->creationFlags.size());
    EXPECT_EQ(D3DCREATE_HARDWARE_VERTEXPROCESSING | 0x2, m_d3d->creationFlags[0]);
    EXPECT_EQ(D3DCREATE_SOFTWARE_VERTEXPROCESSING, m_d3d->creationFlags[1]);
    EXPECT_TRUE(m_graphics->Initialized());
    int width = 0, height = 0;
    m_graphics->BackBufferDimensions(width, height);
    EXPECT_EQ(320, width);
    EXPECT_EQ(240, height);
}

// Exactly two creations are tried, never a third, and the object still counts as uninitialized
// afterwards.
TEST_F(GraphicsTest, InitializeFailsAfterTheSecondRefusal)
{
    m_d3d->failCreations = 2;
    SCaught caught = Catch([&] { m_graphics->Initialize(D3DDEVTYPE_HAL, m_window, Windowed(), 0, 0, 0); });
    ASSERT_TRUE(caught.thrown);
    EXPECT_EQ(-1, caught.id); // the HRESULT exception
    EXPECT_NE(std::string::npos, caught.info.find("Could not create Device !!!"));
    EXPECT_EQ(2u, m_d3d->creationFlags.size());
    EXPECT_FALSE(m_graphics->Initialized());
}

// A copy shares the original's surfaces and settings, and so does one assigned over another copy.
TEST_F(GraphicsTest, CopiesShareTheSurfacesAndSettings)
{
    m_graphics->Initialize(D3DDEVTYPE_HAL, m_window, Windowed(), D3DCREATE_HARDWARE_VERTEXPROCESSING, 0, 0);
    // The smart pointer returned here dies with the statement, so the raw pointer owns nothing. It
    // is used only to compare identity; the graphics object keeps the surface alive.
    IDirect3DSurface8* depth = m_graphics->_DB16().Get();
    ASSERT_NE(nullptr, depth);
    {
        CGraphics copy(*m_graphics);
        EXPECT_TRUE(copy.Initialized());
        EXPECT_EQ(depth, copy._DB16().Get());
        EXPECT_EQ(m_graphics->_CurrentCaps().MaxTextureWidth, copy._CurrentCaps().MaxTextureWidth);
        int width = 0, height = 0;
        copy.BackBufferDimensions(width, height);
        EXPECT_EQ(320, width);
        EXPECT_EQ(240, height);
        // Built from the copy first, so the assignment runs over an object that already holds the
        // surfaces and has to replace its own references.
        CGraphics assigned(copy);
        assigned = *m_graphics;
        EXPECT_EQ(depth, assigned._DB16().Get());
        // Reset to 0 so that the numbers read from the other copy cannot pass for this one's.
        width = height = 0;
        assigned.BackBufferDimensions(width, height);
        EXPECT_EQ(320, width);
        EXPECT_EQ(240, height);
    }
    // The copies' deaths release only their own references.
    EXPECT_EQ(depth, m_graphics->_DB16().Get());
    int width = 0, height = 0;
    m_graphics->BackBufferDimensions(width, height);
    EXPECT_EQ(320, width);
    EXPECT_EQ(240, height);
}

// The refusal must come before a device is created: the first device is still in place, and only
// its creation has been recorded.
TEST_F(GraphicsTest, ASecondInitializeIsRefused)
{
    InitializeDevice();
    IDirect3DDevice8* first = RenderDevice();
    SCaught caught = Catch([&] { m_graphics->Initialize(D3DDEVTYPE_HAL, m_window, Windowed(), 0, 0, 0); });
    EXPECT_EQ(NGantrova::ALREADY_INITIALIZED, caught.id);
    EXPECT_EQ(first, RenderDevice());
    EXPECT_EQ(1u, m_d3d->creationFlags.size());
}

// The flags the caller passes to Clear, and those that must arrive at the device for the given
// depth format.
struct SClearCase
{
    D3DFORMAT depth;
    DWORD asked;
    DWORD given;
};

// The stencil bit follows the format, not the caller. With D16 it is dropped even when asked for;
// with D24S8 it is added even to a clear of the target alone.
const SClearCase kClearCases[] = {
    {D3DFMT_D16, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER},
    {D3DFMT_D16, D3DCLEAR_ZBUFFER, D3DCLEAR_ZBUFFER},
    {D3DFMT_D24S8, D3DCLEAR_ZBUFFER, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL},
    {D3DFMT_D24S8, D3DCLEAR_TARGET, D3DCLEAR_TARGET | D3DCLEAR_STENCIL},
};

// Each case gets a fixture of its own because the depth format is fixed when the device is
// created, and one graphics object cannot be initialized twice.
class GraphicsClearTest : public RenderTest, public ::testing::WithParamInterface<SClearCase>
{
};

TEST_P(GraphicsClearTest, StencilIsClearedExactlyWhenTheDepthFormatHasOne)
{
    const SClearCase& c = GetParam();
    InitializeDevice(c.depth);
    // Makes sure the device really has the format of this case; otherwise the flags below would be
    // judged against the wrong row.
    EXPECT_EQ(c.depth, m_d3d->creationParams.back().AutoDepthStencilFormat);
    m_graphics->BeginScene();
    m_graphics->Clear(c.asked, 0, nullptr, 0, 1.0f, 0);
    m_graphics->EndScene();
    ASSERT_EQ(1u, Device().clearFlags.size());
    EXPECT_EQ(c.given, Device().clearFlags[0]);
}

INSTANTIATE_TEST_SUITE_P(Depths, GraphicsClearTest, ::testing::ValuesIn(kClearCases));

// The first round tries the reset in an open scene, the second with a 2D block open inside it.
// Both must fail before anything changes: the scene flags, the device's reset count and the 320
// wide back buffer.
TEST_F(GraphicsTest, ResetInsideASceneOrA2DBlockIsRefusedAndChangesNothing)
{
    InitializeDevice();
    D3DPRESENT_PARAMETERS bigger = Windowed();
    bigger.BackBufferWidth = 640;
    bigger.BackBufferHeight = 480;
    m_graphics->BeginScene();
    for (int block = 0; block < 2; ++block)
    {
        if (block == 1)
            m_graphics->_Begin2D();
        // Taken after _Begin2D, so the comparison covers the state just before the refused call.
        const unsigned flags = m_graphics->SceneFlags();
        SCaught caught = Catch([&] { m_graphics->Reset(bigger); });
        EXPECT_EQ(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, caught.id);
        EXPECT_EQ(flags, m_graphics->SceneFlags());
        EXPECT_EQ(0, Device().resets);
        int width = 0, height = 0;
        m_graphics->BackBufferDimensions(width, height);
        EXPECT_EQ(320, width);
    }
    // The second round left the 2D block open, and it has to close before the scene around it.
    m_graphics->_End2D();
    m_graphics->EndScene();
}

// Listeners share one log by reference, so it shows the order across them and must outlive them.
struct CRecordingListener : NGantrova::IDeviceResetListener
{
    explicit CRecordingListener(std::vector<std::string>& log, const char* name) : log(log), name(name) {}
    void InitVertexShader() override { log.push_back(std::string("init ") + name); }
    void KillVertexShader() override { log.push_back(std::string("kill ") + name); }
    std::vector<std::string>& log;
    const char* name;
};

// Every listener is told to drop its shaders before the first is told to build them again, and
// both passes go in order of registration.
TEST_F(GraphicsTest, ResetOutsideASceneRebuildsThroughTheListeners)
{
    InitializeDevice();
    std::vector<std::string> log;
    CRecordingListener a(log, "a"), b(log, "b");
    m_graphics->RegisterDeviceResetListener(a);
    m_graphics->RegisterDeviceResetListener(b);
    m_graphics->_DB16(); // a default-pool surface that must not stand in the reset's way
    D3DPRESENT_PARAMETERS bigger = Windowed();
    bigger.BackBufferWidth = 640;
    bigger.BackBufferHeight = 480;
    m_graphics->Reset(bigger);
    EXPECT_EQ(1, Device().resets);
    EXPECT_EQ((std::vector<std::string>{"kill a", "kill b", "init a", "init b"}), log);
    int width = 0, height = 0;
    m_graphics->BackBufferDimensions(width, height);
    EXPECT_EQ(640, width);
    EXPECT_EQ(480, height);
    // The surface can be fetched again after the reset, so the one given up for it is not lost for
    // good.
    EXPECT_NE(nullptr, m_graphics->_DB16());
    // The listeners are locals and die before the fixture's graphics object, so they must leave
    // its list first.
    m_graphics->UnregisterDeviceResetListener(a);
    m_graphics->UnregisterDeviceResetListener(b);
}

// The refusals come from the list alone, so no device is created here.
TEST_F(GraphicsTest, DuplicateAndUnknownListenersAreRefusedWithTheirTexts)
{
    std::vector<std::string> log;
    CRecordingListener a(log, "a"), b(log, "b");
    m_graphics->RegisterDeviceResetListener(a);
    SCaught twice = Catch([&] { m_graphics->RegisterDeviceResetListener(a); });
    EXPECT_EQ(NGantrova::INVALIDPARAM, twice.id);
    EXPECT_EQ("Listener already registered\n", twice.info);
    SCaught unknown = Catch([&] { m_graphics->UnregisterDeviceResetListener(b); });
    EXPECT_EQ(NGantrova::INVALIDPARAM, unknown.id);
    EXPECT_EQ("Unknown listener\n", unknown.info);
    // The list is as it was: a is still there exactly once.
    EXPECT_FALSE(Catch([&] { m_graphics->UnregisterDeviceResetListener(a); }).thrown);
    // The first removal succeeds and the second fails, which proves that the refused second
    // registration did not add another entry.
    EXPECT_TRUE(Catch([&] { m_graphics->UnregisterDeviceResetListener(a); }).thrown);
}

struct CRecordingCallBack : ICallBack
{
    CRecordingCallBack(std::vector<int>& log, int id) : log(log), id(id) {}
    void Execute() override { log.push_back(id); }
    std::vector<int>& log;
    int id;
};

// Callback 2 is registered before 1, so the log {2, 1} shows the order of registration and not an
// order by id.
TEST_F(GraphicsTest, CallBacksRunAtSceneBeginInOrderAndDuplicatesAreRefused)
{
    InitializeDevice();
    std::vector<int> log;
    CRecordingCallBack one(log, 1), two(log, 2);
    m_graphics->RegisterCallBack(two, CGraphics::CALLBACK_SCENEBEGIN);
    m_graphics->RegisterCallBack(one, CGraphics::CALLBACK_SCENEBEGIN);
    m_graphics->RegisterCallBack(one, CGraphics::CALLBACK_2); // another list: allowed, and never run
    SCaught twice = Catch([&] { m_graphics->RegisterCallBack(one, CGraphics::CALLBACK_SCENEBEGIN); });
    EXPECT_EQ(NGantrova::INVALIDPARAM, twice.id);
    EXPECT_EQ("Funcion is already registered!\n", twice.info);
    // Each list is searched by itself: this callback is registered for the scene's beginning, yet
    // it counts as unknown in the other list.
    SCaught absent = Catch([&] { m_graphics->UnregisterCallBack(two, CGraphics::CALLBACK_1); });
    EXPECT_EQ(NGantrova::INVALIDPARAM, absent.id);
    EXPECT_EQ("Funcion is not registered!\n", absent.info);
    m_graphics->BeginScene();
    m_graphics->EndScene();
    EXPECT_EQ((std::vector<int>{2, 1}), log);
}

// A 2D block needs an open scene, an end needs an open block, and blocks do not nest. Only the
// missing scene has an error id of its own.
TEST_F(GraphicsTest, SceneProtocolErrors)
{
    InitializeDevice();
    EXPECT_EQ(NGantrova::MISSINBG_BEGINSCENE, Catch([&] { m_graphics->_Begin2D(); }).id);
    EXPECT_EQ(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, Catch([&] { m_graphics->_End2D(); }).id);
    m_graphics->BeginScene();
    m_graphics->_Begin2D();
    EXPECT_EQ(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, Catch([&] { m_graphics->_Begin2D(); }).id);
    m_graphics->_End2D();
    m_graphics->EndScene();
    // The refused calls left no flag behind, so closing the block and the scene brings the state
    // back to 0.
    EXPECT_EQ(0u, m_graphics->SceneFlags());
}

// The viewport set and the matrix elements expected from it; the scale is on the diagonal and the
// offset in row 4.
struct SViewportCase
{
    D3DVIEWPORT8 vp;
    float m11, m22, m33, m41, m42, m43;
};

// Halves are whole numbers: 801 / 2 gives 400. In the last row x scales by 50 and moves by 10 + 50
// = 60, y by -25 and 20 + 25 = 45, and depth by 0.75 - 0.25 = 0.5 from 0.25. The y scale is
// negative because screen rows run downwards.
const SViewportCase kViewportCases[] = {
    {{0, 0, 640, 480, 0.0f, 1.0f}, 320, -240, 1, 320, 240, 0},
    {{0, 0, 801, 601, 0.0f, 1.0f}, 400, -300, 1, 400, 300, 0},
    {{10, 20, 100, 50, 0.25f, 0.75f}, 50, -25, 0.5f, 60, 45, 0.25f},
};

TEST_F(GraphicsTest, ViewportMatrixScalesByWholeHalves)
{
    // The back buffer has to hold the largest viewport of the table, 801 × 601, which the
    // fixture's 320 × 240 would not.
    D3DPRESENT_PARAMETERS big = Windowed();
    big.BackBufferWidth = 1024;
    big.BackBufferHeight = 768;
    m_graphics->Initialize(D3DDEVTYPE_HAL, m_window, big, D3DCREATE_HARDWARE_VERTEXPROCESSING, 0, 0);
    for (const SViewportCase& c : kViewportCases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "viewport " << c.vp.X << "," << c.vp.Y << " " << c.vp.Width << "x" << c.vp.Height);
        m_graphics->Viewport(c.vp);
        CMatrix4x4 m;
        m._12 = 7.0f; // overwritten with the identity
        m_graphics->GetViewportMatrix(m);
        EXPECT_FLOAT_EQ(c.m11, m._11);
        EXPECT_FLOAT_EQ(c.m22, m._22);
        EXPECT_FLOAT_EQ(c.m33, m._33);
        EXPECT_FLOAT_EQ(c.m41, m._41);
        EXPECT_FLOAT_EQ(c.m42, m._42);
        EXPECT_FLOAT_EQ(c.m43, m._43);
        EXPECT_FLOAT_EQ(0.0f, m._12);
        EXPECT_FLOAT_EQ(1.0f, m._44);
    }
}
} // namespace

namespace
{
// The exception is thrown as a pointer to a heap object, so a handler has to catch by pointer;
// catching by reference would miss it.
struct CThrowingCallBack : ICallBack
{
    void Execute() override { throw new CGenericException(NGantrova::INVALIDSOURCE, "test", 1); }
};

// BeginScene passes the callback's error id on but puts its own text in the information. The scene
// has already begun by then, so the caller still owes an EndScene even though BeginScene threw.
TEST_F(GraphicsTest, AFailingCallBackIsNamedAndTheSceneStaysOpen)
{
    InitializeDevice();
    std::vector<int> log;
    CThrowingCallBack bad;
    CRecordingCallBack after(log, 1);
    m_graphics->RegisterCallBack(bad, CGraphics::CALLBACK_SCENEBEGIN);
    m_graphics->RegisterCallBack(after, CGraphics::CALLBACK_SCENEBEGIN);
    SCaught caught = Catch([&] { m_graphics->BeginScene(); });
    EXPECT_EQ(NGantrova::INVALIDSOURCE, caught.id);
    EXPECT_EQ("Registered Callback function may be invalid\n", caught.info);
    EXPECT_TRUE(log.empty()); // the rest of that frame's callbacks are skipped
    // Bit 0 of the flags marks the open scene.
    EXPECT_EQ(1u, m_graphics->SceneFlags() & 1);
    m_graphics->EndScene();
}

// The engine's own path, which the graphics object looks for the shader linker beside, set for one test.
class CEnginePathForTest
{
public:
    // The old path is copied in the initializer list, before the body overwrites it. The
    // destructor puts it back even when a failed ASSERT leaves the test early, so later tests find
    // the shared state unchanged.
    explicit CEnginePathForTest(const std::string& path) : m_saved(EngineState().modulePath)
    {
        EngineState().modulePath = path;
    }
    ~CEnginePathForTest() { EngineState().modulePath = m_saved; }

private:
    std::string m_saved;
};

struct SLinkerFolderCase
{
    const char* name;
    const char* linkerFile; // what the engine folder holds as "nvlinker.dll", null for nothing
    // The count handed to CreateShaderCache. 0 is the value the linker turns down.
    unsigned count;
    const char* info;
};

// One row for each step that can fail: opening the module, finding its export, and the call
// itself. The error id is the same for all three, so only the text tells them apart.
const SLinkerFolderCase kLinkerFolderCases[] = {
    {"no linker", nullptr, 16, "Unable to open nvlinker.dll\n\n"},
    {"a module without the export", NOT_A_LINKER_FILE, 16, "CreateLinker entrypoint in nvlinker.dll is missing\n\n"},
    {"a linker that refuses the count", NVLINKER_FILE, 0, "Error calling CreateLinker in nvlinker.dll\n\n"},
};

class GraphicsLinkerFolderTest : public RenderTest, public ::testing::WithParamInterface<SLinkerFolderCase>
{
};

TEST_P(GraphicsLinkerFolderTest, ALinkerThatCannotBeMadeIsReported)
{
    const SLinkerFolderCase& c = GetParam();
    CEngineFolder folder;
    if (c.linkerFile)
        folder.Add(c.linkerFile, "nvlinker.dll");
    // A full module path is set, not just a folder, because the linker is looked for beside the
    // engine's own module.
    CEnginePathForTest engine((folder.Path() / NWin32::LinuxModuleName("Gantrova.dll")).string());
    SCaught caught = Catch([&] { m_graphics->CreateShaderCache(c.count); });
    EXPECT_TRUE(caught.thrown);
    EXPECT_EQ(NGantrova::INVALID_FILE, caught.id);
    EXPECT_EQ(c.info, caught.info);
    // No cache was made, so there is nothing to free; passing null must still be accepted without
    // an exception.
    m_graphics->FreeShaderCache(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Folders, GraphicsLinkerFolderTest, ::testing::ValuesIn(kLinkerFolderCases),
                         [](const auto& info)
                         {
                             // Test names may hold only letters, digits and underscores, so "no
                             // linker" becomes "no_linker". The case names must stay distinct
                             // after this.
                             std::string name = info.param.name;
                             // The cast in the loop is needed because isalnum is undefined for
                             // negative values, which a plain char can hold.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST_F(GraphicsTest, TheShaderLinkerBesideTheEngineLinksShaders)
{
    InitializeDevice();
    CEnginePathForTest engine(ModulePath());
    INVLink* linker = m_graphics->InitNVLinker(16);
    ASSERT_NE(nullptr, linker);
    // Two fragments in one block: one writes the position, the other the colour. The stream
    // supplies only three floats for v0, so its w is filled in as 1 and v0.wwww is white.
    const std::string block = "fragment position\nmov oPos, v0\nend\nfragment white\nmov oD0, v0.wwww\nend\n";
    EXPECT_EQ(S_OK, linker->AddFragments(block.data(), static_cast<DWORD>(block.size())));
    // Two ids are filled in and the third entry stays 0 behind them; LinkShader is given no count
    // of ids.
    DWORD ids[3] = {};
    EXPECT_EQ(S_OK, linker->GetFragmentID("position", &ids[0]));
    EXPECT_EQ(S_OK, linker->GetFragmentID("white", &ids[1]));
    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
    DWORD shader = 0;
    EXPECT_EQ(S_OK, linker->LinkShader(RenderDevice(), declaration, ids, &shader, INVLink::kSoftwareProcessing, 0));
    EXPECT_NE(0u, shader);
    // Setting the shader shows that the handle is one the device knows, which being nonzero alone
    // would not prove.
    EXPECT_EQ(D3D_OK, RenderDevice()->SetVertexShader(shader));
    EXPECT_EQ(S_OK, linker->ReleaseShader(RenderDevice(), shader));
    EXPECT_EQ(S_OK, linker->TearDown());
    // A second linker comes from the module loaded already.
    INVLink* second = m_graphics->CreateShaderCache(16);
    // Means something only while the first linker is still allocated, since a freed one could have
    // its address used again. That is why both are freed at the end.
    EXPECT_NE(linker, second);
    m_graphics->FreeShaderCache(second);
    m_graphics->FreeShaderCache(linker);
}

// The position passed to SetPosition is ignored: the device must be moved to where the system
// cursor is, so 999, 999 never reaches it.
TEST_F(GraphicsTest, TheHardwareCursorFollowsTheSystemCursor)
{
    InitializeDevice();
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    // The event must name the fixture's own window, so the handle is turned back into its SDL
    // window.
    motion.motion.windowID = SDL_GetWindowID(NWin32::SdlWindowFromHwnd(m_window));
    motion.motion.x = 40;
    motion.motion.y = 30;
    ASSERT_EQ(1, SDL_PushEvent(&motion));
    MSG msg;
    // Drains the message queue so that the pushed motion has been taken in before the cursor's
    // position is read.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
    // The expected point is asked for and not written as 40, 30, because the motion is given in
    // window coordinates and GetCursorPos answers in screen coordinates.
    POINT at{};
    ASSERT_TRUE(GetCursorPos(&at));
    m_graphics->CursorInterface()->SetPosition(999, 999);
    ASSERT_EQ(1u, Device().cursorMoves.size());
    EXPECT_EQ((CCountingDevice::SCursorMove{at.x, at.y, D3DCURSOR_IMMEDIATE_UPDATE}), Device().cursorMoves[0]);
}
} // namespace
