/*
 * Checks the fixed-function pixel path by drawing a few triangles at a time and comparing pixels
 * with colours worked out on the CPU. For the texture operations, a table row supplies both the
 * stage states sent to the device and the formula from which Expected predicts the colour. The
 * other tests set up one feature each by hand: dot product, temporary register, fog, specular,
 * missing texture. They share one pattern: set states, clear, draw between BeginScene and
 * EndScene, then test the pixel, so a leftover from an earlier draw can't pass for a result.
 */
#include "DeviceFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace
{
// Channels as fractions of 1, the scale on which the blending formulas are written; values may
// leave 0..1 only in a formula's result, which Expected clamps.
struct SColour
{
    float r, g, b, a;
};

// Unpacks alpha from the top byte, then red, green and blue. Alpha needs no mask because D3DCOLOR
// is unsigned and the shift leaves only its byte. 0x604080C0 becomes r 0.251, g 0.502, b 0.753, a
// 0.376.
SColour FromArgb(D3DCOLOR c)
{
    return {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, (c >> 24) / 255.0f};
}

// The two colours differ in every channel, alpha included, so mixing up the arguments or taking
// alpha from the wrong source changes the expected result.
constexpr D3DCOLOR kDiffuse = 0x604080C0;
constexpr D3DCOLOR kFactor = 0xA02010F0;

using Formula = std::function<float(float a0, float a1, float a2, float alpha1, float alpha0)>;

// One row drives both sides of the comparison: op and the args go to the device, and the same args
// are evaluated by ArgumentValue and fed to the formula. Rows whose operation has no third
// argument leave arg0 at 0 and ignore a0 and alpha0. A new row must read only the diffuse colour,
// the factor or the current colour, since ArgumentValue knows no texture.
struct SOpCase
{
    const char* name;
    DWORD op;
    DWORD arg1;
    DWORD arg2;
    DWORD arg0;
    Formula formula; // per colour channel, before the clamp to 0..1
};

// The blending formulas of the Direct3D documentation, written out per channel.
const SOpCase kOps[] = {
    {"SelectArg1", D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0,
     [](float, float a1, float, float, float) { return a1; }},
    {"SelectArg2", D3DTOP_SELECTARG2, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0,
     [](float, float, float a2, float, float) { return a2; }},
    {"Modulate", D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0,
     [](float, float a1, float a2, float, float) { return a1 * a2; }},
    {"Modulate2x", D3DTOP_MODULATE2X, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0,
     [](float, float a1, float a2, float, float) { return 2 * a1 * a2; }},
    {"Modulate4x", D3DTOP_MODULATE4X, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0,
     [](float, float a1, float a2, float, float) { return 4 * a1 * a2; }},
    {"Add", D3DTOP_ADD, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0,
     [](float, float a1, float a2, float, float) { return a1 + a2; }},
    {"AddSigned", D3DTOP_ADDSIGNED, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0,
     [](float, float a1, float a2, float, float) { return a1 + a2 - 0.5f; }},
    {"AddSigned2x", D3DTOP_ADDSIGNED2X, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0,
     [](float, float a1, float a2, float, float) { return 2 * (a1 + a2 - 0.5f); }},
    {"Subtract", D3DTOP_SUBTRACT, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0,
     [](float, float a1, float a2, float, float) { return a1 - a2; }},
    {"AddSmooth", D3DTOP_ADDSMOOTH, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0,
     [](float, float a1, float a2, float, float) { return a1 + a2 - a1 * a2; }},
    {"BlendDiffuseAlpha", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TFACTOR, D3DTA_CURRENT, 0,
     [](float, float a1, float a2, float, float)
     {
         // The weight is the vertex alpha, 0x60/255 = 0.376, and not the alpha of either argument.
         // In red the factor's 32 and the diffuse 64 give 32 * 0.376 + 64 * 0.624, about 52.
         const float alpha = FromArgb(kDiffuse).a;
         return a1 * alpha + a2 * (1 - alpha);
     }},
    {"BlendFactorAlpha", D3DTOP_BLENDFACTORALPHA, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0,
     [](float, float a1, float a2, float, float)
     {
         // Here the weight comes from the texture factor, 0xA0/255 = 0.627. In blue that gives 192
         // * 0.627 + 240 * 0.373, about 210.
         const float alpha = FromArgb(kFactor).a;
         return a1 * alpha + a2 * (1 - alpha);
     }},
    {"ModulateAlphaAddColor", D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0,
     [](float, float a1, float a2, float alpha1, float) { return a1 + alpha1 * a2; }},
    {"ModulateColorAddAlpha", D3DTOP_MODULATECOLOR_ADDALPHA, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0,
     [](float, float a1, float a2, float alpha1, float) { return a1 * a2 + alpha1; }},
    {"ModulateInvAlphaAddColor", D3DTOP_MODULATEINVALPHA_ADDCOLOR, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0,
     [](float, float a1, float a2, float alpha1, float) { return (1 - alpha1) * a2 + a1; }},
    {"ModulateInvColorAddAlpha", D3DTOP_MODULATEINVCOLOR_ADDALPHA, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0,
     [](float, float a1, float a2, float alpha1, float) { return (1 - a1) * a2 + alpha1; }},
    {"MultiplyAdd", D3DTOP_MULTIPLYADD, D3DTA_DIFFUSE, D3DTA_TFACTOR, D3DTA_TFACTOR | D3DTA_COMPLEMENT,
     [](float a0, float a1, float a2, float, float) { return a0 + a1 * a2; }},
    {"Lerp", D3DTOP_LERP, D3DTA_DIFFUSE, D3DTA_TFACTOR, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE,
     [](float, float a1, float a2, float, float alpha0) { return alpha0 * a1 + (1 - alpha0) * a2; }},
    // The argument arrives complemented already.
    {"ComplementedArgument", D3DTOP_SELECTARG1, D3DTA_DIFFUSE | D3DTA_COMPLEMENT, D3DTA_TFACTOR, 0,
     [](float, float a1, float, float, float) { return a1; }},
    {"ReplicatedAlpha", D3DTOP_SELECTARG1, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE, 0,
     [](float, float, float, float, float) { return FromArgb(kFactor).a; }},
};

// Index 0 is red, 1 is green and anything else is blue, so alpha can't be reached this way;
// callers read the a field instead.
float Channel(const SColour& c, int i)
{
    return i == 0 ? c.r : i == 1 ? c.g : c.b;
}

// The value of an argument as the stage sees it: its source, complemented or alpha-replicated.
float ArgumentValue(DWORD arg, int channel)
{
    // The mask drops the complement and replicate bits so that only the source is compared.
    // Everything but the factor counts as diffuse, which also holds for D3DTA_CURRENT, because in
    // stage 0 the current colour is the diffuse colour.
    const SColour source = FromArgb((arg & D3DTA_SELECTMASK) == D3DTA_TFACTOR ? kFactor : kDiffuse);
    // Replication picks the value first and the complement is applied to it afterwards, so both
    // flags together mean 1 - alpha. For the factor's red, complement alone gives 1 - 32/255 =
    // 0.875.
    float v = (arg & D3DTA_ALPHAREPLICATE) ? source.a : Channel(source, channel);
    if (arg & D3DTA_COMPLEMENT)
        v = 1 - v;
    return v;
}

// Runs the row's formula once per colour channel and packs the result as an opaque colour; the
// alpha operation plays no part. For MultiplyAdd in red, a0 is 223/255, a1 is 64/255 and a2 is
// 32/255, which makes 223 + 64 * 32 / 255, or 231 as a byte.
D3DCOLOR Expected(const SOpCase& c)
{
    DWORD out[3];
    for (int i = 0; i < 3; ++i)
    {
        // The alpha of the first argument's source without its modifiers. The rows that use alpha1
        // all take plain diffuse as arg1, so it is 0.376 there.
        const float alpha1 = FromArgb((c.arg1 & D3DTA_SELECTMASK) == D3DTA_TFACTOR ? kFactor : kDiffuse).a;
        // With replication forced on, the channel index no longer matters, hence the 0. For Lerp
        // this yields the factor's alpha, 0.627.
        const float alpha0 = ArgumentValue(c.arg0 | D3DTA_ALPHAREPLICATE, 0);
        const float v =
            c.formula(ArgumentValue(c.arg0, i), ArgumentValue(c.arg1, i), ArgumentValue(c.arg2, i), alpha1, alpha0);
        // Clamping has to come before the conversion: Subtract in blue is 192 - 240, and a
        // negative number cast to DWORD would wrap to a huge one. At the other end, Modulate4x in
        // blue reaches about 2.83 and is held at 255.
        out[i] = static_cast<DWORD>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    }
    return D3DCOLOR_XRGB(out[0], out[1], out[2]);
}
} // namespace

