/*
 * Tests effects written as text: creating one from a body, setting its parameters, validating its
 * techniques and running its passes on the device. A technique is used in the order Begin, Pass,
 * End; a pass writes its states to the device, and End puts back what was there before Begin.
 * SDeviceState, Read and Same take and compare snapshots of the device to prove this. The
 * remaining tests feed in wrong names, calls out of order and malformed or cut bodies, and expect
 * an error with no object made.
 */
#include "DeviceFixture.h"
#include "d3dx8.h"

#include <cstring>
#include <memory>
#include <string>

namespace
{
// Packs up to four characters with the first in the lowest byte; a shorter name leaves the upper
// bytes zero. "SOL0" is 53, 4F, 4C, 30 in hex, which gives 0x304C4F53.
constexpr DWORD Code(const char* name)
{
    DWORD code = 0;
    for (int i = 0; i < 4 && name[i]; ++i)
        code |= static_cast<DWORD>(static_cast<unsigned char>(name[i])) << (8 * i);
    return code;
}

// Two techniques: the first sets stage 9, beyond the device's eight; the second modulates its texture by a
// texture factor from a vector parameter, and sets a transform and constants from parameters.
const char kBody[] = R"(vendral-effect 1
# parameters
parameter TFAC vector 1 0.5 0.25 1
parameter BASE texture
parameter WRLD matrix
parameter ROWS matrix 1 2 3 4  5 6 7 8  9 10 11 12  13 14 15 16
parameter FOGS float 0.25

technique BIG_
pass P0
stage 9 COLOROP 4

technique SOL0
pass FIRS
render TEXTUREFACTOR TFAC
render LIGHTING 0
render FOGSTART FOGS
texture 0 BASE
stage 0 COLOROP 4          # modulate
stage 0 COLORARG1 2        # texture
stage 0 COLORARG2 0x3      # texture factor
transform WORLD WRLD
constant 4 ROWS
pass SECO
constant 10 0.5 0.25 0 1
stage 1 BUMPENVMAT00 0.5
)";

// Adds effect creation to the device fixture; the effects made here must be released before the
// fixture checks the device's count.
class CEffectTest : public CDeviceTest
{
protected:
    ID3DXEffect* Make(const char* body)
    {
        ID3DXEffect* effect = nullptr;
        // The length leaves out the terminator, so the parser must stop by count. A failure leaves
        // the result null, which each test asserts on before going on.
        EXPECT_EQ(D3DXCreateEffect(m_device, body, static_cast<UINT>(std::strlen(body)), 0, &effect), D3D_OK);
        return effect;
    }
};

// Holds each device value that the two passes of SOL0 write, apart from nothing else on the
// device. The seven constants are registers 4 to 10: the matrix fills indices 0 to 3 and the
// literal for register 10 is index 6. A state added to those passes needs a field here, in Read
// and in Same.
struct SDeviceState
{
    DWORD factor, lighting, fogStart, colourOp, arg2, bump;
    D3DMATRIX world;
    float constants[7][4];
    IDirect3DBaseTexture8* texture;
};

SDeviceState Read(IDirect3DDevice8* device)
{
    SDeviceState s = {};
    device->GetRenderState(D3DRS_TEXTUREFACTOR, &s.factor);
    device->GetRenderState(D3DRS_LIGHTING, &s.lighting);
    device->GetRenderState(D3DRS_FOGSTART, &s.fogStart);
    device->GetTextureStageState(0, D3DTSS_COLOROP, &s.colourOp);
    device->GetTextureStageState(0, D3DTSS_COLORARG2, &s.arg2);
    device->GetTextureStageState(1, D3DTSS_BUMPENVMAT00, &s.bump);
    device->GetTransform(D3DTS_WORLD, &s.world);
    device->GetVertexShaderConstant(4, s.constants, 7);
    device->GetTexture(0, &s.texture);
    // GetTexture adds a reference. It is dropped at once so that snapshots do not disturb the
    // counts checked later; the pointer then serves only for comparison.
    if (s.texture)
        s.texture->Release();
    return s;
}

// Floats are compared by their bits, so a value must come back exactly, not just nearly.
bool Same(const SDeviceState& a, const SDeviceState& b)
{
    return a.factor == b.factor && a.lighting == b.lighting && a.fogStart == b.fogStart && a.colourOp == b.colourOp &&
           a.arg2 == b.arg2 && a.bump == b.bump && std::memcmp(&a.world, &b.world, sizeof(a.world)) == 0 &&
           std::memcmp(a.constants, b.constants, sizeof(a.constants)) == 0 && a.texture == b.texture;
}
} // namespace

