/*
 * Checks a Direct3D 8 device's programmable vertex path by drawing small scenes and comparing the
 * pixels with results worked out on the CPU. Shader text goes through the assembler to a token
 * list, the tokens and a declaration become a handle, and a draw with that handle produces the
 * pixels; one test builds its tokens by hand and another passes no function. Other tests feed in
 * malformed tokens, declarations, constants and text and expect error codes and log lines. The
 * tests share the fixture's device, so those that draw successfully select a plain FVF code again
 * before they delete their shader.
 */
#include "DeviceFixture.h"
#include "d3dx8.h"
#include "engine/world/Objects/Resrcbased/SkinningProgram.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Builds a destination parameter token. The default mask writes all four components; a narrower
// one such as D3DSP_WRITEMASK_0 writes x alone.
DWORD Dst(DWORD type, DWORD reg, DWORD mask = D3DSP_WRITEMASK_ALL)
{
    // Bit 31 marks a parameter token, while an opcode token has it clear, so a parser can tell
    // where an instruction's parameters end. Temp register 1 with the full mask gives 0x800F0001.
    return 0x80000000u | (type << D3DSP_REGTYPE_SHIFT) | mask | reg;
}

// Builds a source parameter token, with a swizzle in the bits where a destination has its write
// mask. Without the default swizzle every component would read x, because a swizzle of zero means
// xxxx.
DWORD Src(DWORD type, DWORD reg, DWORD swizzle = D3DVS_NOSWIZZLE)
{
    // Constant register 3 with no swizzle gives 0xA0E40003: bit 31, type 2 in bits 28 to 30, the
    // xyzw swizzle, then the register number.
    return 0x80000000u | (type << D3DSP_REGTYPE_SHIFT) | swizzle | reg;
}

// One shader register's worth of floats. SetVertexShaderConstant takes the array with a count of
// 1, since it counts in registers of four floats.
struct SFloat4
{
    float v[4];
};

// Screen-filling vertices given in clip space: with an identity "transform" oPos = v0.
struct SClipVertex
{
    float x, y, z;
};
// The order is that of a triangle strip: two triangles sharing the diagonal from top right to
// bottom left. A z of 0.5 lies inside the 0 to 1 depth range, and w defaults to 1 for a
// three-float input, so no perspective division changes the positions.
const SClipVertex kScreen[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};

// Three tokens, 12 bytes. HandlesTokensAndDeletion compares the declaration it reads back with
// this array and its size.
const DWORD kPositionOnly[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};

// Adds the three steps that the drawing tests combine: text to tokens, tokens to handle, handle to
// pixel. Their checks are EXPECTs, so a failure is reported but the caller carries on and has to
// test the returned value itself where it matters.
class CShaderTest : public CDeviceTest
{
protected:
    // Assembles the text; an empty token list when it fails.
    std::vector<DWORD> Assemble(const std::string& text)
    {
        ID3DXBuffer* tokens = nullptr;
        ID3DXBuffer* errors = nullptr;
        const HRESULT result =
            D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), 0, nullptr, &tokens, &errors);
        // The error text belongs to the errors buffer, so it has to be streamed before that buffer
        // is released below.
        EXPECT_EQ(result, D3D_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "") << text;
        std::vector<DWORD> out;
        if (tokens)
        {
            const DWORD* first = static_cast<const DWORD*>(tokens->GetBufferPointer());
            // GetBufferSize counts bytes and a token has four of them. The copy lets the buffer be
            // released at once.
            out.assign(first, first + tokens->GetBufferSize() / 4);
            tokens->Release();
        }
        if (errors)
            errors->Release();
        return out;
    }

    // Returns the new handle, which the caller has to delete.
    DWORD Create(const DWORD* declaration, const std::vector<DWORD>& function)
    {
        DWORD handle = 0;
        // An empty list is passed as a null function, which asks for a declaration that feeds the
        // fixed pipeline. An Assemble that failed would therefore turn into a different kind of
        // shader, hence the empty check before this call in the instruction and skinning tests.
        EXPECT_EQ(m_device->CreateVertexShader(declaration, function.empty() ? nullptr : function.data(), &handle, 0),
                  D3D_OK);
        return handle;
    }

    // Draws the whole target with the shader and hands back the centre pixel.
    D3DCOLOR DrawScreen(DWORD shader)
    {
        // Colour and depth are both cleared for each draw, so neither a pixel nor a depth value
        // from the previous shader can influence this one.
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        EXPECT_EQ(m_device->SetVertexShader(shader), D3D_OK);
        m_device->BeginScene();
        EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kScreen, sizeof(SClipVertex)), D3D_OK);
        m_device->EndScene();
        return Pixel(32, 32);
    }
};

// The red, green and blue of a shader's colour result, clamped as Direct3D clamps oD0.
D3DCOLOR Expected(const SFloat4& colour)
{
    DWORD c[3];
    // Clamping comes before scaling, so the 1.1 that "add" leaves in blue becomes 255, not 281
    // spilling into the next byte. 0.2 becomes 51. The w component is dropped.
    for (int i = 0; i < 3; ++i)
        c[i] = static_cast<DWORD>(std::lround(std::clamp(colour.v[i], 0.0f, 1.0f) * 255.0f));
    return D3DCOLOR_XRGB(c[0], c[1], c[2]);
}

// Compares blue, green and red one at a time, so a difference in one channel can't be offset by
// another. Alpha is ignored, which is why some cases give a w that no pixel confirms.
bool Near(D3DCOLOR a, D3DCOLOR b, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// One row of the instruction table. The position of an entry in constants is its register number,
// and the vector's length decides how many registers the test loads.
struct SInstructionCase
{
    const char* name;
    const char* code;               // instructions that leave their result in r0
    std::vector<SFloat4> constants; // c0, c1, ...
    SFloat4 result;                 // r0 by the Direct3D 8 definition of the instruction
};

float Dot3(const SFloat4& a, const SFloat4& b)
{
    return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2];
}