// Only stage 0 is configured; stage 1 starts disabled, so what stage 0 computes is what reaches
// the pixel. A wrong colour is reported with the row's name and the loop goes on to the next
// operation.
TEST_F(CDeviceTest, ColourOperationsFollowTheirFormulas)
{
    // With lighting on, the diffuse colour would come from the lighting calculation and the
    // formulas would get other inputs than kDiffuse.
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
    for (const SOpCase& c : kOps)
    {
        // Back to black before each row, so a draw that did nothing can't leave the previous row's
        // colour to be compared.
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        // All four states are written for every row, even arg0 where the operation ignores it, so
        // the result doesn't depend on the order of the table.
        m_device->SetTextureStageState(0, D3DTSS_COLORARG0, c.arg0);
        m_device->BeginScene();
        DrawRect(0, 0, 64, 64, kDiffuse);
        m_device->EndScene();
        EXPECT_TRUE(PixelNear(32, 32, Expected(c), 2)) << c.name;
    }
}

// D3DDOTPRODUCT3 maps both arguments from 0..1 to -1..1 and writes the dot product to every channel.
TEST_F(CDeviceTest, DotProductGoesToEveryChannel)
{
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // A byte can't express zero exactly: 0x80 expands to 0.004. The expected value below therefore
    // uses the same bytes and not the ideal vectors.
    const D3DCOLOR normal = 0xFF8080FF; // (0, 0, 1) as a colour
    const D3DCOLOR light = 0xFF80DADA;  // about (0, 0.71, 0.71)
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, light);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_device->BeginScene();
    DrawRect(0, 0, 64, 64, normal);
    m_device->EndScene();
    // Maps byte 0 to -1 and byte 255 to +1; 0xDA comes out at 0.710.
    auto expand = [](int byte) { return 2.0f * (byte / 255.0f - 0.5f); };
    // Red with red, green with green, blue with blue: 0.00002 + 0.0028 + 0.7098 = 0.7126, which
    // becomes 182 in each channel.
    const float dot = expand(0x80) * expand(0x80) + expand(0x80) * expand(0xDA) + expand(0xFF) * expand(0xDA);
    // A negative dot product, from vectors more than 90 degrees apart, ends at 0 and doesn't wrap
    // in the cast.
    const DWORD v = static_cast<DWORD>(std::lround(std::clamp(dot, 0.0f, 1.0f) * 255.0f));
    EXPECT_TRUE(PixelNear(32, 32, D3DCOLOR_XRGB(v, v, v), 2));
}

