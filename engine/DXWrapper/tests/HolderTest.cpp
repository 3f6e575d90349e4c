/*
 * Checks the DirectX holders' reference counting, their creating constructors and the exceptions
 * these throw. The counting tests use a fake COM object that reports its own death, while the
 * Direct3D tests run on a real device which their fixture puts into the process-wide holders and
 * removes afterwards. The creating constructors take the device from those globals, so a test
 * outside the fixture expects to find them empty. Failures are checked through one helper that
 * catches the exception, compares its result and returns its texts.
 */
#include "D3D8Log.h"
#include "D3D8Testing.h"
#include "DXAPDirect3DX.h"
#include "DXAutoData.h"
#include "DirectX.h"
#include "HRException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// A COM object that counts its references and reports its death.
class CCounted final : public IDirectSoundNotify8
{
public:
    // The flag belongs to the test and must outlive the object, since the last Release writes to
    // it.
    explicit CCounted(bool* dead) : m_dead(dead) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        // The count is copied to a local because the member no longer exists once the object has
        // deleted itself.
        const ULONG left = --m_references;
        if (left == 0)
        {
            *m_dead = true;
            delete this;
        }
        return left;
    }
    HRESULT SetNotificationPositions(DWORD, const DSBPOSITIONNOTIFY*) override { return DS_OK; }
    // Starts at 1, as a COM object does when it is created: that reference is the creator's, and a
    // holder built from the raw pointer takes it over.
    ULONG m_references = 1;

private:
    bool* m_dead;
};

// Reads the count through the interface alone: with one reference, AddRef makes 2 and Release
// returns 1. The object must be alive, and its count is unchanged afterwards.
ULONG References(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// Runs the call, expects a CHRException with the result, and hands back its texts.
template <class F> std::string ExpectHResult(HRESULT expected, F&& call)
{
    try
    {
        call();
    }
    catch (CHRException* exception)
    {
        // The exception is thrown by pointer, so the handler has to dispose of it. The texts are
        // copied first, because Delete ends the object's life.
        EXPECT_EQ(exception->HResult(), expected);
        // The thrower comes first, so callers can test the start of the result for the file and
        // line, and search the rest for the message.
        std::string texts = exception->Thrower() + "|" + exception->InfoText();
        exception->Delete();
        return texts;
    }
    // Reached only when the call returned normally. This marks the test as failed but lets it go
    // on with an empty text.
    ADD_FAILURE() << "no exception";
    return {};
}
} // namespace

TEST(HolderTest, CopyAddsAReferenceAndDestructionReleasesIt)
{
    bool dead = false;
    auto* object = new CCounted(&dead);
    {
        CDXAutoPtrDirectSoundNotify8 holder(object);
        EXPECT_EQ(References(object), 1u) << "adopting adds no reference";
        {
            CDXAutoPtrDirectSoundNotify8 copy(holder);
            EXPECT_EQ(References(object), 2u);
            EXPECT_EQ(copy.Get(), object);
        }
        EXPECT_EQ(References(object), 1u) << "the copy's death releases its reference only";
        EXPECT_FALSE(dead);
        // The count is 1 here, so an assignment that released its own object before looking at the
        // other would destroy the very object it is about to take.
        holder = holder;
        EXPECT_EQ(References(object), 1u) << "self-assignment changes nothing";
        EXPECT_EQ(holder.Get(), object);
    }
    // Only the flag may be looked at now; the object pointer dangles.
    EXPECT_TRUE(dead);
}

TEST(HolderTest, AssignmentReleasesItsOwnAndTakesTheOther)
{
    bool firstDead = false;
    bool secondDead = false;
    CDXAutoPtrDirectSoundNotify8 first(new CCounted(&firstDead));
    CDXAutoPtrDirectSoundNotify8 second(new CCounted(&secondDead));
    // The first object had a single reference, so it dies at once; the second is now shared by
    // both holders.
    first = second;
    EXPECT_TRUE(firstDead);
    EXPECT_FALSE(secondDead);
    EXPECT_EQ(References(second.Get()), 2u);
    // Leaves the object to the first holder alone, so that the next assignment drops the last
    // reference.
    second.Release();
    EXPECT_FALSE(secondDead);
    // Assigning an empty holder works as a release.
    first = CDXAutoPtrDirectSoundNotify8();
    EXPECT_TRUE(secondDead);
    EXPECT_TRUE(first.IsEmpty());
}