float Dot4(const SFloat4& a, const SFloat4& b)
{
    return Dot3(a, b) + a.v[3] * b.v[3];
}

// Each case's result is written out from the instruction's definition, not from what the layer draws.
std::vector<SInstructionCase> InstructionCases()
{
    // Values below 1 keep most results inside the range a colour can show. A result outside 0 to 1
    // would be clamped and could hide an error, which is why the "logp" case halves its result
    // before it is drawn.
    const SFloat4 a = {{0.2f, 0.3f, 0.4f, 0.5f}};
    const SFloat4 b = {{0.5f, 0.6f, 0.7f, 0.8f}};
    const SFloat4 c = {{0.1f, 0.05f, 0.2f, 0.0f}};
    // A 9 stands in components that the instruction should not read: picking one up moves the
    // result far from the expected colour. For "rcp replicated", reading y instead of x gives 1 /
    // 9 = 0.11 and not 0.25. Where a result has a fixed or invisible component, an extra mov or
    // mul brings the interesting value into red, green or blue, as "dst" does by copying w into x.
    std::vector<SInstructionCase> cases = {
        {"add", "add r0, c0, c1", {a, b}, {{0.7f, 0.9f, 1.1f, 1.3f}}},
        {"sub", "sub r0, c1, c0", {a, b}, {{0.3f, 0.3f, 0.3f, 0.3f}}},
        {"mul", "mul r0, c0, c1", {a, b}, {{0.1f, 0.18f, 0.28f, 0.4f}}},
        {"mad", "mad r0, c0, c1, c2", {a, b, c}, {{0.2f, 0.23f, 0.48f, 0.4f}}},
        {"dp3", "dp3 r0, c0, c1", {a, b}, {{Dot3(a, b), Dot3(a, b), Dot3(a, b), Dot3(a, b)}}},
        {"dp4", "dp4 r0, c0, c2", {a, b, c}, {{Dot4(a, c), Dot4(a, c), Dot4(a, c), Dot4(a, c)}}},
        // Scalar instructions read the w selector: 1 / 0.5, with a replicate swizzle 1 / 4.
        {"rcp of w",
         "rcp r0, c0\nmul r0, r0, c1",
         {{{9, 9, 9, 0.5f}}, {{0.1f, 0.2f, 0.3f, 0}}},
         {{0.2f, 0.4f, 0.6f, 0}}},
        {"rcp replicated", "rcp r0, c0.x", {{{4, 9, 9, 9}}}, {{0.25f, 0.25f, 0.25f, 0.25f}}},
        // rsq takes the absolute value: 1 / sqrt(|-16|).
        {"rsq", "rsq r0, c0.z", {{{9, 9, -16, 9}}}, {{0.25f, 0.25f, 0.25f, 0.25f}}},
        // lit: (1, max(N.L, 0), N.L > 0 ? max(N.H, 0)^power : 0, 1).
        {"lit", "lit r0, c0", {{{0.5f, 0.8f, 0, 2}}}, {{1, 0.5f, 0.64f, 1}}},
        {"lit facing away", "lit r0, c0", {{{-0.5f, 0.8f, 0, 2}}}, {{1, 0, 0, 1}}},
        // dst: (1, a.y b.y, a.z, b.w).
        {"dst",
         "dst r0, c0, c1\nmov r0.x, r0.w",
         {{{9, 0.5f, 0.7f, 9}}, {{9, 0.8f, 9, 0.3f}}},
         {{0.3f, 0.4f, 0.7f, 0.3f}}},
        {"exp", "exp r0, c0.x", {{{-1, 9, 9, 9}}}, {{0.5f, 0.5f, 0.5f, 0.5f}}},
        {"log", "log r0, c0.y", {{{9, 1.6817928f, 9, 9}}}, {{0.75f, 0.75f, 0.75f, 0.75f}}},
        // expp: (2^floor(w), w - floor(w), 2^w, 1).
        {"expp", "expp r0, c0.x", {{{-0.25f, 9, 9, 9}}}, {{0.5f, 0.75f, 0.8408964f, 1}}},
        // logp: (floor(log2 |w|), |w| / 2^floor(log2 |w|), log2 |w|, 1) for |w| = 0.75.
        // logp: (floor(log2 |w|), |w| / 2^floor(log2 |w|), log2 |w|, 1), halved: |w| = 2.5 gives 1, 1.25, 1.3219.
        {"logp",
         "logp r0, c0.x\nmul r0, r0, c1",
         {{{-2.5f, 9, 9, 9}}, {{0.5f, 0.5f, 0.5f, 0}}},
         {{0.5f, 0.625f, 0.6609640f, 0}}},
        {"frc", "frc r0, c0", {{{1.25f, -0.25f, 2.5f, 0}}}, {{0.25f, 0.75f, 0.5f, 0}}},
        {"min", "min r0, c0, c1", {{{0.2f, 0.9f, 0.5f, 0}}, {{0.6f, 0.3f, 0.5f, 0}}}, {{0.2f, 0.3f, 0.5f, 0}}},
        {"max", "max r0, c0, c1", {{{0.2f, 0.9f, 0.5f, 0}}, {{0.6f, 0.3f, 0.5f, 0}}}, {{0.6f, 0.9f, 0.5f, 0}}},
        {"sge", "sge r0, c0, c1", {{{0.2f, 0.5f, 0.7f, 0}}, {{0.5f, 0.5f, 0.5f, 0}}}, {{0, 1, 1, 1}}},
        {"slt", "slt r0, c0, c1", {{{0.2f, 0.5f, 0.7f, 0}}, {{0.5f, 0.5f, 0.5f, 0}}}, {{1, 0, 0, 0}}},
        // m3x3: three dot products of c0 with c1, c2, c3.
        {"m3x3",
         "mov r0, c0\nm3x3 r0.xyz, c0, c1",
         {a, {{1, 0, 0, 9}}, {{0, 0, 1, 9}}, {{0.5f, 0.5f, 0, 9}}},
         {{0.2f, 0.4f, 0.25f, 0.5f}}},
        {"m4x4",
         "m4x4 r0, c0, c1",
         {a, {{0, 0, 0, 1}}, {{1, 1, 0, 0}}, {{0, 0, 1, 1}}, {{0, 0, 0, 0}}},
         {{0.5f, 0.5f, 0.9f, 0}}},
        {"negated swizzle", "mov r0, -c0.wzyx", {{{-0.9f, -0.6f, -0.3f, -0.1f}}}, {{0.1f, 0.3f, 0.6f, 0.9f}}},
        {"write mask",
         "mov r0, c0\nmov r0.y, c1",
         {{{0.2f, 0.2f, 0.2f, 0}}, {{0.9f, 0.7f, 0.9f, 0}}},
         {{0.2f, 0.7f, 0.2f, 0}}},
    };
    // a0.x takes the nearest integer of 1.6, so c[a0.x + 3] is c5 (c4 would mean truncation).
    std::vector<SFloat4> relative(6, SFloat4{{0, 0, 0, 0}});
    // Rounding gives 2 and so c5, the bluish colour; truncating gives 1 and so c4, the reddish
    // one. The two colours are far apart, so the pixel shows which register was read.
    relative[0] = {{1.6f, 0, 0, 0}};
    relative[4] = {{0.9f, 0.1f, 0.1f, 0}};
    relative[5] = {{0.1f, 0.6f, 0.9f, 0}};
    cases.push_back({"relative", "mov a0.x, c0.x\nmov r0, c[a0.x + 3]", relative, relative[5]});
    // Offsets past 63 reach the last constants: c[2 + 70] is c72.
    std::vector<SFloat4> far(73, SFloat4{{0, 0, 0, 0}});
    // The address is a whole number here, so this case doesn't depend on rounding. The registers
    // between are zero, and a wrapped or shortened offset that landed on one of them would draw
    // black.
    far[0] = {{2, 0, 0, 0}};
    far[72] = {{0.3f, 0.8f, 0.5f, 0}};
    cases.push_back({"relative past 63", "mov a0.x, c0.x\nmov r0, c[a0.x + 70]", far, far[72]});
    return cases;
}
} // namespace