TEST_F(CEffectTest, TechniquesValidateAgainstTheDevice)
{
    CLogCapture log;
    ID3DXEffect* effect = Make(kBody);
    ASSERT_NE(effect, nullptr);
    D3DXEFFECT_DESC desc;
    ASSERT_EQ(effect->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Parameters, 5u);
    EXPECT_EQ(desc.Techniques, 2u);
    D3DXTECHNIQUE_DESC technique;
    // Techniques and passes are counted from zero in file order, so 1 is SOL0 and 2 is past the
    // end.
    ASSERT_EQ(effect->GetTechniqueDesc(1, &technique), D3D_OK);
    EXPECT_EQ(technique.Name, 0x304C4F53u) << "the first character in the lowest byte";
    EXPECT_EQ(technique.Passes, 2u);
    EXPECT_EQ(effect->GetTechniqueDesc(2, &technique), D3DERR_INVALIDCALL);

    ID3DXTechnique* big = nullptr;
    ASSERT_EQ(effect->GetTechnique(Code("BIG_"), &big), D3D_OK);
    EXPECT_EQ((Code("BIG_") >> 24), static_cast<DWORD>('_'));
    // A technique that the device cannot run does not stop the effect from being created; only
    // Validate reports it, and the other technique stays usable.
    EXPECT_EQ(big->Validate(), D3DERR_TOOMANYOPERATIONS);
    ID3DXTechnique* solid = nullptr;
    ASSERT_EQ(effect->GetTechnique(Code("SOL0"), &solid), D3D_OK);
    EXPECT_EQ(solid->Validate(), D3D_OK);
    D3DXPASS_DESC pass;
    ASSERT_EQ(solid->GetPassDesc(0, &pass), D3D_OK);
    EXPECT_EQ(pass.Name, Code("FIRS"));
    ASSERT_EQ(solid->GetPassDesc(1, &pass), D3D_OK);
    EXPECT_EQ(pass.Name, Code("SECO"));
    EXPECT_EQ(solid->GetPassDesc(2, &pass), D3DERR_INVALIDCALL);
    // Starts as a pointer that is not null, so the null found afterwards proves that the failed
    // call cleared it.
    ID3DXTechnique* none = reinterpret_cast<ID3DXTechnique*>(1);
    EXPECT_EQ(effect->GetTechnique(Code("NONE"), &none), D3DERR_NOTFOUND);
    EXPECT_EQ(none, nullptr);
    big->Release();
    solid->Release();
    // Both techniques are released first, and then the effect's own release must be the last.
    EXPECT_EQ(effect->Release(), 0u);
}

