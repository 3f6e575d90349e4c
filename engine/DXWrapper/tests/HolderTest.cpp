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
    explicit CCounted(bool* dead) : m_dead(dead) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
        {
            *m_dead = true;
            delete this;
        }
        return left;
    }
    HRESULT SetNotificationPositions(DWORD, const DSBPOSITIONNOTIFY*) override { return DS_OK; }
    ULONG m_references = 1;

private:
    bool* m_dead;
};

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
        EXPECT_EQ(exception->HResult(), expected);
        std::string texts = exception->Thrower() + "|" + exception->InfoText();
        exception->Delete();
        return texts;
    }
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
        holder = holder;
        EXPECT_EQ(References(object), 1u) << "self-assignment changes nothing";
        EXPECT_EQ(holder.Get(), object);
    }
    EXPECT_TRUE(dead);
}

TEST(HolderTest, AssignmentReleasesItsOwnAndTakesTheOther)
{
    bool firstDead = false;
    bool secondDead = false;
    CDXAutoPtrDirectSoundNotify8 first(new CCounted(&firstDead));
    CDXAutoPtrDirectSoundNotify8 second(new CCounted(&secondDead));
    first = second;
    EXPECT_TRUE(firstDead);
    EXPECT_FALSE(secondDead);
    EXPECT_EQ(References(second.Get()), 2u);
    second.Release();
    EXPECT_FALSE(secondDead);
    first = CDXAutoPtrDirectSoundNotify8();
    EXPECT_TRUE(secondDead);
    EXPECT_TRUE(first.IsEmpty());
}

TEST(HolderTest, ForceReleaseDropsEveryReference)
{
    bool dead = false;
    auto* object = new CCounted(&dead);
    object->AddRef();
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
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        m_window = ND3D8Test::CreateWindow(32, 32);
        ASSERT_NE(m_window, nullptr);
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
    CDXAutoPtrDirect3DTexture8 texture(16, 16, D3DFMT_A8R8G8B8, 0, D3DPOOL_MANAGED, 0);
    ASSERT_FALSE(texture.IsEmpty());
    EXPECT_EQ(texture->GetLevelCount(), 5u);
    CDXAutoPtrDirect3DSurface8 level(texture, 1);
    D3DSURFACE_DESC desc;
    level->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 8u);
    CDXAutoPtrDirect3DCubeTexture8 cube(8, D3DFMT_X8R8G8B8, 0, D3DPOOL_MANAGED, 1);
    CDXAutoPtrDirect3DSurface8 face(cube, D3DCUBEMAP_FACE_POSITIVE_Z, 0);
    EXPECT_FALSE(face.IsEmpty());
    CDXAutoPtrDirect3DSurface8 image(4, 4, D3DFMT_A8R8G8B8);
    CDXAutoPtrDirect3DSurface8 depth(16, 16, D3DFMT_D16, true);
    depth->GetDesc(&desc);
    EXPECT_EQ(desc.Format, D3DFMT_D16);
    CDXAutoPtrDirect3DVertexBuffer8 vertices(64, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_MANAGED);
    CDXAutoPtrDirect3DIndexBuffer8 indices(12, 0, D3DPOOL_MANAGED, D3DFMT_INDEX16);
    D3DINDEXBUFFER_DESC indexDesc;
    indices->GetDesc(&indexDesc);
    EXPECT_EQ(indexDesc.Format, D3DFMT_INDEX16);
    CDXAutoPtrD3DXBuffer buffer(10);
    EXPECT_EQ(buffer->GetBufferSize(), 10u);
}

TEST_F(CDirect3DHolderTest, FailedCreationThrowsWithTheHoldersFileAndLine)
{
    ND3D8Log::Sink previous = ND3D8Log::SetSink([](const std::string&) {});
    const std::string texts = ExpectHResult(
        D3DERR_INVALIDCALL, [] { CDXAutoPtrDirect3DTexture8 refused(16, 16, D3DFMT_R3G3B2, 0, D3DPOOL_MANAGED, 1); });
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
    auto* row1 = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + locked.Pitch);
    row0[0] = 0xFF000000;
    row0[1] = 0xFF0000FF;
    row1[0] = 0xFF00FF00;
    row1[1] = 0xFFFF0000;
    texture->UnlockRect(0);
    texture.Filter(D3DX_FILTER_BOX, 0, nullptr);
    texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY);
    // Each channel: (0 + 255 + 0 + 0 + 2) / 4 = 64 for blue, green and red; alpha stays 255.
    EXPECT_EQ(*static_cast<DWORD*>(locked.pBits), 0xFF404040u);
    texture->UnlockRect(1);
}

TEST(HolderTest, WithoutADeviceCreationFailsClearly)
{
    ASSERT_TRUE(NDirectX::dxapD3DD8.IsEmpty());
    const std::string texts = ExpectHResult(
        E_POINTER, [] { CDXAutoPtrDirect3DTexture8 texture(8, 8, D3DFMT_A8R8G8B8, 0, D3DPOOL_MANAGED, 1); });
    EXPECT_NE(texts.find("No Direct3D device"), std::string::npos);
}

TEST(HolderTest, InterfacesThisSystemNeverCallsRefuse)
{
    const GUID none = {};
    ExpectHResult(E_NOTIMPL, [] { CDXAutoPtrDID8Keyboard keyboard(16); });
    ExpectHResult(E_NOTIMPL, [] { CDXAutoPtrDID8Mouse mouse(16); });
    ExpectHResult(E_NOTIMPL, [&] { CDXAutoPtrDirectInput8 input(nullptr, none, 0x800); });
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