// Wraps each table entry in the same shell: the position passes straight through and r0 goes out
// as the diffuse colour, so the quad's centre pixel shows the instruction's result.
TEST_F(CShaderTest, EachInstructionComputesItsDefinition)
{
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The diffuse colour has to reach the target without a texture mixed in, or the pixel would no
    // longer equal r0.
    DiffuseOnly(m_device);
    for (const SInstructionCase& c : InstructionCases())
    {
        const std::vector<DWORD> tokens = Assemble(std::string("vs.1.1\nmov oPos, v0\n") + c.code + "\nmov oD0, r0\n");
        ASSERT_FALSE(tokens.empty()) << c.name;
        const DWORD shader = Create(kPositionOnly, tokens);
        // Registers are not reset between cases. That does no harm because each case loads every
        // constant its own code reads, including the zeros in the two relative cases.
        for (size_t i = 0; i < c.constants.size(); ++i)
            ASSERT_EQ(m_device->SetVertexShaderConstant(static_cast<DWORD>(i), c.constants[i].v, 1), D3D_OK);
        const D3DCOLOR drawn = DrawScreen(shader);
        // The tolerance of 2 steps out of 255 leaves room for the limited precision of the
        // hardware and for rounding to bytes.
        EXPECT_TRUE(Near(drawn, Expected(c.result), 2)) << c.name << ": drew " << std::hex << (drawn & 0xFFFFFF)
                                                        << ", expected " << (Expected(c.result) & 0xFFFFFF);
        // The shader must not be current when it is deleted, since deleting the current one leaves
        // the device with no shader selected.
        m_device->SetVertexShader(D3DFVF_XYZ);
        EXPECT_EQ(m_device->DeleteVertexShader(shader), D3D_OK);
    }
}