// A pass takes the texture factor from a vector parameter and its stage texture from a texture parameter.
TEST_F(CEffectTest, PassDrawsWithItsParameters)
{
    ID3DXEffect* effect = Make(kBody);
    ASSERT_NE(effect, nullptr);
    IDirect3DTexture8* texture = SolidTexture(4, 0xFF80C0FF);
    // x, y, z and w become red, green, blue and alpha of the packed factor.
    const D3DXVECTOR4 factor = {0.5f, 1.0f, 0.25f, 1.0f};
    ASSERT_EQ(effect->SetVector(Code("TFAC"), &factor), D3D_OK);
    ASSERT_EQ(effect->SetTexture(Code("BASE"), texture), D3D_OK);
    ID3DXTechnique* technique = nullptr;
    ASSERT_EQ(effect->GetTechnique(Code("SOL0"), &technique), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(technique->Begin(&passes), D3D_OK);
    EXPECT_EQ(passes, 2u);
    // The states reach the device at once, and drawing belongs between Pass and End, because End
    // takes them away again.
    ASSERT_EQ(technique->Pass(0), D3D_OK);
    DWORD packed = 0;
    m_device->GetRenderState(D3DRS_TEXTUREFACTOR, &packed);
    // Each channel clamped, times 255, rounded: 0.5 gives 0x80, 0.25 gives 0x40.
    EXPECT_EQ(packed, 0xFF80FF40u);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_device->BeginScene();
    // The white vertex colour plays no part: stage 0 is set to multiply texture by factor.
    DrawRect(0, 0, 64, 64, 0xFFFFFFFF);
    m_device->EndScene();
    // Texture times factor: 0x80 x 0x80 / 255, 0xC0 x 0xFF / 255, 0xFF x 0x40 / 255.
    EXPECT_TRUE(PixelNear(32, 32, D3DCOLOR_XRGB(0x80 * 0x80 / 255, 0xC0, 0x40), 2));
    EXPECT_EQ(technique->End(), D3D_OK);
    technique->Release();
    // Makes the effect let go of the texture.
    EXPECT_EQ(effect->SetTexture(Code("BASE"), nullptr), D3D_OK);
    effect->Release();
    texture->Release();
}

TEST_F(CEffectTest, EndRestoresEverythingThePassesSet)
{
    ID3DXEffect* effect = Make(kBody);
    ASSERT_NE(effect, nullptr);
    IDirect3DTexture8* texture = SolidTexture(4, 0xFF102030);
    D3DXMATRIX world = TranslationMatrix(1, 2, 3);
    ASSERT_EQ(effect->SetMatrix(Code("WRLD"), &world), D3D_OK);
    ASSERT_EQ(effect->SetTexture(Code("BASE"), texture), D3D_OK);
    ASSERT_EQ(effect->SetFloat(Code("FOGS"), 0.75f), D3D_OK);
    // Taken after the parameters are set and before Begin, so it holds the state that End has to
    // bring back.
    const SDeviceState before = Read(m_device);
    ID3DXTechnique* technique = nullptr;
    ASSERT_EQ(effect->GetTechnique(Code("SOL0"), &technique), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(technique->Begin(&passes), D3D_OK);
    ASSERT_EQ(technique->Pass(0), D3D_OK);
    // Nothing is restored between passes, so the snapshot below sees the values of both.
    ASSERT_EQ(technique->Pass(1), D3D_OK);
    const SDeviceState during = Read(m_device);
    EXPECT_EQ(during.lighting, 0u);
    // The value from SetFloat replaces the default of 0.25 in the body.
    EXPECT_EQ(during.fogStart, FloatBits(0.75f));
    EXPECT_EQ(during.colourOp, static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(during.arg2, D3DTA_TFACTOR);
    EXPECT_EQ(during.bump, FloatBits(0.5f));
    EXPECT_EQ(std::memcmp(&during.world, &world, sizeof(world)), 0);
    // A matrix goes into four registers by rows; a literal into one.
    EXPECT_EQ(during.constants[0][0], 1.0f);
    // Index 3 is register 7, the fourth row of the matrix, and its last number is 16.
    EXPECT_EQ(during.constants[3][3], 16.0f);
    // Index 6 is register 10, filled by the second pass from its literal numbers.
    EXPECT_EQ(during.constants[6][1], 0.25f);
    EXPECT_EQ(during.texture, texture);
    EXPECT_EQ(technique->End(), D3D_OK);
    EXPECT_TRUE(Same(Read(m_device), before));
    // One reference is the test's own and one is the effect's parameter. A third would mean that
    // the device or the saved state still held the texture.
    EXPECT_EQ(References(texture), 2u) << "the device let go of the texture; the effect still holds it";
    technique->Release();
    effect->Release();
    EXPECT_EQ(References(texture), 1u);
    texture->Release();
}

TEST_F(CEffectTest, UnknownNamesAndMisuseAreRefused)
{
    CLogCapture log;
    ID3DXEffect* effect = Make(kBody);
    ASSERT_NE(effect, nullptr);
    const D3DXVECTOR4 vector = {};
    const D3DXMATRIX matrix = IdentityMatrix();
    EXPECT_EQ(effect->SetFloat(Code("NONE"), 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetVector(Code("NONE"), &vector), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetMatrix(Code("NONE"), &matrix), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetTexture(Code("NONE"), nullptr), D3DERR_INVALIDCALL);
    // Each parameter takes its own type only.
    EXPECT_EQ(effect->SetFloat(Code("TFAC"), 1.0f), D3DERR_INVALIDCALL);
    // A vector for a matrix parameter and a matrix for a float parameter fail with the same code
    // as an unknown name.
    EXPECT_EQ(effect->SetVector(Code("WRLD"), &vector), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetMatrix(Code("FOGS"), &matrix), D3DERR_INVALIDCALL);
    ID3DXTechnique* technique = nullptr;
    ASSERT_EQ(effect->GetTechnique(Code("SOL0"), &technique), D3D_OK);
    EXPECT_EQ(technique->Pass(0), D3DERR_INVALIDCALL) << "no pass before Begin";
    EXPECT_EQ(technique->End(), D3DERR_INVALIDCALL);
    UINT passes = 0;
    ASSERT_EQ(technique->Begin(&passes), D3D_OK);
    // A technique that has begun cannot begin again. Neither this refusal nor the one for pass 2,
    // past the last pass, ends it, so the End below still succeeds.
    EXPECT_EQ(technique->Begin(&passes), D3DERR_INVALIDCALL);
    EXPECT_EQ(technique->Pass(2), D3DERR_INVALIDCALL);
    EXPECT_EQ(technique->End(), D3D_OK);
    technique->Release();
    effect->Release();
    ID3DXEffect* refused = reinterpret_cast<ID3DXEffect*>(1);
    // The usage flag is refused although the body is good, and the result pointer is cleared.
    EXPECT_EQ(D3DXCreateEffect(m_device, kBody, sizeof(kBody) - 1, D3DUSAGE_WRITEONLY, &refused), D3DERR_INVALIDCALL);
    EXPECT_EQ(refused, nullptr);
}

// Bodies are read from exactly their length (each copied to a block of that size, so that a memory checker
// sees any read past it); malformed ones are refused and make nothing.
TEST_F(CEffectTest, MalformedBodiesAreRefused)
{
    CLogCapture log;
    // The rows go from the header to parameters, to passes and then to single states. Some sit
    // just past a limit: 0x100000000 is one more than 32 bits hold, and a matrix at constant 93
    // would need registers 93 to 96, while 96 on its own is refused too. Names may have four
    // characters at most and may not begin with a digit.
    const char* malformed[] = {
        "",
        "# nothing but a comment\n",
        "vendral-effect 2\n",
        "vendral-effect 1\nparameter TF",
        "vendral-effect 1\nparameter TFAC vector 1 0 0\n",
        "vendral-effect 1\nparameter TFAC vector 1 0 0 x\n",
        "vendral-effect 1\nparameter TFAC colour\n",
        "vendral-effect 1\nparameter TFAC float\nparameter TFAC float\n",
        "vendral-effect 1\nparameter FIVES float\n",
        "vendral-effect 1\nparameter 1ST float\n",
        "vendral-effect 1\npass P0\n",
        "vendral-effect 1\ntechnique T0\nrender LIGHTING 0\n",
        "vendral-effect 1\ntechnique T0\npass P0\nrender NOSTATE 0\n",
        "vendral-effect 1\ntechnique T0\npass P0\nrender LIGHTING\n",
        "vendral-effect 1\ntechnique T0\npass P0\nrender LIGHTING 0x100000000\n",
        "vendral-effect 1\ntechnique T0\npass P0\nrender LIGHTING UNKN\n",
        "vendral-effect 1\ntechnique T0\npass P0\nstage 32 COLOROP 4\n",
        "vendral-effect 1\ntechnique T0\npass P0\nstage 0 NOSTATE 4\n",
        "vendral-effect 1\nparameter TFAC vector\ntechnique T0\npass P0\ntexture 0 TFAC\n",
        "vendral-effect 1\nparameter TFAC vector\ntechnique T0\npass P0\ntransform WORLD TFAC\n",
        "vendral-effect 1\nparameter MTX matrix\ntechnique T0\npass P0\ntransform WORLD1 MTX\n",
        "vendral-effect 1\nparameter MTX matrix\ntechnique T0\npass P0\nconstant 93 MTX\n",
        "vendral-effect 1\ntechnique T0\npass P0\nconstant 96 0 0 0 0\n",
        "vendral-effect 1\nparameter MTX matrix\ntechnique T0\npass P0\nrender TEXTUREFACTOR MTX\n",
        "vendral-effect 1\ntechnique T0\npass P0\nunknown 1\n",
        "vendral-effect 1\ntechnique TOOLONG\n",
        "vendral-effect 1\ntechnique T0\x01\n",
    };
    for (const char* body : malformed)
    {
        const size_t length = std::strlen(body);
        // An empty body still gets a block of one byte, so the pointer is valid while the length
        // is zero.
        std::unique_ptr<char[]> exact(new char[length ? length : 1]);
        std::memcpy(exact.get(), body, length);
        // Not null at first, so that the check below shows the failed call cleared it.
        ID3DXEffect* effect = reinterpret_cast<ID3DXEffect*>(1);
        EXPECT_EQ(D3DXCreateEffect(m_device, exact.get(), static_cast<UINT>(length), 0, &effect), D3DXERR_INVALIDDATA)
            << body;
        EXPECT_EQ(effect, nullptr);
    }
    // Every cut of the body either is an effect of its own or is refused, and reads nothing past the cut.
    const size_t full = sizeof(kBody) - 1;
    int made = 0;
    // Runs from the empty body to the whole one, both included, which makes full + 1 bodies.
    for (size_t cut = 0; cut <= full; ++cut)
    {
        std::unique_ptr<char[]> exact(new char[cut ? cut : 1]);
        std::memcpy(exact.get(), kBody, cut);
        ID3DXEffect* effect = nullptr;
        const HRESULT result = D3DXCreateEffect(m_device, exact.get(), static_cast<UINT>(cut), 0, &effect);
        EXPECT_TRUE(result == D3D_OK || result == D3DXERR_INVALIDDATA) << cut;
        // Success and an object must go together: no object with an error, and no success without
        // one.
        EXPECT_EQ(result == D3D_OK, effect != nullptr) << cut;
        if (effect)
        {
            ++made;
            effect->Release();
        }
    }
    // Cuts inside a word of a needed value are refused ("parameter TF" at least), whole lines are not.
    EXPECT_GT(made, 0);
    // Out of full + 1 cuts, fewer than full may succeed, so at least two must be refused; the
    // empty one is among them.
    EXPECT_LT(made, static_cast<int>(full));
}