TEST(HolderTest, ForceReleaseDropsEveryReference)
{
    bool dead = false;
    auto* object = new CCounted(&dead);
    object->AddRef();
    // Three references now exist and the holder accounts for one. A normal release would leave the
    // object alive with 2; ForceRelease must go on until the count is zero.
    object->AddRef();
    CDXAutoPtrDirectSoundNotify8 holder(object);
    holder.ForceRelease();
    EXPECT_TRUE(dead);
    EXPECT_TRUE(holder.IsEmpty());
    holder.ForceRelease();
    EXPECT_TRUE(holder.IsEmpty()) << "an empty holder stays empty";
}

TEST(HolderTest, DataDescriptorsCarryTheirSize)
{
    CDXAutoData<DSBUFFERDESC> buffer;
    EXPECT_EQ(buffer.dwSize, sizeof(DSBUFFERDESC));
    EXPECT_EQ(buffer.dwFlags, 0u);
    CDXAutoData<DS3DBUFFER> buffer3D;
    EXPECT_EQ(buffer3D.dwSize, sizeof(DS3DBUFFER));
}

class CDirect3DHolderTest : public ::testing::Test
{
protected:
    // A fatal assertion in here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        // The final 0 keeps a driver already set in the environment; otherwise the tests render
        // without a display.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        m_window = ND3D8Test::CreateWindow(32, 32);
        ASSERT_NE(m_window, nullptr);
        // Direct3D has to be in its global holder before the device is made, as the device
        // constructor is given no Direct3D object.
        NDirectX::dxapD3D8 = CDXAutoPtrDirect3D8(120);
        ASSERT_FALSE(NDirectX::dxapD3D8.IsEmpty());
        D3DPRESENT_PARAMETERS pp = {};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        NDirectX::dxapD3DD8 = CDXAutoPtrDirect3DDevice8(D3DDEVTYPE_HAL, ND3D8Test::HandleOf(m_window), &pp,
                                                        D3DCREATE_HARDWARE_VERTEXPROCESSING, 0);
        ASSERT_FALSE(NDirectX::dxapD3DD8.IsEmpty());
    }
    void TearDown() override
    {
        // As the engine's exit does: the device first, then Direct3D.
        NDirectX::dxapD3DD8.ForceRelease();
        NDirectX::dxapD3D8.ForceRelease();
        ND3D8Test::DestroyWindow(m_window);
    }
    SDL_Window* m_window = nullptr;
};

TEST_F(CDirect3DHolderTest, CreatingConstructorsUseTheGlobalDevice)
{
    // Zero levels asks for the full chain: 16, 8, 4, 2 and 1 make the 5 levels expected below.
    CDXAutoPtrDirect3DTexture8 texture(16, 16, D3DFMT_A8R8G8B8, 0, D3DPOOL_MANAGED, 0);
    ASSERT_FALSE(texture.IsEmpty());
    EXPECT_EQ(texture->GetLevelCount(), 5u);
    CDXAutoPtrDirect3DSurface8 level(texture, 1);
    D3DSURFACE_DESC desc;
    level->GetDesc(&desc);
    // Level 1 is half the width of level 0, 16 / 2 = 8.
    EXPECT_EQ(desc.Width, 8u);
    CDXAutoPtrDirect3DCubeTexture8 cube(8, D3DFMT_X8R8G8B8, 0, D3DPOOL_MANAGED, 1);
    CDXAutoPtrDirect3DSurface8 face(cube, D3DCUBEMAP_FACE_POSITIVE_Z, 0);
    EXPECT_FALSE(face.IsEmpty());
    CDXAutoPtrDirect3DSurface8 image(4, 4, D3DFMT_A8R8G8B8);
    // The fourth argument selects a depth surface instead of an image surface; the format read
    // back shows that the depth format was accepted.
    CDXAutoPtrDirect3DSurface8 depth(16, 16, D3DFMT_D16, true);
    depth->GetDesc(&desc);
    EXPECT_EQ(desc.Format, D3DFMT_D16);
    CDXAutoPtrDirect3DVertexBuffer8 vertices(64, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_MANAGED);
    // The size is in bytes: 12 bytes hold six 16-bit indices.
    CDXAutoPtrDirect3DIndexBuffer8 indices(12, 0, D3DPOOL_MANAGED, D3DFMT_INDEX16);
    D3DINDEXBUFFER_DESC indexDesc;
    indices->GetDesc(&indexDesc);
    EXPECT_EQ(indexDesc.Format, D3DFMT_INDEX16);
    CDXAutoPtrD3DXBuffer buffer(10);
    EXPECT_EQ(buffer->GetBufferSize(), 10u);
}