// A stage writing to the temporary register leaves the current colour alone for the next stage.
TEST_F(CDeviceTest, ResultIntoTempKeepsCurrent)
{
    // Stage 0 puts the factor's red into the temporary register, and stage 1 adds that register to
    // the current colour. The two colours share no channel, so the sum 0x200000 + 0x004010 =
    // 0x204010 shows both parts; had stage 0 overwritten the current colour, the vertex's green
    // and blue would be gone.
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF200000);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    m_device->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TEMP);
    // A stage's alpha operation starts disabled from stage 1 on, so it is set here to pass the
    // current alpha through unchanged.
    m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_device->BeginScene();
    DrawRect(0, 0, 64, 64, 0xFF004010);
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(32, 32, 0x204010, 1));
}

// Linear fog at half the distance between start and end mixes half the fog colour in, from the table and
// from the vertices alike.
TEST_F(CDeviceTest, LinearFogMixesTheFogColour)
{
    // The 90-degree view makes the visible half-width equal to the depth, so the quad of
    // half-width 5 at depth 5 just fills the target.
    const D3DMATRIX projection = PerspectiveMatrix(3.14159265f / 2, 1.0f, 1.0f, 100.0f);
    m_device->SetTransform(D3DTS_PROJECTION, &projection);
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    m_device->SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000);
    // Render states are DWORDs; a float state such as the fog start travels as the bit pattern of
    // the float, not as a converted integer.
    m_device->SetRenderState(D3DRS_FOGSTART, FloatBits(0.0f));
    m_device->SetRenderState(D3DRS_FOGEND, FloatBits(10.0f));
    struct SVertex
    {
        float x, y, z;
        D3DCOLOR diffuse;
    };
    // Every corner has depth 5, so the linear factor is (10 - 5) / (10 - 0) = 0.5 over the whole
    // quad. White at half strength with half red fog keeps red at 255 and leaves green and blue at
    // 128, the 0xFF8080 tested below. The corner order is clockwise, which the default culling
    // keeps.
    const SVertex quad[4] = {
        {-5, 5, 5, 0xFFFFFFFF}, {5, 5, 5, 0xFFFFFFFF}, {-5, -5, 5, 0xFFFFFFFF}, {5, -5, 5, 0xFFFFFFFF}};
    m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    for (DWORD state : {D3DRS_FOGTABLEMODE, D3DRS_FOGVERTEXMODE})
    {
        // Both modes are cleared before one is set. Otherwise the table mode of the first pass
        // would still be on in the second and could produce the colour that vertex fog is meant to
        // show.
        m_device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        m_device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
        m_device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), D3DFOG_LINEAR);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        m_device->BeginScene();
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex)), D3D_OK);
        m_device->EndScene();
        EXPECT_TRUE(PixelNear(32, 32, 0xFF8080, 2)) << "fog state " << state;
    }
}