// The same quad through the fixed pipeline and through a shader that transforms by c0 to c3 and copies its
// D3DCOLOR input: the two frames agree pixel by pixel, and a red-only vertex colour comes out red.
TEST_F(CShaderTest, TransformAndColourMatchTheFixedPipeline)
{
    // Member order and size have to match both descriptions used below: the FVF code and the
    // declaration's FLOAT3 followed by D3DCOLOR, 16 bytes in all.
    struct SVertex
    {
        float x, y, z;
        D3DCOLOR colour;
    };
    const SVertex quad[4] = {
        {-1, 1, 0, 0xFFFF0000}, {1, 1, 0, 0xFF00FF00}, {-1, -1, 0, 0xFF0000FF}, {1, -1, 0, 0xFFFFFFFF}};
    const D3DMATRIX world = TranslationMatrix(0.25f, 0.1f, 3.0f);
    const D3DMATRIX projection = PerspectiveMatrix(1.2f, 1.0f, 0.5f, 10.0f);
    m_device->SetTransform(D3DTS_WORLD, &world);
    m_device->SetTransform(D3DTS_PROJECTION, &projection);
    DiffuseOnly(m_device);
    // Both pipelines draw through this one function, so clear colour, depth and vertices are the
    // same and a difference between the frames comes from the vertex processing.
    auto draw = [&](DWORD shader, const SVertex* vertices)
    {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
        EXPECT_EQ(m_device->SetVertexShader(shader), D3D_OK);
        m_device->BeginScene();
        EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(SVertex)), D3D_OK);
        m_device->EndScene();
        return Frame();
    };
    const std::vector<std::uint8_t> fixed = draw(D3DFVF_XYZ | D3DFVF_DIFFUSE, quad);

    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
                                 D3DVSD_REG(D3DVSDE_DIFFUSE, D3DVSDT_D3DCOLOR), D3DVSD_END()};
    // The tokens are written out by hand, so this test doesn't rely on the assembler.
    std::vector<DWORD> function = {D3DVS_VERSION(1, 1)};
    // Produces four dp4 instructions, each writing one component of oPos: shifting the x mask left
    // by row selects x, y, z, w in turn, and row also picks c0 to c3. The input's missing w is
    // filled with 1, which lets the fourth element of each constant act as the translation.
    for (DWORD row = 0; row < 4; ++row)
        function.insert(function.end(), {D3DSIO_DP4, Dst(D3DSPR_RASTOUT, D3DSRO_POSITION, D3DSP_WRITEMASK_0 << row),
                                         Src(D3DSPR_INPUT, 0), Src(D3DSPR_CONST, row)});
    function.insert(function.end(),
                    {D3DSIO_MOV, Dst(D3DSPR_ATTROUT, 0), Src(D3DSPR_INPUT, D3DVSDE_DIFFUSE), D3DVS_END()});
    const DWORD shader = Create(declaration, function);
    // The shader multiplies row vectors by the columns of world x projection.
    D3DMATRIX all = {};
    // Starts from the zeroed matrix because the products are added up in place. World comes first,
    // as row vectors meet the left matrix first.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                all.m[i][j] += world.m[i][k] * projection.m[k][j];
    // A dp4 of the position with column j gives component j of the result, so each register takes
    // a column. Loading rows would leave the translation in c3 and out of x and y.
    for (DWORD j = 0; j < 4; ++j)
    {
        const float column[4] = {all.m[0][j], all.m[1][j], all.m[2][j], all.m[3][j]};
        ASSERT_EQ(m_device->SetVertexShaderConstant(j, column, 1), D3D_OK);
    }
    const std::vector<std::uint8_t> programmed = draw(shader, quad);
    // The loop below indexes both frames with one counter, so unequal sizes have to end the test
    // here.
    ASSERT_EQ(programmed.size(), fixed.size());
    int differing = 0;
    // Counts bytes that differ by more than 1, which forgives the last bit of interpolation.
    // Counting instead of checking each byte gives one failure message for a whole bad frame.
    for (size_t i = 0; i < fixed.size(); ++i)
        differing += std::abs(fixed[i] - programmed[i]) > 1 ? 1 : 0;
    EXPECT_EQ(differing, 0);

    SVertex red[4];
    std::copy(quad, quad + 4, red);
    for (SVertex& v : red)
        v.colour = 0xFFFF0000;
    // The returned frame isn't needed; PixelNear looks at the target afterwards. If red and blue
    // were swapped on input, the pixel would come out 0x0000FF.
    draw(shader, red);
    EXPECT_TRUE(PixelNear(32, 32, 0xFF0000, 0)) << "a colour input reads red, green, blue from bytes 2, 1, 0";
    m_device->SetVertexShader(D3DFVF_XYZ);
    EXPECT_EQ(m_device->DeleteVertexShader(shader), D3D_OK);
}

namespace
{
// 32 bytes, laid out in the order of the declaration in the test. The normal, weights and slots
// are packed into colours, so they reach the shader as four fractions from 0 to 1 in the order
// red, green, blue, alpha.
struct SSkinnedVertex
{
    float x, y, z;
    D3DCOLOR normal;
    D3DCOLOR weights;
    D3DCOLOR slots;
    float u, v;
};

// Mirrors how a D3DCOLOR input fills a register: x from red, y from green, z from blue, w from
// alpha. For D3DCOLOR_ARGB(0, 153, 102, 0), index 0 gives 153 / 255 = 0.6.
float Byte(D3DCOLOR colour, int index) // index 0 red, 1 green, 2 blue, 3 alpha
{
    static const int kShift[4] = {16, 8, 0, 24};
    return static_cast<float>((colour >> kShift[index]) & 0xFF) / 255.0f;
}
} // namespace