TEST_F(CDirect3DHolderTest, FailedCreationThrowsWithTheHoldersFileAndLine)
{
    // The refusals below are intended, so the log is silenced meanwhile. The previous sink must be
    // put back, because it is shared by the tests that follow.
    ND3D8Log::Sink previous = ND3D8Log::SetSink([](const std::string&) {});
    const std::string texts = ExpectHResult(
        D3DERR_INVALIDCALL, [] { CDXAutoPtrDirect3DTexture8 refused(16, 16, D3DFMT_R3G3B2, 0, D3DPOOL_MANAGED, 1); });
    // A reverse search limited to position 0 succeeds only if the text starts with this prefix.
    EXPECT_EQ(texts.rfind("DXWrapper\\DXAPDirect3D L", 0), 0u) << texts;
    ExpectHResult(D3DERR_NOTAVAILABLE,
                  [] { CDXAutoPtrDirect3DVolumeTexture8 v(4, 4, 4, D3DFMT_A8R8G8B8, 0, D3DPOOL_MANAGED, 1); });
    ND3D8Log::SetSink(previous);
}

// A holder whose CreateFromFile fails has given up its old texture and is empty when the exception arrives.
TEST_F(CDirect3DHolderTest, FailedCreateFromFileLeavesTheHolderEmpty)
{
    CDXAutoPtrDirect3DTexture8 texture(8, 8, D3DFMT_A8R8G8B8, 0, D3DPOOL_MANAGED, 1);
    IDirect3DTexture8* old = texture.Get();
    // An extra reference keeps the old texture alive after the holder lets go, so its count can
    // still be read. The Release at the end must then return 0; a leaked holder reference would
    // give 1.
    old->AddRef();
    ExpectHResult(E_NOTIMPL, [&] { texture.CreateFromFile("textures\\sea.dds"); });
    EXPECT_TRUE(texture.IsEmpty());
    EXPECT_EQ(old->Release(), 0u) << "the holder's reference was released";
}

TEST_F(CDirect3DHolderTest, MipFilterFillsTheLowerLevels)
{
    CDXAutoPtrDirect3DTexture8 texture(2, 2, D3DFMT_A8R8G8B8, 0, D3DPOOL_MANAGED, 2);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    auto* row0 = static_cast<DWORD*>(locked.pBits);
    // Rows are Pitch bytes apart, which may be more than the 8 bytes of two texels, so the second
    // row is found by bytes and not by texel index.
    auto* row1 = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + locked.Pitch);
    // Black, blue, green and red: every colour channel is 255 in exactly one of the four texels,
    // so all three must average to the same value.
    row0[0] = 0xFF000000;
    row0[1] = 0xFF0000FF;
    row1[0] = 0xFF00FF00;
    row1[1] = 0xFFFF0000;
    texture->UnlockRect(0);
    // Level 0 is the source, and the box filter averages its 2x2 texels into the single texel of
    // level 1.
    texture.Filter(D3DX_FILTER_BOX, 0, nullptr);
    texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY);
    // Each channel: (0 + 255 + 0 + 0 + 2) / 4 = 64 for blue, green and red; alpha stays 255.
    EXPECT_EQ(*static_cast<DWORD*>(locked.pBits), 0xFF404040u);
    texture->UnlockRect(1);
}