// Vertex fog is worked out at the vertices from their view depth, clamped, and interpolated between them:
// on a floor running from 2 to 100 ahead, each row of pixels shows the interpolation of the two ends'
// factors, not the factor of its own depth.
TEST_F(CDeviceTest, VertexFogIsInterpolatedFromTheVertices)
{
    constexpr float kNear = 2.0f;
    constexpr float kFar = 100.0f;
    // The numbers in start, end and density go to the device, while factor repeats them inside its
    // lambda, so change both together. For the linear row, depth 2 gives 48/40, clamped to 1, and
    // depth 100 gives -50/40, clamped to 0.
    struct SCase
    {
        const char* name;
        DWORD mode;
        float start, end, density;
        std::function<float(float depth)> factor;
    };
    const SCase cases[] = {
        {"linear", D3DFOG_LINEAR, 10.0f, 50.0f, 0.0f,
         [](float d) { return std::clamp((50.0f - d) / (50.0f - 10.0f), 0.0f, 1.0f); }},
        {"exp", D3DFOG_EXP, 0.0f, 1.0f, 0.05f, [](float d) { return std::exp(-0.05f * d); }},
        {"exp2", D3DFOG_EXP2, 0.0f, 1.0f, 0.02f, [](float d) { return std::exp(-(0.02f * d) * (0.02f * d)); }},
    };
    // A 90-degree view: a point of the floor (y = -1) at depth z lies on the row where y / z = -1 / z, and
    // pixel centres lie on whole coordinates.
    const D3DMATRIX projection = PerspectiveMatrix(3.14159265f / 2, 1.0f, 1.0f, 200.0f);
    // The planes at 1 and 200 enclose the floor's depths of 2 to 100, so neither end of the floor
    // is cut off by them.
    m_device->SetTransform(D3DTS_PROJECTION, &projection);
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    m_device->SetRenderState(D3DRS_FOGCOLOR, 0xFFFF0000);
    // Table fog is kept off so that the factors can come only from the vertices.
    m_device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    struct SVertex
    {
        float x, y, z;
        D3DCOLOR diffuse;
    };
    const SVertex floor[4] = {{-60, -1, kFar, 0xFFFFFFFF},
                              {60, -1, kFar, 0xFFFFFFFF},
                              {-60, -1, kNear, 0xFFFFFFFF},
                              {60, -1, kNear, 0xFFFFFFFF}};
    m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_device->SetRenderState(D3DRS_FOGVERTEXMODE, c.mode);
        m_device->SetRenderState(D3DRS_FOGSTART, FloatBits(c.start));
        m_device->SetRenderState(D3DRS_FOGEND, FloatBits(c.end));
        m_device->SetRenderState(D3DRS_FOGDENSITY, FloatBits(c.density));
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        m_device->BeginScene();
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, floor, sizeof(SVertex)), D3D_OK);
        m_device->EndScene();
        const float nearFactor = c.factor(kNear);
        const float farFactor = c.factor(kFar);
        // The rows lie below the horizon, where the depth formula would divide by zero, and above
        // the floor's near edge. They are close together at the top because depth changes fastest
        // there.
        for (int row : {33, 34, 36, 40, 44})
        {
            // Inverts the projection of the floor. With a kSize of 64, row 36 gives 1 / (72/64 -
            // 1) = 8.
            const float depth = 1.0f / (2.0f * row / kSize - 1.0f);
            // Linear in view depth, as perspective-correct interpolation is. At depth 8 the linear
            // row gives 1 - 6/98 = 0.939, so green is 239; fog computed per pixel would still be
            // clamped to 1 there and leave 255.
            const float f = nearFactor + (farFactor - nearFactor) * (depth - kNear) / (kFar - kNear);
            // White fading into red fog keeps red at 255, so green and blue alone carry the
            // factor.
            const int g = static_cast<int>(std::lround(255.0f * f));
            EXPECT_TRUE(PixelNear(32, row, D3DCOLOR_XRGB(255, g, g), 3)) << "row " << row << " depth " << depth;
        }
    }
}