// A vertex between two bones lands where, and in the colour that, the skinning steps computed on the CPU give.
TEST_F(CShaderTest, AssembledSkinningProgramBlendsTwoBones)
{
    const std::vector<DWORD> function = Assemble(NSkinningProgram::kText);
    ASSERT_FALSE(function.empty());
    // The register numbers are those the skinning text reads, and register 2 is left out. The
    // elements follow each other in memory without gaps, so their order has to be that of
    // SSkinnedVertex.
    const DWORD declaration[] = {D3DVSD_STREAM(0),
                                 D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                 D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                                 D3DVSD_REG(3, D3DVSDT_D3DCOLOR),
                                 D3DVSD_REG(4, D3DVSDT_D3DCOLOR),
                                 D3DVSD_REG(5, D3DVSDT_FLOAT2),
                                 D3DVSD_END()};
    const DWORD shader = Create(declaration, function);
    // The CPU steps below read their matrices and lights from this same array, so device and
    // reference can't drift apart when a value is changed.
    std::vector<SFloat4> c(96, SFloat4{{0, 0, 0, 0}});
    c[0] = {{0, 1, 2, 4}};
    // The scale and offset that turn a stored slot into a register number, the same 33 and 60 the
    // CPU loop uses.
    c[1] = {{33, 60, 0, 0}};
    // The colour that lighting starts from. The pairs after it hold a light's colour and then its
    // direction: c5 with c6 and c7 with c8. c9 to c12 stay zero, so the third and fourth lights
    // add nothing.
    c[4] = {{0.1f, 0.1f, 0.1f, 1}};
    c[5] = {{0.5f, 0.25f, 0.1f, 1}};
    c[6] = {{0.6f, 0.8f, 0, 0}};
    c[7] = {{0.2f, 0.4f, 0.6f, 1}};
    c[8] = {{-1, 0, 0, 0}};
    // View x projection halves x and y and puts z at 0.5, transposed into rows.
    c[56] = {{0.5f, 0, 0, 0}};
    c[57] = {{0, 0.5f, 0, 0}};
    c[58] = {{0, 0, 0, 0.5f}};
    c[59] = {{0, 0, 0, 1}};
    // Palette slot 1 (c63..c65): a shift by 0.2 along x. Slot 2 (c66..c68): a quarter turn about z, then up 0.1.
    // Each is the first three rows of the transposed skin matrix.
    c[63] = {{1, 0, 0, 0.2f}};
    c[64] = {{0, 1, 0, 0}};
    c[65] = {{0, 0, 1, 0}};
    c[66] = {{0, -1, 0, 0}};
    c[67] = {{1, 0, 0, 0.1f}};
    c[68] = {{0, 0, 1, 0}};
    // Palette slot 0 is the identity. The vertex names it as its third bone with weight 0, so it
    // contributes nothing to a correct blend.
    c[60] = {{1, 0, 0, 0}};
    c[61] = {{0, 1, 0, 0}};
    c[62] = {{0, 0, 1, 0}};
    for (DWORD r = 0; r < 96; ++r)
        ASSERT_EQ(m_device->SetVertexShaderConstant(r, c[r].v, 1), D3D_OK);
    // Slots 1, 2 and 0 stored as 255 x 3k / 33 rounded; weights 153 and 102 of 255.
    const SSkinnedVertex vertex = {
        1, 0, 0, D3DCOLOR_ARGB(0, 128, 230, 90), D3DCOLOR_ARGB(0, 153, 102, 0), D3DCOLOR_ARGB(0, 23, 46, 0), 0, 0};

    // The steps on the CPU.
    float n[3];
    for (int i = 0; i < 3; ++i)
        n[i] = 2 * Byte(vertex.normal, i) - 1;
    float w[4];
    float sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += w[i] = Byte(vertex.weights, i);
    float position[3] = {};
    float normal[3] = {};
    for (int slot = 0; slot < 3; ++slot)
    {
        // Rounding is needed because the byte isn't exact: 23 / 255 x 33 + 60 = 62.98 has to
        // become 63, and 46 gives 65.95 and so 66. Truncating would start one register early and
        // mix rows of two matrices.
        const int reg = static_cast<int>(std::lround(33 * Byte(vertex.slots, slot) + 60));
        for (int row = 0; row < 3; ++row)
        {
            const float* m = c[reg + row].v;
            // The first bone moves the vertex to (1.2, 0, 0) and the second to (0, 1.1, 0). With
            // weights 0.6 and 0.4 that blends to (0.72, 0.44, 0). The normal leaves out m[3],
            // since a direction doesn't shift.
            position[row] += w[slot] / sum * (m[0] * vertex.x + m[1] * vertex.y + m[2] * vertex.z + m[3]);
            normal[row] += w[slot] / sum * (m[0] * n[0] + m[1] * n[1] + m[2] * n[2]);
        }
    }
    float clip[4];
    for (int i = 0; i < 4; ++i)
        clip[i] =
            c[56 + i].v[0] * position[0] + c[56 + i].v[1] * position[1] + c[56 + i].v[2] * position[2] + c[56 + i].v[3];
    // Blending rotated normals shortens them, so the lighting divides by this length; without it
    // both lights would come out too dark.
    const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    SFloat4 colour = c[4];
    for (int light = 0; light < 4; ++light)
    {
        const float* d = c[6 + 2 * light].v;
        // A light behind the surface counts as zero, so it can't darken what the others add.
        const float lit = std::max((normal[0] * d[0] + normal[1] * d[1] + normal[2] * d[2]) / length, 0.0f);
        for (int i = 0; i < 4; ++i)
            colour.v[i] = colour.v[i] + lit * c[5 + 2 * light].v[i];
    }
    for (float& v : colour.v)
        v = std::min(v, 1.0f);
    // Converts clip space to pixels: x of 0.36 gives 1.36 x kSize / 2. For y the sign flips
    // because rows count downwards, so 0.22 gives 0.78 x kSize / 2.
    const int x = static_cast<int>(std::lround((clip[0] / clip[3] + 1) * kSize / 2));
    const int y = static_cast<int>(std::lround((1 - clip[1] / clip[3]) * kSize / 2));

    DiffuseOnly(m_device);
    // Render states are DWORDs, so the float is passed as its bit pattern. Three pixels are enough
    // for the rounded x and y to fall inside the point, while a pixel three away lies outside it.
    m_device->SetRenderState(D3DRS_POINTSIZE, FloatBits(3.0f));
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    ASSERT_EQ(m_device->SetVertexShader(shader), D3D_OK);
    m_device->BeginScene();
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &vertex, sizeof(vertex)), D3D_OK);
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(x, y, Expected(colour), 2)) << "at " << x << ", " << y;
    // The black neighbours show that the point has the right size and place, and that the match
    // above isn't part of a larger filled area.
    EXPECT_TRUE(PixelNear(x - 3, y, 0, 0));
    EXPECT_TRUE(PixelNear(x, y + 3, 0, 0));
    m_device->SetVertexShader(D3DFVF_XYZ);
    m_device->DeleteVertexShader(shader);
}