TEST(HolderTest, WithoutADeviceCreationFailsClearly)
{
    // Holds because the fixture empties the global holders after each of its tests, whatever order
    // the tests run in.
    ASSERT_TRUE(NDirectX::dxapD3DD8.IsEmpty());
    const std::string texts = ExpectHResult(
        E_POINTER, [] { CDXAutoPtrDirect3DTexture8 texture(8, 8, D3DFMT_A8R8G8B8, 0, D3DPOOL_MANAGED, 1); });
    EXPECT_NE(texts.find("No Direct3D device"), std::string::npos);
}

TEST(HolderTest, TheDirectInputHolderHoldsAndReleasesTheObject)
{
    {
        CDXAutoPtrDirectInput8 input(nullptr, IID_IDirectInput8A, 0x0800);
        ASSERT_FALSE(input.IsEmpty());
        EXPECT_EQ(1, NDInput::LiveObjects());
        CDXAutoPtrDirectInput8 copy = input;
        EXPECT_EQ(copy.Get(), input.Get());
        // AddRef itself adds the third reference, and the Release below takes it away again, so
        // that the two holders can bring the count to zero.
        EXPECT_EQ(3u, input->AddRef()) << "the holder and its copy hold one reference each";
        input->Release();
    }
    // Checked after the scope, when both holders are gone. An object left alive by any earlier
    // test would show up here too.
    EXPECT_EQ(0, NDInput::LiveObjects());
}

TEST(HolderTest, InterfacesThisSystemNeverCallsRefuse)
{
    const GUID none = {};
    ExpectHResult(E_NOTIMPL, [] { CDXAutoPtrDID8Keyboard keyboard(16); });
    ExpectHResult(E_NOTIMPL, [] { CDXAutoPtrDID8Mouse mouse(16); });
    // The shared object can be created, but only with the DirectInput 8 interface id.
    ExpectHResult(E_NOINTERFACE, [&] { CDXAutoPtrDirectInput8 input(nullptr, none, 0x800); });
    ExpectHResult(E_NOTIMPL, [&] { CDXAutoPtrDirectSoundCapture8 capture(&none); });
    ExpectHResult(E_NOTIMPL, [] { CDXAutoPtrD3DXMatrixStack stack(0u); });
    ExpectHResult(E_NOTIMPL, [] { CDXAutoPtrD3DXSprite sprite(true); });
    // No effect can be had yet, so no technique has the name id.
    ExpectHResult(D3DERR_NOTFOUND,
                  []
                  {
                      CDXAutoPtrD3DXEffect effect;
                      CDXAutoPtrD3DXTechnique technique(effect, 0x31303030);
                  });
}

namespace
{
// A name id packs four characters with the first in the lowest byte: 0x54 is 'T' and each 0x30 is
// '0'. In the next one the top byte 0x5F is the fourth character, '_'.
constexpr DWORD kSolid = 0x30303054;   // "T000"
constexpr DWORD kBlended = 0x5F303054; // "T00_"

// The order and pass counts matter to the test below: T000 is technique 0 with one pass, T00_ is
// technique 1 with two.
const char kEffect[] = "vendral-effect 1\n"
                       "parameter TFAC vector 1 1 1 1\n"
                       "technique T000\n"
                       "pass P0\n"
                       "render TEXTUREFACTOR TFAC\n"
                       "technique T00_\n"
                       "pass P0\n"
                       "pass P1\n";
} // namespace