// The capabilities claim the fog that is drawn: per vertex, with the range, and per pixel from the distance
// to the eye (the table case of the linear fog test), never from the depth buffer.
TEST_F(CDeviceTest, FogCapabilitiesSayWhatIsDrawn)
{
    D3DCAPS8 caps;
    ASSERT_EQ(m_device->GetDeviceCaps(&caps), D3D_OK);
    // Each bit is tested alone, so a failure prints the one that is absent.
    for (DWORD bit : {D3DPRASTERCAPS_FOGVERTEX, D3DPRASTERCAPS_FOGRANGE, D3DPRASTERCAPS_FOGTABLE, D3DPRASTERCAPS_WFOG})
        EXPECT_EQ(bit, caps.RasterCaps & bit) << std::hex << bit;
    EXPECT_EQ(0u, caps.RasterCaps & D3DPRASTERCAPS_ZFOG);
    EXPECT_EQ(D3DPSHADECAPS_FOGGOURAUD, caps.ShadeCaps & D3DPSHADECAPS_FOGGOURAUD);
}

// Specular light adds after the texture stages when it is enabled, and not otherwise.
TEST_F(CDeviceTest, SpecularAddsWhenEnabled)
{
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    struct SVertex
    {
        float x, y, z, rhw;
        D3DCOLOR diffuse;
        D3DCOLOR specular;
    };
    // Positions with rhw are already in screen space and skip transform and lighting, so the
    // specular colour reaches the pixel as given. Diffuse is pure red and specular pure green,
    // which makes the sum 0x402000 tell plainly whether the addition took place.
    const SVertex quad[4] = {{0, 0, 0.5f, 1, 0xFF400000, 0xFF002000},
                             {64, 0, 0.5f, 1, 0xFF400000, 0xFF002000},
                             {0, 64, 0.5f, 1, 0xFF400000, 0xFF002000},
                             {64, 64, 0.5f, 1, 0xFF400000, 0xFF002000}};
    m_device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    for (BOOL enabled : {FALSE, TRUE})
    {
        m_device->SetRenderState(D3DRS_SPECULARENABLE, enabled);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        m_device->BeginScene();
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex)), D3D_OK);
        m_device->EndScene();
        EXPECT_TRUE(PixelNear(32, 32, enabled ? 0x402000 : 0x400000, 1));
    }
}

// Without a texture, an operation that reads one hands the current value on: a quad drawn untextured with the stage
// selecting the texture shows its own colour, and blends by its own alpha. One that does not read it is left alone.
TEST_F(CDeviceTest, AStageWithoutItsTextureHandsTheCurrentValueOn)
{
    TextureOnly(m_device);
    m_device->SetTexture(0, nullptr);
    // The blue clear makes the alpha visible: 0x80 over it gives red 128 and blue 255 - 128 = 127.
    // A missing texture read as opaque would give full red, and one read as transparent would
    // leave the blue.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_device->BeginScene();
    DrawRect(0, 0, 64, 64, 0x80FF0000);
    m_device->EndScene();
    // Half the red over the blue clear.
    EXPECT_TRUE(PixelNear(32, 32, D3DCOLOR_XRGB(0x80, 0x00, 0x7F), 2));

    // Second half: the operation reads only its second argument, the factor, so the absent texture
    // must not switch the stage off. If it did, the red of the vertices would show.
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF204060);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_device->BeginScene();
    DrawRect(0, 0, 64, 64, 0xFFFF0000);
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(32, 32, 0x204060, 1)) << "the second argument is not the texture";
}