// The lightmapped layout: position, normal and coordinates 0 on stream 0, coordinates 1 on stream 1, drawn by
// the fixed pipeline through a declaration without a function.
TEST_F(CShaderTest, DeclarationWithoutFunctionReadsTwoStreams)
{
    struct SLevelVertex
    {
        float x, y, z, nx, ny, nz, u, v;
    };
    const SLevelVertex level[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0},
                                   {1, 1, 0.5f, 0, 0, -1, 1, 0},
                                   {-1, -1, 0.5f, 0, 0, -1, 0, 1},
                                   {1, -1, 0.5f, 0, 0, -1, 1, 1}};
    // Every vertex's light-map coordinates pick the right texel of the light map.
    const float lightMap[4][2] = {{0.75f, 0.5f}, {0.75f, 0.5f}, {0.75f, 0.5f}, {0.75f, 0.5f}};
    IDirect3DVertexBuffer8* stream0 = nullptr;
    IDirect3DVertexBuffer8* stream1 = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(sizeof(level), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &stream0), D3D_OK);
    ASSERT_EQ(m_device->CreateVertexBuffer(sizeof(lightMap), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &stream1), D3D_OK);
    BYTE* bytes = nullptr;
    // An offset and size of 0 lock the whole buffer.
    stream0->Lock(0, 0, &bytes, 0);
    std::memcpy(bytes, level, sizeof(level));
    stream0->Unlock();
    stream1->Lock(0, 0, &bytes, 0);
    std::memcpy(bytes, lightMap, sizeof(lightMap));
    stream1->Unlock();
    // Each stream token starts again at offset 0 of its own buffer. For the fixed pipeline the
    // register numbers have set meanings, so D3DVSDE_TEXCOORD0 + 1 is coordinate set 1 whichever
    // stream it comes from.
    const DWORD declaration[] = {D3DVSD_STREAM(0),
                                 D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
                                 D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_FLOAT3),
                                 D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT2),
                                 D3DVSD_STREAM(1),
                                 D3DVSD_REG(D3DVSDE_TEXCOORD0 + 1, D3DVSDT_FLOAT2),
                                 D3DVSD_END()};
    const DWORD shader = Create(declaration, {});
    // Stage 0 shows the quadrants through coordinates 0; stage 1 multiplies by the light map's right texel
    // (grey), reached only through coordinates 1.
    IDirect3DTexture8* base = QuadrantTexture(m_device);
    IDirect3DTexture8* light = nullptr;
    ASSERT_EQ(m_device->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &light), D3D_OK);
    D3DLOCKED_RECT locked;
    light->LockRect(0, &locked, nullptr, 0);
    static_cast<DWORD*>(locked.pBits)[0] = 0xFF000000;
    static_cast<DWORD*>(locked.pBits)[1] = 0xFF808080;
    light->UnlockRect(0);
    TextureOnly(m_device);
    m_device->SetTexture(0, base);
    m_device->SetTexture(1, light);
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // Names the coordinate set for this stage explicitly, so the light map reads what stream 1
    // delivers.
    m_device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    ASSERT_EQ(m_device->SetStreamSource(0, stream0, sizeof(SLevelVertex)), D3D_OK);
    ASSERT_EQ(m_device->SetStreamSource(1, stream1, 8), D3D_OK);
    IDirect3DVertexBuffer8* got = nullptr;
    UINT stride = 0;
    ASSERT_EQ(m_device->GetStreamSource(1, &got, &stride), D3D_OK);
    EXPECT_EQ(got, stream1);
    EXPECT_EQ(stride, 8u);
    // GetStreamSource hands out an additional reference, which has to be given back or the buffer
    // would outlive the test.
    got->Release();
    ASSERT_EQ(m_device->SetVertexShader(shader), D3D_OK);
    DWORD current = 0;
    m_device->GetVertexShader(&current);
    EXPECT_EQ(current, shader);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_device->BeginScene();
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    m_device->EndScene();
    // 0xFF x 0x80 / 0xFF = 0x80 in every channel the quadrant has.
    EXPECT_TRUE(PixelNear(8, 8, 0x800000));
    EXPECT_TRUE(PixelNear(56, 8, 0x008000));
    EXPECT_TRUE(PixelNear(8, 56, 0x000080));
    EXPECT_TRUE(PixelNear(56, 56, 0x808080));
    // The streams and textures are unbound before the final releases, so the device no longer
    // refers to them.
    m_device->SetStreamSource(0, nullptr, 0);
    m_device->SetStreamSource(1, nullptr, 0);
    // Streams 0 and 1 are accepted above and stream 2 is refused; the first entry of the
    // declaration list in MalformedShadersAreRefused expects the same limit.
    EXPECT_EQ(m_device->SetStreamSource(2, stream1, 8), D3DERR_INVALIDCALL);
    m_device->SetTexture(0, nullptr);
    m_device->SetTexture(1, nullptr);
    m_device->SetVertexShader(D3DFVF_XYZ);
    m_device->DeleteVertexShader(shader);
    base->Release();
    light->Release();
    stream0->Release();
    stream1->Release();
}