TEST_F(CDirect3DHolderTest, EffectHoldersFindTechniquesByNameId)
{
    // The length leaves out the terminating zero, which is not part of the effect text.
    CDXAutoPtrD3DXEffect effect(kEffect, sizeof(kEffect) - 1, 0);
    ASSERT_FALSE(effect.IsEmpty());
    EXPECT_EQ(effect.GetNameID(kSolid), 0u);
    EXPECT_EQ(effect.GetNameID(kBlended), 1u);
    // The count is one past the last valid index, so a caller must compare with it before using
    // the result; the technique holder throws instead.
    EXPECT_EQ(effect.GetNameID(0x31313131), 2u) << "an unknown id gives the technique count";
    CDXAutoPtrD3DXTechnique technique(effect, kBlended);
    ASSERT_FALSE(technique.IsEmpty());
    UINT passes = 0;
    // Begin reports the number of passes, 2 for T00_, which proves that the second technique was
    // selected and not the first. End closes what Begin opened.
    ASSERT_EQ(technique->Begin(&passes), D3D_OK);
    EXPECT_EQ(passes, 2u);
    technique->End();
    ND3D8Log::Sink previous = ND3D8Log::SetSink([](const std::string&) {});
    ExpectHResult(D3DERR_NOTFOUND, [&] { CDXAutoPtrD3DXTechnique unknown(effect, 0x31313131); });
    // The same header with 9 in place of 1 is refused as invalid data; 17 is the length of that
    // line with its newline.
    const std::string texts =
        ExpectHResult(D3DXERR_INVALIDDATA, [] { CDXAutoPtrD3DXEffect broken("vendral-effect 9\n", 17, 0); });
    EXPECT_EQ(texts.rfind("DXWrapper\\DXAPDirect3DX L", 0), 0u) << texts;
    ND3D8Log::SetSink(previous);
}

TEST_F(CDirect3DHolderTest, MeshHoldersMakeEmptyMeshesAndBoxesAndRefuseTheRest)
{
    // The braces fix the argument types, so that the constructor taking face and vertex counts is
    // chosen among the overloads.
    CDXAutoPtrD3DXMesh empty(DWORD{20}, DWORD{30}, DWORD{D3DFVF_XYZ | D3DFVF_DIFFUSE}, D3DXMESH_SYSTEMMEM);
    ASSERT_FALSE(empty.IsEmpty());
    EXPECT_EQ(empty->GetNumFaces(), 20u);
    EXPECT_EQ(empty->GetNumVertices(), 30u);
    EXPECT_EQ(empty->GetFVF(), D3DFVF_XYZ | D3DFVF_DIFFUSE);
    CDXAutoPtrD3DXMesh box(1.0f, 1.0f, 1.0f);
    ASSERT_FALSE(box.IsEmpty());
    // Six sides of two triangles each.
    EXPECT_EQ(box->GetNumFaces(), 12u);
    CDXAutoPtrD3DXBuffer adjacency(DWORD{4});
    CDXAutoPtrD3DXBuffer materials(DWORD{4});
    DWORD count = 0;
    const std::string texts =
        ExpectHResult(E_NOTIMPL, [&] { CDXAutoPtrD3DXMesh file("ships\\hull.x", adjacency, materials, &count, 0); });
    EXPECT_NE(texts.find("are not offered"), std::string::npos) << texts;
    // The shapes differ only in their argument types and number, so the f and u suffixes decide
    // which constructor is tested.
    ExpectHResult(E_NOTIMPL, [] { CDXAutoPtrD3DXMesh sphere(1.0f, 8u, 8u); });
    ExpectHResult(E_NOTIMPL, [] { CDXAutoPtrD3DXMesh polygon(1.0f, 6u); });
    ExpectHResult(E_NOTIMPL, [] { CDXAutoPtrD3DXMesh torus(0.5f, 1.0f, 8u, 8u); });
    ExpectHResult(E_NOTIMPL, [] { CDXAutoPtrD3DXMesh teapot(true); });
    // A missing stream is an invalid call, unlike the operations below, which are not implemented
    // whatever they are given.
    ExpectHResult(D3DERR_INVALIDCALL,
                  [&] { CDXAutoPtrD3DXPMesh stream(nullptr, materials, &count, D3DXMESH_SYSTEMMEM); });
    ExpectHResult(E_NOTIMPL, [&] { CDXAutoPtrD3DXPMesh generated(box, nullptr, nullptr, nullptr, 1, 0); });
    ExpectHResult(E_NOTIMPL, [&] { CDXAutoPtrD3DXSPMesh simplification(box, nullptr, nullptr, nullptr); });
    ExpectHResult(E_NOTIMPL, [] { CDXAutoPtrD3DXSkinMesh skin(1, 3, 1, D3DFVF_XYZ, 0); });
    ExpectHResult(E_NOTIMPL, [&] { CDXAutoPtrD3DXSkinMesh fromMesh(box, 1); });
}