// CreateVertexShader has to reject bad tokens and declarations with D3DERR_INVALIDCALL, clear the
// handle for a bad function and log something for each refusal.
TEST_F(CShaderTest, MalformedShadersAreRefused)
{
    CLogCapture log;
    const DWORD version = D3DVS_VERSION(1, 1);
    const DWORD position = Dst(D3DSPR_RASTOUT, D3DSRO_POSITION);
    const DWORD input = Src(D3DSPR_INPUT, 0);
    struct SCase
    {
        const char* name;
        std::vector<DWORD> tokens;
    };
    // Variations on "mov oPos, v0". The register cases sit just past the end of their range: r12,
    // v16, c96 and oT8. The matrix case is subtler, since its own register is valid: m4x4 from c93
    // reads c93 to c96, and c96 doesn't exist.
    std::vector<SCase> cases = {
        {"vs.2.0", {D3DVS_VERSION(2, 0), D3DSIO_MOV, position, input, D3DVS_END()}},
        {"a pixel shader", {0xFFFF0101, D3DSIO_MOV, position, input, D3DVS_END()}},
        {"lrp", {version, D3DSIO_LRP, position, input, input, input, D3DVS_END()}},
        {"def", {version, D3DSIO_DEF, Dst(D3DSPR_CONST, 0), 0, 0, 0, 0, D3DVS_END()}},
        {"too few parameters", {version, D3DSIO_ADD, position, input, D3DVS_END()}},
        {"r12", {version, D3DSIO_MOV, position, Src(D3DSPR_TEMP, 12), D3DVS_END()}},
        {"v16", {version, D3DSIO_MOV, position, Src(D3DSPR_INPUT, 16), D3DVS_END()}},
        {"c96", {version, D3DSIO_MOV, position, Src(D3DSPR_CONST, 96), D3DVS_END()}},
        {"oT8", {version, D3DSIO_MOV, position, input, D3DSIO_MOV, Dst(D3DSPR_TEXCRDOUT, 8), input, D3DVS_END()}},
        {"bias modifier", {version, D3DSIO_MOV, position, input | (2u << 24), D3DVS_END()}},
        {"saturate", {version, D3DSIO_MOV, position | (1u << 20), input, D3DVS_END()}},
        {"relative input", {version, D3DSIO_MOV, position, input | D3DVS_ADDRMODE_RELATIVE, D3DVS_END()}},
        {"add into a0", {version, D3DSIO_ADD, Dst(D3DSPR_ADDR, 0, D3DSP_WRITEMASK_0), input, input, D3DVS_END()}},
        {"no write mask", {version, D3DSIO_MOV, Dst(D3DSPR_RASTOUT, D3DSRO_POSITION, 0), input, D3DVS_END()}},
        {"no position", {version, D3DSIO_MOV, Dst(D3DSPR_ATTROUT, 0), input, D3DVS_END()}},
        {"matrix past the last constant", {version, D3DSIO_M4x4, position, input, Src(D3DSPR_CONST, 93), D3DVS_END()}},
    };
    // No end token within the longest stream a shader can have.
    std::vector<DWORD> endless(20000, D3DSIO_NOP);
    endless[0] = version;
    cases.push_back({"no end", endless});
    for (const SCase& c : cases)
    {
        // Starts from a non-zero value, so the 0 expected afterwards shows that the call wrote it.
        DWORD handle = 7;
        EXPECT_EQ(m_device->CreateVertexShader(kPositionOnly, c.tokens.data(), &handle, 0), D3DERR_INVALIDCALL)
            << c.name;
        EXPECT_EQ(handle, 0u) << c.name;
    }
    // Passed without a function. In order: a stream that isn't supported, an unsupported element
    // type, an element before any stream token, the same register twice, and a constant-memory
    // token.
    const std::vector<std::vector<DWORD>> declarations = {
        {D3DVSD_STREAM(2), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()},
        {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_UBYTE4), D3DVSD_END()},
        {D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()},
        {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()},
        {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_TOKEN_CONSTMEM << D3DVSD_TOKENTYPESHIFT, D3DVSD_END()},
        // The fixed function reads the normal as three floats only, and needs a position.
        {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3), D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_D3DCOLOR),
         D3DVSD_END()},
        {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_FLOAT3), D3DVSD_END()},
    };
    for (size_t i = 0; i < declarations.size(); ++i)
    {
        DWORD handle = 7;
        EXPECT_EQ(m_device->CreateVertexShader(declarations[i].data(), nullptr, &handle, 0), D3DERR_INVALIDCALL) << i;
    }
    DWORD handle = 0;
    // The declaration is acceptable here and only the usage flag is refused. This is the extra 1
    // in the log count below.
    EXPECT_EQ(m_device->CreateVertexShader(kPositionOnly, nullptr, &handle, D3DUSAGE_WRITEONLY), D3DERR_INVALIDCALL);
    // A lower bound, so a refusal may log more than one line but a silent one makes the count fall
    // short.
    EXPECT_GE(log.Lines().size(), cases.size() + declarations.size() + 1);
}

// The constant file ends at c95, for writing and for reading, and a range that crosses the end is
// refused as a whole.
TEST_F(CShaderTest, ConstantsStopAtC95)
{
    CLogCapture log;
    const float two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(m_device->SetVertexShaderConstant(94, two, 2), D3D_OK);
    // Starts at a valid register but needs c96 as well. The read-back below shows that nothing was
    // written: c95 still holds 5 to 8, where a partial write would have left 1 to 4.
    EXPECT_EQ(m_device->SetVertexShaderConstant(95, two, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->SetVertexShaderConstant(96, two, 1), D3DERR_INVALIDCALL);
    float read[8] = {};
    EXPECT_EQ(m_device->GetVertexShaderConstant(94, read, 2), D3D_OK);
    EXPECT_EQ(std::memcmp(read, two, sizeof(two)), 0);
    EXPECT_EQ(m_device->GetVertexShaderConstant(95, read, 2), D3DERR_INVALIDCALL);
    // Two refused writes and one refused read, one line each. The successful calls add none.
    EXPECT_EQ(log.Lines().size(), 3u);
}

// Follows one handle through its life: creation, reading its tokens back, selection, deletion
// while current, and then refusal by the calls that take it.
TEST_F(CShaderTest, HandlesTokensAndDeletion)
{
    CLogCapture log;
    const std::vector<DWORD> function = Assemble("vs.1.1\nmov oPos, v0\n");
    DWORD shader = 0;
    // Software processing is accepted and changes nothing.
    ASSERT_EQ(m_device->CreateVertexShader(kPositionOnly, function.data(), &shader, D3DUSAGE_SOFTWAREPROCESSING),
              D3D_OK);
    EXPECT_EQ(shader & 1, 1u) << "shader handles are odd, FVF codes even";
    DWORD size = 0;
    // A null buffer asks only for the size in bytes, 12 for the three tokens. The vector below is
    // sized from the answer.
    EXPECT_EQ(m_device->GetVertexShaderDeclaration(shader, nullptr, &size), D3D_OK);
    EXPECT_EQ(size, sizeof(kPositionOnly));
    std::vector<DWORD> read(size / 4);
    // Room for one token out of three, which has to be reported as too little.
    DWORD small = 4;
    EXPECT_EQ(m_device->GetVertexShaderDeclaration(shader, read.data(), &small), D3DERR_MOREDATA);
    EXPECT_EQ(m_device->GetVertexShaderDeclaration(shader, read.data(), &size), D3D_OK);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), kPositionOnly));
    size = 0;
    EXPECT_EQ(m_device->GetVertexShaderFunction(shader, nullptr, &size), D3D_OK);
    EXPECT_EQ(size, function.size() * 4);
    read.resize(size / 4);
    EXPECT_EQ(m_device->GetVertexShaderFunction(shader, read.data(), &size), D3D_OK);
    EXPECT_EQ(read, function);
    m_device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE);
    DWORD processing = 0;
    m_device->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &processing);
    EXPECT_EQ(processing, static_cast<DWORD>(TRUE));
    ASSERT_EQ(m_device->SetVertexShader(shader), D3D_OK);
    EXPECT_EQ(m_device->DeleteVertexShader(shader), D3D_OK);
    // Starts at 1 so that the 0 expected below must come from the call.
    DWORD current = 1;
    m_device->GetVertexShader(&current);
    EXPECT_EQ(current, 0u) << "deleting the current shader leaves none set";
    m_device->BeginScene();
    // With no shader selected the device doesn't know the vertex layout, so the draw has to fail.
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kScreen, sizeof(SClipVertex)), D3DERR_INVALIDCALL);
    m_device->EndScene();
    EXPECT_EQ(m_device->DeleteVertexShader(shader), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->SetVertexShader(shader), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->GetVertexShaderFunction(shader, nullptr, &size), D3DERR_INVALIDCALL);
}

// Bad text has to give D3DXERR_INVALIDDATA, no tokens and an error message that starts with the
// line number.
TEST_F(CShaderTest, AssemblerNamesTheFaultyLine)
{
    CLogCapture log;
    const char* faulty[] = {
        "mov oPos, v0",                        // no version
        "vs.1.1\nmov oPos, v0\nfoo r0, v0",    // no such instruction
        "vs.1.1\nmov oPos, v0.q",              // bad swizzle
        "vs.1.1\nmov oPos, v0\nmov r0.yx, v0", // mask out of order
        "vs.1.1\nmov oPos, v0\ndef c0, 1, 2, 3, 4",
        "vs.1.1\nmov oPos, c[a1.x]",
        "vs.1.1\nmov oPos, r12", // checked like CreateVertexShader
        "vs.1.1\nmov oD0, v0",   // no position
    };
    for (const char* text : faulty)
    {
        ID3DXBuffer* tokens = nullptr;
        ID3DXBuffer* errors = nullptr;
        EXPECT_EQ(D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), 0, nullptr, &tokens, &errors),
                  D3DXERR_INVALIDDATA)
            << text;
        EXPECT_EQ(tokens, nullptr);
        // A null buffer would crash the Release that follows, so this check ends the test instead
        // of continuing.
        ASSERT_NE(errors, nullptr) << text;
        errors->Release();
    }
    ID3DXBuffer* tokens = nullptr;
    ID3DXBuffer* errors = nullptr;
    const char second[] = "vs.1.1\nmov oPos, v0\nmov r0, v99x\n";
    ASSERT_EQ(D3DXAssembleShader(second, sizeof(second) - 1, 0, nullptr, &tokens, &errors), D3DXERR_INVALIDDATA);
    // rfind with a start of 0 can match only at the beginning, so this tests for a prefix.
    EXPECT_EQ(std::string(static_cast<const char*>(errors->GetBufferPointer())).rfind("line 3:", 0), 0u);
    errors->Release();
}

// oFog is the fog factor itself, interpolated per vertex: colour x f + fog colour x (1 - f); with table fog the
// depth decides instead, as for the fixed pipeline. oPts sizes points in pixels.
TEST_F(CShaderTest, FogFactorAndPointSizeComeFromTheShader)
{
    const DWORD shader = Create(kPositionOnly, Assemble("vs.1.1\nmov oPos, v0\nmov oD0, c0\nmov oFog.x, c1.x\n"
                                                        "mov oPts.x, c1.y\n"));
    const float blue[4] = {0, 0, 1, 1};
    // x is the fog factor and y the point size in pixels; the shader copies them to oFog and oPts.
    const float factors[4] = {0.25f, 6, 0, 0};
    m_device->SetVertexShaderConstant(0, blue, 1);
    m_device->SetVertexShaderConstant(1, factors, 1);
    DiffuseOnly(m_device);
    m_device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    m_device->SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000);
    m_device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    const int f = 64; // 0.25 of 255, rounded
    // A quarter of the blue and three quarters of the red fog colour: 191 red and 64 blue.
    EXPECT_TRUE(Near(DrawScreen(shader), D3DCOLOR_XRGB(255 - f, 0, f), 2));
    // Table fog from the depth: z 0.5 of the range 0 to 1 halves the colour.
    m_device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    m_device->SetRenderState(D3DRS_FOGSTART, FloatBits(0.0f));
    m_device->SetRenderState(D3DRS_FOGEND, FloatBits(2.0f));
    // Distinguishes the possible sources: the shader's factor would again give 64 of blue, and a z
    // of 0.5 would give (2 - 0.5) / 2 = 0.75, about 191. Only a distance of 1 gives the half
    // expected here.
    EXPECT_TRUE(Near(DrawScreen(shader), D3DCOLOR_XRGB(128, 0, 128), 3)) << "w is 1: (2 - 1) / 2 of the colour";
    // The point below is compared exactly with pure blue, so fog has to be off.
    m_device->SetRenderState(D3DRS_FOGENABLE, FALSE);

    // Converts pixel 32.25 to clip space for a target 64 pixels wide, with y flipped. The quarter
    // pixel keeps the edges of the 6-pixel point away from pixel centres, where rounding could
    // decide coverage either way.
    const SClipVertex point = {32.25f / 32 - 1, 1 - 32.25f / 32, 0.5f};
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_device->SetVertexShader(shader);
    m_device->BeginScene();
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof(point)), D3D_OK);
    m_device->EndScene();
    // [29.25, 35.25) holds the pixel centres 30 to 35.
    EXPECT_TRUE(PixelNear(30, 32, 0x0000FF, 0));
    EXPECT_TRUE(PixelNear(35, 32, 0x0000FF, 0));
    EXPECT_TRUE(PixelNear(29, 32, 0, 0));
    EXPECT_TRUE(PixelNear(36, 32, 0, 0));
    m_device->SetVertexShader(D3DFVF_XYZ);
    m_device->DeleteVertexShader(shader);
}
