/*
 * Draws small scenes through the Direct3D 8 device and compares single pixels of the 64-pixel
 * target with colours worked out by hand. A typical test clears, sets its states, draws between
 * BeginScene and EndScene, and then probes points chosen so that a likely mistake would show a
 * different colour. Textures and buffers are unbound before they are released. Two tables drive
 * parameterised tests: lights checked against a reference formula, and writes made after a
 * Present. Others lock the front buffer or ask SDL about the window and the mouse.
 */
#include "D3D8Testing.h"
#include "DeviceFixture.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
// Its three channels differ and none is 0 or 255, so it is told from the pure colours the tests
// draw and shows swapped channels.
constexpr D3DCOLOR kBackground = D3DCOLOR_XRGB(0x20, 0x40, 0x60);

// The layout of D3DFVF_XYZ | D3DFVF_NORMAL: position, then normal, with nothing between. The draws
// pass its size as the stride.
struct SLitVertex
{
    float x, y, z;
    float nx, ny, nz;
};

// The layout of D3DFVF_XYZ | D3DFVF_DIFFUSE. It has no reciprocal w, so it goes through the
// transforms, unlike STlVertex.
struct SPlainVertex
{
    float x, y, z;
    D3DCOLOR diffuse;
};

} // namespace

// The first and the last pixel of the target are probed, which would show a clear that stops short
// at either end.
TEST_F(CDeviceTest, ClearFillsTheTarget)
{
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kBackground, 1.0f, 0),
              D3D_OK);
    EXPECT_TRUE(PixelNear(0, 0, kBackground, 0));
    EXPECT_TRUE(PixelNear(63, 63, kBackground, 0));
}

TEST_F(CDeviceTest, ClearRectanglesStayInside)
{
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
    // The right and bottom edges are exclusive: columns 10 to 29 and rows 20 to 39 are cleared.
    // The probes sit on the last pixel inside and the first one outside.
    const D3DRECT rect = {10, 20, 30, 40};
    ASSERT_EQ(m_device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    EXPECT_TRUE(PixelNear(10, 20, 0xFF0000, 0));
    EXPECT_TRUE(PixelNear(29, 39, 0xFF0000, 0));
    EXPECT_TRUE(PixelNear(30, 20, kBackground, 0));
    EXPECT_TRUE(PixelNear(10, 40, kBackground, 0));
}

// Screen-space rectangles cover exactly the pixels whose centres lie inside them.
TEST_F(CDeviceTest, PretransformedRectangleCoversItsPixels)
{
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    DiffuseOnly(m_device);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    // Covers pixels 16 to 47 each way: a centre on the left or top edge belongs to the rectangle,
    // one on the right or bottom edge does not. Half a pixel of offset would move one of the
    // probes below to the wrong colour.
    DrawRect(16, 16, 48, 48, 0xFFFF0000);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    EXPECT_TRUE(PixelNear(16, 16, 0xFF0000, 0));
    EXPECT_TRUE(PixelNear(47, 47, 0xFF0000, 0));
    EXPECT_TRUE(PixelNear(15, 30, kBackground, 0));
    EXPECT_TRUE(PixelNear(30, 15, kBackground, 0));
    EXPECT_TRUE(PixelNear(48, 30, kBackground, 0));
    EXPECT_TRUE(PixelNear(30, 48, kBackground, 0));
}

// Shader and vertices are given as for any other draw, so the missing BeginScene is what the
// refusal is about.
TEST_F(CDeviceTest, DrawingOutsideASceneIsRefused)
{
    DiffuseOnly(m_device);
    const STlVertex quad[3] = {};
    m_device->SetVertexShader(kTlFvf);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, quad, sizeof(STlVertex)), D3DERR_INVALIDCALL);
}

// With identity transforms +y is the top of the screen, and clockwise triangles face the viewer.
TEST_F(CDeviceTest, ClipSpaceIsUpright_AndClockwiseIsFront)
{
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    DiffuseOnly(m_device);
    m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    // Upper-left quarter, clockwise on screen: top-left, top-right, bottom-left.
    const SPlainVertex front[3] = {{-1, 1, 0.5f, 0xFFFF0000}, {0, 1, 0.5f, 0xFFFF0000}, {-1, 0, 0.5f, 0xFFFF0000}};
    // Lower-right quarter, counter-clockwise: culled by the default mode.
    const SPlainVertex back[3] = {{1, -1, 0.5f, 0xFF00FF00}, {1, 0, 0.5f, 0xFF00FF00}, {0, -1, 0.5f, 0xFF00FF00}};
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, front, sizeof(SPlainVertex)), D3D_OK);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, back, sizeof(SPlainVertex)), D3D_OK);
    m_device->EndScene();
    // The red triangle covers pixels with x + y below 32. Upside down it would show at (4, 60),
    // mirrored at (60, 4); both have to stay background.
    EXPECT_TRUE(PixelNear(4, 4, 0xFF0000));
    EXPECT_TRUE(PixelNear(4, 60, kBackground));
    EXPECT_TRUE(PixelNear(60, 4, kBackground));
    // The second triangle covers this pixel, so background here means that it was culled.
    EXPECT_TRUE(PixelNear(60, 60, kBackground));
    // Culling clockwise triangles instead lets the same counter-clockwise one through, which shows
    // that it was the winding, not the position, that hid it.
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    m_device->BeginScene();
    m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, back, sizeof(SPlainVertex));
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(60, 60, 0x00FF00));
}

// Flat shading gives each triangle the colours of its first vertex, diffuse and specular alike; Gouraud
// blends them.
TEST_F(CDeviceTest, FlatShadingTakesTheFirstVertexColours)
{
    // The members follow the order the vertex format fixes: position with reciprocal w, then
    // diffuse, then specular.
    struct SVertex
    {
        float x, y, z, rhw;
        D3DCOLOR diffuse;
        D3DCOLOR specular;
    };
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The specular colour is added after the texture stages: red 0xFF0000 plus 0x004000 gives the
    // 0xFF4000 expected below.
    m_device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    // A strip over the whole target: the first triangle starts with the red vertex, the second with the
    // blue one; the specular colour of the first vertex of each adds green.
    const SVertex strip[4] = {{0, 0, 0.5f, 1, 0xFFFF0000, 0xFF004000},
                              {64, 0, 0.5f, 1, 0xFF0000FF, 0xFF000000},
                              {0, 64, 0.5f, 1, 0xFF0000FF, 0xFF000000},
                              {64, 64, 0.5f, 1, 0xFF0000FF, 0xFF000000}};
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // This test clears nothing, so the depth test is switched off and the result does not hang on
    // what the depth buffer holds.
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    m_device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    m_device->BeginScene();
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(SVertex)), D3D_OK);
    m_device->EndScene();
    // Upper-left triangle (vertices 0, 1, 2) from vertex 0; lower-right (1, 2, 3) from vertex 1.
    EXPECT_TRUE(PixelNear(4, 4, 0xFF4000, 0));
    // The triangles meet where x + y is 64. This probe and the next have a sum of 60, just inside
    // the first triangle and far from its red vertex, where blended colours would be mostly blue.
    EXPECT_TRUE(PixelNear(40, 20, 0xFF4000, 0));
    EXPECT_TRUE(PixelNear(20, 40, 0xFF4000, 0));
    EXPECT_TRUE(PixelNear(60, 60, 0x0000FF, 0));
    EXPECT_TRUE(PixelNear(50, 40, 0x0000FF, 0));
    m_device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    m_device->BeginScene();
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(SVertex)), D3D_OK);
    m_device->EndScene();
    // A quarter across and a quarter down, vertex 0 weighs 1 - 0.25 - 0.25 = 0.5, so red and blue
    // both come to about 0x80. The loose limits only have to rule out a flat colour.
    const D3DCOLOR blended = Pixel(16, 16);
    EXPECT_GT(blended & 0xFF, 0x40u) << std::hex << blended;
    EXPECT_LT((blended >> 16) & 0xFF, 0xF0u) << std::hex << blended;
}

// Indexed, fanned and lit draws are flat from their first vertex too: for a fan the first after the
// centre, for indices the vertex the first index names, and a lit triangle takes the light of that vertex.
TEST_F(CDeviceTest, FlatShadingFollowsTheFirstVertexOfEveryKindOfDraw)
{
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    m_device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    DiffuseOnly(m_device);
    m_device->SetVertexShader(kTlFvf);
    // The whole target as two triangles of an indexed list whose first index names the green vertex.
    const STlVertex corners[4] = {{0, 0, 0.5f, 1, 0xFFFF0000, 0, 0},
                                  {64, 0, 0.5f, 1, 0xFF00FF00, 0, 0},
                                  {0, 64, 0.5f, 1, 0xFF0000FF, 0, 0},
                                  {64, 64, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    // The first triangle starts with index 1, green, although it also contains vertex 0; the
    // second starts with index 3, white. A device that took the lowest index, or the last one,
    // would show another colour.
    const WORD list[6] = {1, 0, 2, 3, 2, 1};
    m_device->BeginScene();
    ASSERT_EQ(
        m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, list, D3DFMT_INDEX16, corners, sizeof(STlVertex)),
        D3D_OK);
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(8, 8, 0x00FF00, 0));
    EXPECT_TRUE(PixelNear(56, 56, 0xFFFFFF, 0));
    // Four vertices are declared, so index 9 has nothing to name; the whole draw has to be
    // refused.
    const WORD wild[3] = {0, 1, 9};
    m_device->BeginScene();
    EXPECT_EQ(
        m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 1, wild, D3DFMT_INDEX16, corners, sizeof(STlVertex)),
        D3DERR_INVALIDCALL)
        << "an index past the vertices";
    m_device->EndScene();

    // A fan from a vertex buffer: centre red, then blue and white; its one triangle is blue.
    IDirect3DVertexBuffer8* buffer = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(3 * sizeof(STlVertex), D3DUSAGE_WRITEONLY, kTlFvf, D3DPOOL_MANAGED, &buffer),
              D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    // The three fan vertices have three colours, so the pixel tells which one was taken: red the
    // centre, blue the first after it, white the last.
    const STlVertex fan[3] = {corners[0], {64, 0, 0.5f, 1, 0xFF0000FF, 0, 0}, {0, 64, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    std::memcpy(data, fan, sizeof fan);
    buffer->Unlock();
    m_device->SetStreamSource(0, buffer, sizeof(STlVertex));
    m_device->BeginScene();
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 1), D3D_OK);
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(8, 8, 0x0000FF, 0));
    // The stream is unbound first, so that the device no longer refers to the buffer when the test
    // gives it up.
    m_device->SetStreamSource(0, nullptr, 0);
    buffer->Release();

    // Lit: the normals turn from the light to away from it; the triangle takes the first vertex's light.
    D3DLIGHT8 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    // The light travels towards +z, so a normal of (0, 0, -1) faces it fully and one of (0, 0, 1)
    // gets nothing.
    light.Direction = {0, 0, 1};
    m_device->SetLight(0, &light);
    m_device->LightEnable(0, TRUE);
    D3DMATERIAL8 material = {};
    // Under a white light this makes 255, 127.5 and 0, hence 0xFF8000 with a tolerance of 1 for
    // the rounding of the half.
    material.Diffuse = {1, 0.5f, 0, 1};
    m_device->SetMaterial(&material);
    m_device->SetRenderState(D3DRS_LIGHTING, TRUE);
    // Without ambient light the two vertices turned away are black, so any blending would darken
    // the triangle.
    m_device->SetRenderState(D3DRS_AMBIENT, 0);
    struct SLit
    {
        float x, y, z;
        float nx, ny, nz;
    };
    // The world, view and projection transforms are left alone, so these positions are clip
    // coordinates and the triangle covers the upper-left half.
    const SLit lit[3] = {{-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, 1}, {-1, -1, 0.5f, 0, 0, 1}};
    m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
    // Clears to black, so that the blue left by the fan cannot be taken for part of this draw.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    m_device->BeginScene();
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, lit, sizeof(SLit)), D3D_OK);
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(4, 4, 0xFF8000, 1));
    // This probe and the next lie close to the two unlit vertices, where blended light would be
    // nearly black.
    EXPECT_TRUE(PixelNear(50, 8, 0xFF8000, 1));
    EXPECT_TRUE(PixelNear(8, 50, 0xFF8000, 1));
}

TEST_F(CDeviceTest, TexturedQuadModulatesTextureAndDiffuse)
{
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    // The three channels of the texture differ, and the diffuse colour drawn below has one channel
    // full, one half and one zero, so a swapped channel or a missing factor changes the product.
    IDirect3DTexture8* texture = SolidTexture(8, 0xFF80FF40);
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetTexture(0, texture);
    // Stage 0 multiplies its two arguments, the texture and the vertex colour; lighting is off, so
    // the latter arrives as given.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_device->BeginScene();
    DrawRect(0, 0, 64, 64, 0xFFFF8000);
    m_device->EndScene();
    // 0x80 * 0xFF / 255, 0xFF * 0x80 / 255, 0x40 * 0 / 255.
    EXPECT_TRUE(PixelNear(32, 32, 0x808000));
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

// Texel rows go top to bottom and columns left to right, as in Direct3D.
TEST_F(CDeviceTest, TextureKeepsItsOrientation)
{
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    // Four colours, one for each quarter. A flip in either direction or a swap of u and v would
    // move at least two of them.
    IDirect3DTexture8* texture = QuadrantTexture(m_device);
    TextureOnly(m_device);
    m_device->SetTexture(0, texture);
    m_device->BeginScene();
    DrawRect(0, 0, 64, 64, 0xFFFFFFFF);
    m_device->EndScene();
    // The probes lie deep inside each quarter, away from the borders, so filtering at the seams
    // cannot reach them.
    EXPECT_TRUE(PixelNear(8, 8, 0xFF0000));
    EXPECT_TRUE(PixelNear(56, 8, 0x00FF00));
    EXPECT_TRUE(PixelNear(8, 56, 0x0000FF));
    EXPECT_TRUE(PixelNear(56, 56, 0xFFFFFF));
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

// A screen-space quad whose vertices all give a reciprocal w of 0 is drawn as with 1, its texture laid flat,
// where the reciprocal itself would put it at infinity.
TEST_F(CDeviceTest, AReciprocalWOfZeroDrawsAsOne)
{
    IDirect3DTexture8* texture = QuadrantTexture(m_device);
    TextureOnly(m_device);
    m_device->SetTexture(0, texture);
    // Both values go through the same checks, so 0 has to give the very picture that 1 gives.
    for (float rhw : {0.0f, 1.0f})
    {
        SCOPED_TRACE(rhw);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
        // The quad covers only the upper-left quarter. That leaves room to see geometry thrown
        // outward by a division by zero.
        const STlVertex quad[4] = {{0, 0, 0.5f, rhw, 0xFFFFFFFF, 0, 0},
                                   {32, 0, 0.5f, rhw, 0xFFFFFFFF, 1, 0},
                                   {0, 32, 0.5f, rhw, 0xFFFFFFFF, 0, 1},
                                   {32, 32, 0.5f, rhw, 0xFFFFFFFF, 1, 1}};
        m_device->SetVertexShader(kTlFvf);
        m_device->BeginScene();
        ASSERT_EQ(D3D_OK, m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(STlVertex)));
        m_device->EndScene();
        EXPECT_TRUE(PixelNear(4, 4, 0xFF0000));
        EXPECT_TRUE(PixelNear(28, 4, 0x00FF00));
        EXPECT_TRUE(PixelNear(4, 28, 0x0000FF));
        EXPECT_TRUE(PixelNear(28, 28, 0xFFFFFF));
        // Outside the quad, diagonally and to the right, the clear colour has to remain.
        EXPECT_TRUE(PixelNear(48, 48, kBackground, 0));
        EXPECT_TRUE(PixelNear(40, 10, kBackground, 0));
    }
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(CDeviceTest, AlphaBlendingMixesWithTheTarget)
{
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    DiffuseOnly(m_device);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Source alpha weighs the new colour and its complement the old one, so the two shares add up
    // to one and neither channel can overflow.
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_device->BeginScene();
    // The vertex alpha 0x80 is 128 of 255, a little more than half, which is why red ends one step
    // above blue.
    DrawRect(0, 0, 64, 64, 0x80FF0000);
    m_device->EndScene();
    // red * 128/255 + blue * 127/255
    EXPECT_TRUE(PixelNear(32, 32, 0x80007F));
}

TEST_F(CDeviceTest, AlphaTestDropsFragments)
{
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    DiffuseOnly(m_device);
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    m_device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    // A fragment passes only with an alpha above the reference: 0x40 is dropped on the left and
    // 0xC0 passes on the right. Blending is not switched on, so the alpha decides nothing else.
    m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    m_device->BeginScene();
    DrawRect(0, 0, 32, 64, 0x40FF0000);
    DrawRect(32, 0, 64, 64, 0xC000FF00);
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(16, 32, kBackground, 0));
    EXPECT_TRUE(PixelNear(48, 32, 0x00FF00, 0));
}

// Drawn from a vertex and an index buffer, so the buffer path is covered as well.
TEST_F(CDeviceTest, DepthTestAndDepthWrite)
{
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    DiffuseOnly(m_device);
    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    // Five layers of four corners in one buffer; layer i owns vertices i * 4 to i * 4 + 3.
    ASSERT_EQ(
        m_device->CreateVertexBuffer(5 * 4 * sizeof(STlVertex), D3DUSAGE_WRITEONLY, kTlFvf, D3DPOOL_MANAGED, &vertices),
        D3D_OK);
    ASSERT_EQ(
        m_device->CreateIndexBuffer(6 * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices),
        D3D_OK);
    struct SLayer
    {
        float z;
        D3DCOLOR colour;
    };
    // The depths are not in order, so each draw below asks the depth test something new: 0.6 loses
    // to 0.3, 0.2 wins, 0.1 is drawn without being stored, and 0.15 tells what was stored.
    const SLayer layers[5] = {
        {0.3f, 0xFFFF0000}, {0.6f, 0xFF00FF00}, {0.2f, 0xFF0000FF}, {0.1f, 0xFFFFFF00}, {0.15f, 0xFF00FFFF}};
    BYTE* data = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
    auto* v = reinterpret_cast<STlVertex*>(data);
    for (int i = 0; i < 5; ++i)
    {
        // Corners in the order top-left, top-right, bottom-left, bottom-right, which the six
        // indices join into two clockwise triangles.
        v[i * 4 + 0] = {0, 0, layers[i].z, 1, layers[i].colour, 0, 0};
        v[i * 4 + 1] = {64, 0, layers[i].z, 1, layers[i].colour, 0, 0};
        v[i * 4 + 2] = {0, 64, layers[i].z, 1, layers[i].colour, 0, 0};
        v[i * 4 + 3] = {64, 64, layers[i].z, 1, layers[i].colour, 0, 0};
    }
    ASSERT_EQ(vertices->Unlock(), D3D_OK);
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    const WORD quad[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data, quad, sizeof(quad));
    ASSERT_EQ(indices->Unlock(), D3D_OK);
    m_device->SetVertexShader(kTlFvf);
    m_device->SetStreamSource(0, vertices, sizeof(STlVertex));
    auto drawLayer = [&](int i)
    {
        // In Direct3D 8 the base vertex goes with the index buffer, not with the draw. The same
        // six indices then reach any layer: for layer 2 the base is 8 and index 3 reads vertex 11.
        m_device->SetIndices(indices, static_cast<UINT>(i * 4));
        EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    };
    m_device->BeginScene();
    drawLayer(0);
    drawLayer(1);
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(32, 32, 0xFF0000, 0)) << "farther layer must fail the depth test";
    m_device->BeginScene();
    drawLayer(2);
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(32, 32, 0x0000FF, 0));
    // Layer 3 at 0.1 still passes the test and colours the pixel, but the stored depth has to stay
    // 0.2.
    m_device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    m_device->BeginScene();
    drawLayer(3);
    m_device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    // 0.15 is nearer than 0.2 and farther than 0.1. Had layer 3 stored its depth, this draw would
    // fail and the pixel would stay yellow.
    drawLayer(4);
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(32, 32, 0x00FFFF, 0)) << "the unwritten layer must leave depth 0.2 behind";
    m_device->SetStreamSource(0, nullptr, 0);
    m_device->SetIndices(nullptr, 0);
    vertices->Release();
    indices->Release();
}

// Shadow volumes count in the stencil buffer with wrapping increments and decrements, then darken
// where the count is not zero.
TEST_F(CDeviceTest, StencilIncrementAndDecrementPasses)
{
    // The stencil starts at 0, which the counting below depends on.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFFFFFFFF, 1.0f, 0);
    DiffuseOnly(m_device);
    m_device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    m_device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // With colour and depth writes both off, the two counting passes change nothing but the
    // stencil.
    m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    m_device->BeginScene();
    // Columns 0 to 47 go from 0 to 1.
    m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    DrawRect(0, 0, 48, 64, 0xFFFF0000);
    // Columns 16 to 47 return from 1 to 0; columns 48 to 63 go from 0 below zero and wrap to the
    // highest value. A decrement that stopped at zero would leave them at 0 and undarkened.
    m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
    DrawRect(16, 0, 64, 64, 0xFFFF0000);
    m_device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    // The last pass draws where the count is not the reference 0, and sets the counts it passes
    // back to zero.
    m_device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
    m_device->SetRenderState(D3DRS_STENCILREF, 0);
    m_device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_ZERO);
    DrawRect(0, 0, 64, 64, 0xFF404040);
    m_device->EndScene();
    // Column 8 was only counted up, column 32 up and down again, column 56 only down.
    EXPECT_TRUE(PixelNear(8, 32, 0x404040, 0));
    EXPECT_TRUE(PixelNear(32, 32, 0xFFFFFF, 0));
    EXPECT_TRUE(PixelNear(56, 32, 0x404040, 0)) << "a decrement below zero must wrap";
}

TEST_F(CDeviceTest, Dxt1TextureDecodes)
{
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // The pitch of a compressed texture is that of a row of blocks: four texels wide is one block
    // of 8 bytes.
    EXPECT_EQ(locked.Pitch, 8);
    // Colour 0 pure red (5:6:5 0xF800), colour 1 pure blue (0x001F); two rows of index 0, two of index 1.
    const BYTE block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x55, 0x55};
    // Each of the last four bytes holds one row of 2-bit indices, the top row first: 0x00 gives
    // index 0 four times and 0x55 gives index 1 four times.
    std::memcpy(locked.pBits, block, 8);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    TextureOnly(m_device);
    m_device->SetTexture(0, texture);
    m_device->BeginScene();
    DrawRect(0, 0, 64, 64, 0xFFFFFFFF);
    m_device->EndScene();
    // Each texel row is 16 pixels high, so pixel row 8 lies in the first and row 56 in the last.
    EXPECT_TRUE(PixelNear(32, 8, 0xFF0000));
    EXPECT_TRUE(PixelNear(32, 56, 0x0000FF));
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(CDeviceTest, PalettedTextureFollowsItsPalette)
{
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Columns 0 and 1 hold index 0, columns 2 and 3 index 1. Rows are reached through the pitch,
    // which may be wider than the four texels.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            static_cast<BYTE*>(locked.pBits)[y * locked.Pitch + x] = x < 2 ? 0 : 1;
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    PALETTEENTRY palette[256] = {};
    // A palette entry lists red, green, blue and a last byte, not the B, G, R order of a D3DCOLOR;
    // these two are green and magenta.
    palette[0] = {0, 255, 0, 255};
    palette[1] = {255, 0, 255, 255};
    // The entries go to palette 3, not 0, so a device that ignored the selection on the next line
    // would draw from another palette.
    ASSERT_EQ(m_device->SetPaletteEntries(3, palette), D3D_OK);
    ASSERT_EQ(m_device->SetCurrentTexturePalette(3), D3D_OK);
    TextureOnly(m_device);
    m_device->SetTexture(0, texture);
    m_device->BeginScene();
    DrawRect(0, 0, 64, 64, 0xFFFFFFFF);
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(8, 32, 0x00FF00, 0));
    EXPECT_TRUE(PixelNear(56, 32, 0xFF00FF, 0));
    // The palette changes after the texture has been drawn with it, while the texture stays bound
    // and unlocked. Anything the device worked out from the old entries has to be renewed for the
    // next draw.
    palette[0] = {255, 0, 0, 255};
    ASSERT_EQ(m_device->SetPaletteEntries(3, palette), D3D_OK);
    m_device->BeginScene();
    DrawRect(0, 0, 64, 64, 0xFFFFFFFF);
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(8, 32, 0xFF0000, 0)) << "changed entries must reach the texture";
    PALETTEENTRY back[256];
    ASSERT_EQ(m_device->GetPaletteEntries(3, back), D3D_OK);
    // Entry 1 was set before the change and sent again with it, so it has to read back as magenta
    // still.
    EXPECT_EQ(back[1].peBlue, 255);
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(CDeviceTest, RenderIntoATextureThenDrawWithIt)
{
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* depth = nullptr;
    // Both getters hand out references. The surfaces are needed to put the window's target back
    // later and are released at the end.
    ASSERT_EQ(m_device->GetRenderTarget(&backBuffer), D3D_OK);
    ASSERT_EQ(m_device->GetDepthStencilSurface(&depth), D3D_OK);
    ASSERT_EQ(m_device->SetRenderTarget(surface, nullptr), D3D_OK);
    D3DVIEWPORT8 viewport;
    m_device->GetViewport(&viewport);
    // Setting a render target resets the viewport to the whole of it, 32 here rather than the
    // window's 64. Otherwise the clear and the draw would work with the wrong size.
    EXPECT_EQ(viewport.Width, 32u);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    DiffuseOnly(m_device);
    m_device->BeginScene();
    // The upper half turns green over the red clear, so the two halves tell whether the picture is
    // upside down when it is sampled.
    DrawRect(0, 0, 32, 16, 0xFF00FF00);
    m_device->EndScene();
    // The texture has to stop being the target before it is read from in the next scene.
    ASSERT_EQ(m_device->SetRenderTarget(backBuffer, depth), D3D_OK);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    TextureOnly(m_device);
    m_device->SetTexture(0, texture);
    m_device->BeginScene();
    DrawRect(0, 0, 64, 64, 0xFFFFFFFF);
    m_device->EndScene();
    // The 32 texels are stretched over 64 pixels: pixel row 8 reads about texel row 4, which is
    // green, and row 56 about row 28, which is red.
    EXPECT_TRUE(PixelNear(32, 8, 0x00FF00));
    EXPECT_TRUE(PixelNear(32, 56, 0xFF0000));
    m_device->SetTexture(0, nullptr);
    surface->Release();
    backBuffer->Release();
    depth->Release();
    texture->Release();
}

TEST_F(CDeviceTest, RenderIntoCubeFacesThenSampleThem)
{
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(m_device->CreateCubeTexture(16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube),
              D3D_OK);
    IDirect3DSurface8* backBuffer = nullptr;
    IDirect3DSurface8* depth = nullptr;
    m_device->GetRenderTarget(&backBuffer);
    m_device->GetDepthStencilSurface(&depth);
    // In the order of D3DCUBEMAP_FACES: +x red, -x green, +y blue, -y yellow, +z cyan, -z magenta.
    const D3DCOLOR faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (int face = 0; face < 6; ++face)
    {
        IDirect3DSurface8* surface = nullptr;
        ASSERT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &surface), D3D_OK);
        ASSERT_EQ(m_device->SetRenderTarget(surface, nullptr), D3D_OK);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, faces[face], 1.0f, 0);
        // The surface is still the current target here; the device holds its own reference until
        // another target is set.
        surface->Release();
    }
    m_device->SetRenderTarget(backBuffer, depth);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    TextureOnly(m_device);
    m_device->SetTexture(0, cube);
    // The texture coordinate has three parts, a direction into the cube, which the format below
    // has to declare with D3DFVF_TEXCOORDSIZE3.
    struct SCubeVertex
    {
        float x, y, z, rhw;
        float u, v, w;
    };
    const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0);
    m_device->SetVertexShader(fvf);
    // All four corners get the same direction, so the whole strip samples a single point of one
    // face.
    auto quad = [&](float x0, float x1, float u, float v, float w)
    {
        const SCubeVertex q[4] = {{x0, 0, 0.5f, 1, u, v, w},
                                  {x1, 0, 0.5f, 1, u, v, w},
                                  {x0, 64, 0.5f, 1, u, v, w},
                                  {x1, 64, 0.5f, 1, u, v, w}};
        EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(SCubeVertex)), D3D_OK);
    };
    m_device->BeginScene();
    // The direction (1, 0, 0) hits the first face, red; (0, 0, -1) on the next line hits the last,
    // magenta. Between them they try an early and a late face.
    quad(0, 32, 1, 0, 0);
    quad(32, 64, 0, 0, -1);
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(16, 32, 0xFF0000));
    EXPECT_TRUE(PixelNear(48, 32, 0xFF00FF));
    m_device->SetTexture(0, nullptr);
    backBuffer->Release();
    depth->Release();
    cube->Release();
}

namespace
{
// One light and the name its test is listed under; the expected colour is not stored but worked
// out by ReferenceLighting.
struct SLightCase
{
    const char* name;
    D3DLIGHT8 light;
};

// What has no parameter stays zero, such as the quadratic attenuation and the light's own ambient
// and specular colours, except the falloff, which is 1 and makes the penumbra linear. Theta and
// phi are whole cone angles in radians. Directional lights use neither range nor attenuation, so
// the table gives them 0.
D3DLIGHT8 Light(D3DLIGHTTYPE type, D3DVECTOR position, D3DVECTOR direction, D3DCOLORVALUE diffuse, float range,
                float a0, float a1 = 0.0f, float theta = 0.0f, float phi = 0.0f)
{
    D3DLIGHT8 l = {};
    l.Type = type;
    l.Position = position;
    l.Direction = direction;
    l.Diffuse = diffuse;
    l.Range = range;
    l.Attenuation0 = a0;
    l.Attenuation1 = a1;
    l.Falloff = 1.0f;
    l.Theta = theta;
    l.Phi = phi;
    return l;
}

// The diffuse colour Direct3D's lighting gives a vertex at p with normal n under a white material and no
// ambient light: N.L times the light's diffuse, times attenuation, times the spot factor.
D3DCOLOR ReferenceLighting(const D3DLIGHT8& l, D3DVECTOR p, D3DVECTOR n)
{
    float lx, ly, lz, attenuation = 1.0f, spot = 1.0f;
    if (l.Type == D3DLIGHT_DIRECTIONAL)
    {
        const float length =
            std::sqrt(l.Direction.x * l.Direction.x + l.Direction.y * l.Direction.y + l.Direction.z * l.Direction.z);
        // The light shines along its direction, so the vector from the vertex to the light is the
        // opposite one.
        lx = -l.Direction.x / length, ly = -l.Direction.y / length, lz = -l.Direction.z / length;
    }
    else
    {
        lx = l.Position.x - p.x, ly = l.Position.y - p.y, lz = l.Position.z - p.z;
        const float d = std::sqrt(lx * lx + ly * ly + lz * lz);
        lx /= d, ly /= d, lz /= d;
        // Past the range the light gives nothing, as for the case with range 3 and a quad at
        // distance 5. With attenuation 1 + 0.2 d and d = 5.05 the factor is 1 / 2.01, about 0.498;
        // N.L of 0.990 brings the channel to 126.
        attenuation = d > l.Range ? 0.0f : 1.0f / (l.Attenuation0 + l.Attenuation1 * d + l.Attenuation2 * d * d);
        if (l.Type == D3DLIGHT_SPOT)
        {
            const float length = std::sqrt(l.Direction.x * l.Direction.x + l.Direction.y * l.Direction.y +
                                           l.Direction.z * l.Direction.z);
            // The cosine of the angle between the spot's axis and the line from the light to the
            // vertex: 1 on the axis, smaller farther out. The minus sign is there because lx, ly
            // and lz point back to the light.
            const float rho = -(lx * l.Direction.x + ly * l.Direction.y + lz * l.Direction.z) / length;
            const float cosTheta = std::cos(l.Theta / 2), cosPhi = std::cos(l.Phi / 2);
            // A larger cosine is a smaller angle, so the inner cone is the upper limit. In the
            // penumbra case rho is 0.9901 between cos 0.2 = 0.9801 and cos 0.05 = 0.9988, which
            // gives a factor of about 0.54.
            spot = rho > cosTheta  ? 1.0f
                   : rho <= cosPhi ? 0.0f
                                   : std::pow((rho - cosPhi) / (cosTheta - cosPhi), l.Falloff);
        }
    }
    // A surface turned away from the light gets zero, not negative light.
    const float ndotl = std::max(0.0f, n.x * lx + n.y * ly + n.z * lz);
    // The product is held at 1 before it is scaled, so a bright light saturates a channel and does
    // not spill into the next one.
    auto channel = [&](float c)
    { return static_cast<DWORD>(std::lround(std::min(1.0f, c * ndotl * attenuation * spot) * 255.0f)); };
    return D3DCOLOR_XRGB(channel(l.Diffuse.r), channel(l.Diffuse.g), channel(l.Diffuse.b));
}

// A small quad at z = 5 facing the camera; its corners lie 8 degrees off the view axis. Lighting is per
// vertex, and all four corners see the same light, so the centre shows the corner value.
const SLightCase kLightCases[] = {
    {"DirectionalHeadOn", Light(D3DLIGHT_DIRECTIONAL, {0, 0, 0}, {0, 0, 1}, {1, 0.5f, 0.25f, 1}, 0, 0)},
    {"DirectionalAtSixtyDegrees", Light(D3DLIGHT_DIRECTIONAL, {0, 0, 0}, {0, -0.8660254f, 0.5f}, {1, 1, 1, 1}, 0, 0)},
    {"PointWithAttenuation", Light(D3DLIGHT_POINT, {0, 0, 0}, {0, 0, 1}, {1, 1, 1, 1}, 100, 1, 0.2f)},
    {"PointOutOfRange", Light(D3DLIGHT_POINT, {0, 0, 0}, {0, 0, 1}, {1, 1, 1, 1}, 3, 1)},
    {"SpotInsideTheCone", Light(D3DLIGHT_SPOT, {0, 0, 0}, {0, 0, 1}, {1, 1, 1, 1}, 100, 1, 0, 0.4f, 0.8f)},
    {"SpotInThePenumbra", Light(D3DLIGHT_SPOT, {0, 0, 0}, {0, 0, 1}, {1, 1, 1, 1}, 100, 1, 0, 0.1f, 0.4f)},
    {"SpotOutsideTheCone", Light(D3DLIGHT_SPOT, {0, 0, 0}, {1, 0, 1}, {1, 1, 1, 1}, 100, 1, 0, 0.4f, 0.8f)},
};

// Joins the device fixture to a table row, so each light gets a device of its own and no enabled
// light carries over into the next case.
class CLightTest : public CDeviceTest, public ::testing::WithParamInterface<SLightCase>
{
};
} // namespace

TEST_P(CLightTest, LitQuad)
{
    const SLightCase& c = GetParam();
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    const D3DMATRIX projection = PerspectiveMatrix(3.14159265f / 2, 1.0f, 1.0f, 100.0f);
    m_device->SetTransform(D3DTS_PROJECTION, &projection);
    D3DMATERIAL8 material = {};
    // A white material leaves the light's own colour as the result, which is what the reference
    // formula assumes.
    material.Diffuse = {1, 1, 1, 1};
    m_device->SetMaterial(&material);
    m_device->SetRenderState(D3DRS_LIGHTING, TRUE);
    m_device->SetRenderState(D3DRS_AMBIENT, 0);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // The index is far too large for a plain array of lights, so the device has to look lights up
    // by number.
    ASSERT_EQ(m_device->SetLight(0x7FFFFFF3, &c.light), D3D_OK) << "any 32-bit index names a light";
    ASSERT_EQ(m_device->LightEnable(0x7FFFFFF3, TRUE), D3D_OK);
    const float h = 0.5f;
    // At z = 5 with a 90 degree view, half a unit is 0.1 * 32 = 3.2 pixels, so the quad covers
    // roughly pixels 29 to 35 around the probed centre. The normals point at the camera.
    const SLitVertex quad[4] = {{-h, h, 5, 0, 0, -1}, {h, h, 5, 0, 0, -1}, {-h, -h, 5, 0, 0, -1}, {h, -h, 5, 0, 0, -1}};
    m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
    m_device->BeginScene();
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SLitVertex)), D3D_OK);
    m_device->EndScene();
    // One corner stands for all four. The tolerance of 3 leaves room for rounding between the
    // device's arithmetic and the formula's.
    EXPECT_TRUE(PixelNear(32, 32, ReferenceLighting(c.light, {h, h, 5}, {0, 0, -1}), 3));
}

// The row's name becomes part of the test's name, so names have to be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Lights, CLightTest, ::testing::ValuesIn(kLightCases),
                         [](const ::testing::TestParamInfo<SLightCase>& info) { return info.param.name; });

// Projective texturing: camera-space positions through a texture matrix and the divide by the third
// coordinate lay the texture exactly over the screen.
TEST_F(CDeviceTest, CameraSpacePositionWithProjectedTransform)
{
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    const D3DMATRIX projection = PerspectiveMatrix(3.14159265f / 2, 1.0f, 1.0f, 100.0f);
    m_device->SetTransform(D3DTS_PROJECTION, &projection);
    IDirect3DTexture8* texture = QuadrantTexture(m_device);
    TextureOnly(m_device);
    m_device->SetTexture(0, texture);
    // The vertices carry no texture coordinates; the stage takes the position in camera space in
    // their place.
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    // Three coordinates leave the matrix, and the first two are divided by the third at each
    // pixel.
    m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    // u = (x/2 + z/2) / z, v = (-y/2 + z/2) / z
    D3DMATRIX m = {};
    // Vectors multiply from the left, so each column makes one output: u = x/2 + z/2, v = -y/2 +
    // z/2, and the third is z itself. The corner (-4, 4, 4) gives (0, 0, 4), the texture's top
    // left; (6, -6, 6) gives (6, 6, 6), which divides to (1, 1).
    m._11 = 0.5f;
    m._22 = -0.5f;
    m._31 = 0.5f;
    m._32 = 0.5f;
    m._33 = 1.0f;
    m._44 = 1.0f;
    m_device->SetTransform(D3DTS_TEXTURE0, &m);
    struct SPosition
    {
        float x, y, z;
    };
    // Tilted in depth, so the divide matters.
    const SPosition quad[4] = {{-4, 4, 4}, {6, 6, 6}, {-4, -4, 4}, {6, -6, 6}};
    m_device->SetVertexShader(D3DFVF_XYZ);
    m_device->BeginScene();
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SPosition)), D3D_OK);
    m_device->EndScene();
    // Each quarter of the screen shows its own quarter of the texture although the right side lies
    // deeper; without the divide the coordinates would run up to 6 and be clamped.
    EXPECT_TRUE(PixelNear(8, 8, 0xFF0000));
    EXPECT_TRUE(PixelNear(56, 8, 0x00FF00));
    EXPECT_TRUE(PixelNear(8, 56, 0x0000FF));
    EXPECT_TRUE(PixelNear(56, 56, 0xFFFFFF));
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(CDeviceTest, PresentCopiesToTheFrontBuffer)
{
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    D3DDISPLAYMODE screen;
    // GetFrontBuffer fills a picture of the whole screen, so the surface is made in the size of
    // the display mode.
    ASSERT_EQ(m_device->GetDisplayMode(&screen), D3D_OK);
    IDirect3DSurface8* front = nullptr;
    ASSERT_EQ(m_device->CreateImageSurface(screen.Width, screen.Height, D3DFMT_A8R8G8B8, &front), D3D_OK);
    // With the window in the desktop's corner, the first pixel of the screen picture is the first
    // pixel of the window.
    SDL_SetWindowPosition(m_window, 0, 0);
    ASSERT_EQ(m_device->GetFrontBuffer(front), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(front->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The surface has an alpha channel and the presented pixel comes back opaque.
    EXPECT_EQ(static_cast<DWORD*>(locked.pBits)[0], 0xFF123456u);
    front->UnlockRect();
    front->Release();
}

// After Present the front buffer keeps the presented picture and the back buffer its own (the device keeps what
// was drawn), whatever is written next; both are read top row first.
namespace
{
// One way of writing after a Present. The function gets a render-target texture and an image
// filled with kWritten, and uses whichever it needs; the two colours say what the back buffer has
// to hold afterwards.
struct SAfterPresentCase
{
    const char* name;
    void (*write)(IDirect3DDevice8* device, IDirect3DSurface8* texture, IDirect3DSurface8* image);
    D3DCOLOR backAt0;   // the back buffer at (2, 2) after the write
    D3DCOLOR backAt40;  // and at (40, 40)
};

constexpr D3DCOLOR kPresentedTop = 0xFF0000FF;    // rows 0 to 31 of the presented picture
constexpr D3DCOLOR kPresentedBottom = 0xFFFF0000; // rows 32 to 63
constexpr D3DCOLOR kWritten = 0xFF00FF00;

// Takes corner coordinates that may lie outside the target; the clear is cut to what it covers.
void ClearRect(IDirect3DDevice8* device, LONG x1, LONG y1, LONG x2, LONG y2)
{
    const D3DRECT rect = {x1, y1, x2, y2};
    device->Clear(1, &rect, D3DCLEAR_TARGET, kWritten, 1.0f, 0);
}

// The rows range from writes that replace the whole back buffer to writes that touch a corner of
// it or none. The partial ones cover at most 16 by 16 pixels, so (2, 2) changes and (40, 40) keeps
// the presented colour. The lambdas capture nothing, which lets them be stored as plain function
// pointers.
const SAfterPresentCase kAfterPresentCases[] = {
    {"WholeClear", [](IDirect3DDevice8* d, IDirect3DSurface8*, IDirect3DSurface8*)
     { d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kWritten, 1.0f, 0); }, kWritten, kWritten},
    {"ClearOfARectangleCoveringAll", [](IDirect3DDevice8* d, IDirect3DSurface8*, IDirect3DSurface8*)
     { ClearRect(d, -5, -5, 100, 100); }, kWritten, kWritten},
    {"ClearOfARectangle", [](IDirect3DDevice8* d, IDirect3DSurface8*, IDirect3DSurface8*)
     { ClearRect(d, 0, 0, 8, 8); }, kWritten, kPresentedBottom},
    {"ClearInASmallerViewport",
     [](IDirect3DDevice8* d, IDirect3DSurface8*, IDirect3DSurface8*)
     {
         // A clear without rectangles is confined to the viewport, so this one is a partial write
         // although its arguments look like those of a whole clear.
         const D3DVIEWPORT8 viewport = {0, 0, 16, 16, 0.0f, 1.0f};
         d->SetViewport(&viewport);
         d->Clear(0, nullptr, D3DCLEAR_TARGET, kWritten, 1.0f, 0);
     },
     kWritten, kPresentedBottom},
    {"ClearOfTheDepthOnly", [](IDirect3DDevice8* d, IDirect3DSurface8*, IDirect3DSurface8*)
     { d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0); }, kPresentedTop, kPresentedBottom},
    {"Draw",
     [](IDirect3DDevice8* d, IDirect3DSurface8*, IDirect3DSurface8*)
     {
         struct SVertex
         {
             float x, y, z, rhw;
             D3DCOLOR diffuse;
         };
         const SVertex quad[4] = {{0, 0, 0.5f, 1, kWritten}, {8, 0, 0.5f, 1, kWritten}, {0, 8, 0.5f, 1, kWritten},
                                  {8, 8, 0.5f, 1, kWritten}};
         DiffuseOnly(d);
         // The depth test is off, so the small quad is drawn whatever the depth buffer holds.
         d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
         d->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
         d->BeginScene();
         d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex));
         d->EndScene();
     },
     kWritten, kPresentedBottom},
    {"CopyIntoTheBackBuffer",
     [](IDirect3DDevice8* d, IDirect3DSurface8*, IDirect3DSurface8* image)
     {
         // The back buffer comes with a reference, given up after the copy.
         IDirect3DSurface8* back = nullptr;
         d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
         const RECT from = {0, 0, 8, 8};
         const POINT to = {0, 0};
         d->CopyRects(image, &from, 1, back, &to);
         back->Release();
     },
     kWritten, kPresentedBottom},
    {"WholeClearOfAnotherTarget",
     [](IDirect3DDevice8* d, IDirect3DSurface8* texture, IDirect3DSurface8*)
     {
         // The current target and depth surface are kept so that they can be put back. The clear
         // goes to the texture, so neither probe of the back buffer may change.
         IDirect3DSurface8* back = nullptr;
         IDirect3DSurface8* depth = nullptr;
         d->GetRenderTarget(&back);
         d->GetDepthStencilSurface(&depth);
         d->SetRenderTarget(texture, nullptr);
         d->Clear(0, nullptr, D3DCLEAR_TARGET, kWritten, 1.0f, 0);
         d->SetRenderTarget(back, depth);
         back->Release();
         depth->Release();
     },
     kPresentedTop, kPresentedBottom},
    {"SecondPresentThenWholeClear",
     [](IDirect3DDevice8* d, IDirect3DSurface8*, IDirect3DSurface8*)
     {
         // The second Present shows the same picture again, as nothing was written in between, so
         // the front buffer's expected colours hold for this row too.
         d->Present(nullptr, nullptr, nullptr, nullptr);
         d->Clear(0, nullptr, D3DCLEAR_TARGET, kWritten, 1.0f, 0);
     },
     kWritten, kWritten},
};

} // namespace

class CAfterPresentTest : public CDeviceTest, public ::testing::WithParamInterface<SAfterPresentCase>
{
};

// The order matters: a picture is presented, then the row's write is made, and only then are both
// buffers read. The front buffer has to show the picture from before the write. A further Present
// then has to bring the written back buffer to the front.
TEST_P(CAfterPresentTest, TheFrontBufferKeepsThePresentedPictureAndTheBackBufferItsOwn)
{
    const SAfterPresentCase& c = GetParam();
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                      &texture),
              D3D_OK);
    IDirect3DSurface8* target = nullptr;
    texture->GetSurfaceLevel(0, &target);
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(m_device->CreateImageSurface(kSize, kSize, D3DFMT_X8R8G8B8, &image), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(image->LockRect(&locked, nullptr, 0), D3D_OK);
    // Fills the image with kWritten row by row through the pitch, for the row of the table that
    // copies from it.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = kWritten;
    image->UnlockRect();
    // A picture whose rows differ, so that one turned over is told from the right one.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kPresentedBottom, 1.0f, 0);
    // Rows 0 to 31; the rest keeps the colour of the whole clear before it.
    const D3DRECT top = {0, 0, kSize, kSize / 2};
    m_device->Clear(1, &top, D3DCLEAR_TARGET, kPresentedTop, 1.0f, 0);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    c.write(m_device, target, image);
    // Exact colours are asked for, since clears and copies involve no blending or filtering.
    EXPECT_TRUE(PixelNear(2, 2, c.backAt0, 0));
    EXPECT_TRUE(PixelNear(40, 40, c.backAt40, 0));

    D3DDISPLAYMODE screen;
    ASSERT_EQ(m_device->GetDisplayMode(&screen), D3D_OK);
    IDirect3DSurface8* front = nullptr;
    ASSERT_EQ(m_device->CreateImageSurface(screen.Width, screen.Height, D3DFMT_A8R8G8B8, &front), D3D_OK);
    // Places the window at the desktop's origin, so the screen coordinates read below are also the
    // window's.
    SDL_SetWindowPosition(m_window, 0, 0);
    ASSERT_EQ(m_device->GetFrontBuffer(front), D3D_OK);
    ASSERT_EQ(front->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Reads through the lock structure by reference, so it follows the second lock below as well.
    // It may be called only between LockRect and UnlockRect.
    auto at = [&](int x, int y)
    { return *reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4); };
    EXPECT_EQ(at(2, 2), kPresentedTop);
    EXPECT_EQ(at(40, 40), kPresentedBottom);
    // The last column on either side of the border between the halves: row 31 is still the top
    // colour and row 32 the bottom one. A picture that is turned over or off by one row fails
    // here.
    EXPECT_EQ(at(kSize - 1, kSize / 2 - 1), kPresentedTop);
    EXPECT_EQ(at(kSize - 1, kSize / 2), kPresentedBottom);
    front->UnlockRect();

    // What is presented next is the back buffer as written.
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // The same surface is filled again, so the earlier lock has to be ended before this.
    ASSERT_EQ(m_device->GetFrontBuffer(front), D3D_OK);
    ASSERT_EQ(front->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(at(2, 2), c.backAt0);
    EXPECT_EQ(at(40, 40), c.backAt40);
    front->UnlockRect();
    front->Release();
    image->Release();
    target->Release();
    texture->Release();
}

INSTANTIATE_TEST_SUITE_P(Writes, CAfterPresentTest, ::testing::ValuesIn(kAfterPresentCases),
                         [](const ::testing::TestParamInfo<SAfterPresentCase>& info) { return info.param.name; });

// The front buffer is read as the whole screen: the window's client area where it lies on the desktop, the
// rest black; a surface of the window's size is too small.
TEST_F(CDeviceTest, TheFrontBufferIsTheScreenWithTheWindowAtItsPlace)
{
    // A small desktop of a known size, so its edges and the uncovered part can be checked whatever
    // display the test runs on.
    const D3DDISPLAYMODE desktop = {160, 120, 60, D3DFMT_X8R8G8B8};
    const std::vector<D3DDISPLAYMODE> modes = {desktop};
    ND3D8Test::SetAdapterModes(&modes, &desktop);
    SDL_SetWindowPosition(m_window, 30, 20);
    int x = 0, y = 0;
    SDL_GetWindowPosition(m_window, &x, &y);
    // Stops the test if the window system did not place the window as asked; the coordinates below
    // would then mean nothing.
    ASSERT_EQ(30, x);
    ASSERT_EQ(20, y);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    IDirect3DSurface8* small = nullptr;
    ASSERT_EQ(m_device->CreateImageSurface(kSize, kSize, D3DFMT_A8R8G8B8, &small), D3D_OK);
    // The window's 64 by 64 is less than the 160 by 120 of the desktop, so the call has to be
    // refused rather than filled in part.
    EXPECT_EQ(m_device->GetFrontBuffer(small), D3DERR_INVALIDCALL);
    small->Release();
    IDirect3DSurface8* front = nullptr;
    ASSERT_EQ(m_device->CreateImageSurface(160, 120, D3DFMT_A8R8G8B8, &front), D3D_OK);
    ASSERT_EQ(m_device->GetFrontBuffer(front), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(front->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto at = [&](int px, int py)
    { return *reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + py * locked.Pitch + px * 4); };
    // The window covers columns 30 to 93 and rows 20 to 83. Its first and last pixel are checked,
    // then the neighbours just outside at column 29, row 19 and column 94.
    EXPECT_EQ(at(x, y), 0xFF123456u);
    EXPECT_EQ(at(x + kSize - 1, y + kSize - 1), 0xFF123456u);
    EXPECT_EQ(at(x - 1, y), 0xFF000000u);
    EXPECT_EQ(at(x, y - 1), 0xFF000000u);
    EXPECT_EQ(at(x + kSize, y + kSize - 1), 0xFF000000u);
    EXPECT_EQ(at(0, 0), 0xFF000000u);
    EXPECT_EQ(at(159, 119), 0xFF000000u);
    front->UnlockRect();
    front->Release();
    // Takes the made-up desktop away again; the list and mode given above are locals of this test.
    ND3D8Test::SetAdapterModes(nullptr, nullptr);
}

TEST_F(CDeviceTest, UnchangedStateReusesItsPrograms)
{
    DiffuseOnly(m_device);
    m_device->BeginScene();
    DrawRect(0, 0, 8, 8, 0xFFFF0000);
    // Taken after the first draw, when whatever this state needs has been built.
    const size_t programs = ND3D8Test::ProgramCount(m_device);
    // Only the vertex colour differs from the first rectangle. That is data and not state, so ten
    // more draws may not add a program.
    for (int i = 0; i < 10; ++i)
        DrawRect(0, 0, 8, 8, 0xFF00FF00);
    m_device->EndScene();
    EXPECT_EQ(ND3D8Test::ProgramCount(m_device), programs);
    EXPECT_EQ(programs, 2u);
}

TEST_F(CDeviceTest, LuminanceBumpMappingAndPremodulateAreRefusedAtDraw)
{
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    const STlVertex quad[3] = {};
    m_device->SetVertexShader(kTlFvf);
    for (DWORD op : {D3DTOP_BUMPENVMAPLUMINANCE, D3DTOP_PREMODULATE})
    {
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, op);
        // Any number but 0 serves as a marker: the refused call has to set the count to 0 itself.
        DWORD passes = 7;
        EXPECT_EQ(m_device->ValidateDevice(&passes), D3DERR_UNSUPPORTEDCOLOROPERATION);
        EXPECT_EQ(passes, 0u);
        m_device->BeginScene();
        // The draw has to fail with the same code as the validation, not go ahead with some other
        // operation in its place.
        EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, quad, sizeof(STlVertex)),
                  D3DERR_UNSUPPORTEDCOLOROPERATION)
            << op;
        m_device->EndScene();
    }
    // The colour operation goes back to a supported one first, so the refusal that follows can
    // only come from the alpha operation.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_BUMPENVMAP);
    EXPECT_EQ(m_device->ValidateDevice(nullptr), D3DERR_UNSUPPORTEDCOLOROPERATION) << "bump mapping is for colours";
}

// Screen-space vertices keep their depth whatever depth range the viewport has.
TEST_F(CDeviceTest, PretransformedDepthIgnoresTheViewportRange)
{
    // The range 0.5 to 1 would turn a depth of 0.55 into 0.5 + 0.55 * 0.5 = 0.775, behind the
    // cleared 0.6.
    const D3DVIEWPORT8 viewport = {0, 0, kSize, kSize, 0.5f, 1.0f};
    ASSERT_EQ(m_device->SetViewport(&viewport), D3D_OK);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 0.6f, 0);
    DiffuseOnly(m_device);
    m_device->BeginScene();
    // 0.55 passes against 0.6 as it stands and 0.65 on the next line fails. If the range were
    // applied, both would fail and the left half would stay background.
    DrawRect(0, 0, 32, 64, 0xFFFF0000, 0.55f);
    DrawRect(32, 0, 64, 64, 0xFF00FF00, 0.65f);
    m_device->EndScene();
    EXPECT_TRUE(PixelNear(16, 32, 0xFF0000, 0));
    EXPECT_TRUE(PixelNear(48, 32, kBackground, 0));
}

// Indices and vertices from the application's memory; blend weights in the vertex are skipped over while
// vertex blending is off.
TEST_F(CDeviceTest, IndexedDrawingFromUserMemoryWithBlendWeights)
{
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    DiffuseOnly(m_device);
    // The weight lies between position and colour, as D3DFVF_XYZB1 orders them. A device that
    // forgot it would take the weight's bits for the colour.
    struct SWeighted
    {
        float x, y, z;
        float weight;
        D3DCOLOR diffuse;
    };
    // Vertex 0 is never indexed and lies far outside the view; it makes the smallest index 1, so
    // the offset into the caller's array is tried as well.
    const SWeighted vertices[5] = {{9, 9, 9, 9, 0},
                                   {0, 1, 0.5f, 0.25f, 0xFF00FF00},
                                   {1, 1, 0.5f, 0.25f, 0xFF00FF00},
                                   {0, -1, 0.5f, 0.25f, 0xFF00FF00},
                                   {1, -1, 0.5f, 0.25f, 0xFF00FF00}};
    const WORD indices[6] = {1, 2, 3, 3, 2, 4};
    m_device->SetVertexShader(D3DFVF_XYZB1 | D3DFVF_DIFFUSE);
    m_device->BeginScene();
    // The range starts at index 1 and holds four vertices, 1 to 4; the indices still count from
    // the start of the array, not from the range.
    ASSERT_EQ(m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 1, 4, 2, indices, D3DFMT_INDEX16, vertices,
                                               sizeof(SWeighted)),
              D3D_OK);
    m_device->EndScene();
    // The quad spans clip x from 0 to 1, the right half of the target, so the left probe keeps the
    // background.
    EXPECT_TRUE(PixelNear(48, 32, 0x00FF00, 0));
    EXPECT_TRUE(PixelNear(16, 32, kBackground, 0));
    // Same draw with blending switched on: the weights would now have a meaning, and the call has
    // to report that it cannot honour them.
    m_device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
    m_device->BeginScene();
    EXPECT_EQ(m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 1, 4, 2, indices, D3DFMT_INDEX16, vertices,
                                               sizeof(SWeighted)),
              D3DERR_INVALIDCALL)
        << "vertex blending is refused, not ignored";
    m_device->EndScene();
}

TEST_F(CDeviceTest, TextureAddressModesWrapAndClamp)
{
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    // Two texels, red then green, so that the colour tells which one a coordinate reached.
    static_cast<DWORD*>(locked.pBits)[0] = 0xFFFF0000;
    static_cast<DWORD*>(locked.pBits)[1] = 0xFF00FF00;
    texture->UnlockRect(0);
    TextureOnly(m_device);
    m_device->SetTexture(0, texture);
    // u runs from 0 to 2 over 64 pixels, so each texel is 16 pixels wide and the right half lies
    // beyond the texture.
    const STlVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                               {64, 0, 0.5f, 1, 0xFFFFFFFF, 2, 0},
                               {0, 64, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                               {64, 64, 0.5f, 1, 0xFFFFFFFF, 2, 1}};
    m_device->SetVertexShader(kTlFvf);
    for (DWORD address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP})
    {
        m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, address);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
        m_device->BeginScene();
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(STlVertex)), D3D_OK);
        m_device->EndScene();
        EXPECT_TRUE(PixelNear(8, 32, 0xFF0000, 0));
        EXPECT_TRUE(PixelNear(24, 32, 0x00FF00, 0));
        // Pixel 40 has u of about 1.25. Wrapping takes it back to 0.25, the red texel; clamping
        // holds it at the last one, green.
        EXPECT_TRUE(PixelNear(40, 32, address == D3DTADDRESS_WRAP ? 0xFF0000 : 0x00FF00, 0)) << address;
    }
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(CDeviceTest, CursorTakesAnArgbSurface)
{
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(m_device->CreateImageSurface(32, 32, D3DFMT_A8R8G8B8, &image), D3D_OK);
    // SDL's offscreen driver has no cursors; there the call reports that instead of pretending.
    const bool cursors = std::string(SDL_GetCurrentVideoDriver()) != "offscreen";
    EXPECT_EQ(m_device->SetCursorProperties(2, 3, image), cursors ? D3D_OK : D3DERR_INVALIDCALL);
    // The image is 32 pixels wide, so a hot spot at column 40 lies outside it. This has to fail
    // with or without cursor support.
    EXPECT_EQ(m_device->SetCursorProperties(40, 3, image), D3DERR_INVALIDCALL) << "hot spot outside";
    image->Release();
    // The pointer is used again for a surface without alpha, which is refused whatever the hot
    // spot.
    ASSERT_EQ(m_device->CreateImageSurface(32, 32, D3DFMT_R5G6B5, &image), D3D_OK);
    EXPECT_EQ(m_device->SetCursorProperties(0, 0, image), D3DERR_INVALIDCALL);
    image->Release();
    // ShowCursor returns the state before the call: hidden at first, then shown.
    EXPECT_EQ(m_device->ShowCursor(TRUE), FALSE);
    EXPECT_EQ(m_device->ShowCursor(FALSE), TRUE);
}

// The cursor position is on the desktop: with the window's client area at (30, 20), the desktop point
// (40, 32) is the window's (10, 12).
TEST_F(CDeviceTest, TheCursorPositionIsOnTheDesktop)
{
    SDL_SetWindowPosition(m_window, 30, 20);
    int x = 0, y = 0;
    SDL_GetWindowPosition(m_window, &x, &y);
    ASSERT_EQ(30, x);
    ASSERT_EQ(20, y);
    // The position is given in desktop coordinates, the window's corner plus (10, 12).
    m_device->SetCursorPosition(x + 10, y + 12, D3DCURSOR_IMMEDIATE_UPDATE);
    // SDL updates the mouse state it reports as it handles events, so they are pumped before the
    // state is asked for.
    SDL_PumpEvents();
    // Starting at -1 shows a query that wrote nothing.
    int inWindowX = -1, inWindowY = -1;
    SDL_GetMouseState(&inWindowX, &inWindowY);
    EXPECT_EQ(10, inWindowX);
    EXPECT_EQ(12, inWindowY);
}

// Generated coordinates look up a cube map: camera-space positions ahead of the viewer hit +z, the normal
// of a quad facing the viewer and the eye vector reflected off it both hit -z.
TEST_F(CDeviceTest, GeneratedCoordinatesLookUpACubeMap)
{
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(m_device->CreateCubeTexture(4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    // The colours follow the face order +x, -x, +y, -y, +z, -z, so cyan below means +z and magenta
    // means -z.
    const D3DCOLOR faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (int face = 0; face < 6; ++face)
    {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = faces[face];
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
    }
    const D3DMATRIX projection = PerspectiveMatrix(3.14159265f / 2, 1.0f, 1.0f, 100.0f);
    m_device->SetTransform(D3DTS_PROJECTION, &projection);
    TextureOnly(m_device);
    m_device->SetTexture(0, cube);
    // The quad faces the camera at z = 5 and reaches one unit each way, 6.4 pixels around the
    // centre. The normals are (0, 0, -1).
    const SLitVertex quad[4] = {{-1, 1, 5, 0, 0, -1}, {1, 1, 5, 0, 0, -1}, {-1, -1, 5, 0, 0, -1}, {1, -1, 5, 0, 0, -1}};
    m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
    const std::pair<DWORD, D3DCOLOR> cases[] = {{D3DTSS_TCI_CAMERASPACEPOSITION, 0x00FFFF},
                                                {D3DTSS_TCI_CAMERASPACENORMAL, 0xFF00FF},
                                                {D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, 0xFF00FF}};
    // The probe is the centre of the view, where the three generated directions are nearly along
    // the z axis: the position (0, 0, 5), the normal (0, 0, -1), and the eye vector turned back by
    // the reflection.
    for (const auto& c : cases)
    {
        m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, c.first);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
        m_device->BeginScene();
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SLitVertex)), D3D_OK);
        m_device->EndScene();
        EXPECT_TRUE(PixelNear(32, 32, c.second, 0)) << std::hex << c.first;
    }
    m_device->SetTexture(0, nullptr);
    cube->Release();
}

// A compressed texture draws the texels its blocks decode to, four colours or three and a transparent one, and
// again after a lock has changed its blocks.
TEST_F(CDeviceTest, ACompressedTextureDrawsItsDecodedTexelsAndItsChangedBlocks)
{
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(8, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture), D3D_OK);
    // Red then blue: four colours, the two between them; blue then red: the middle and a transparent one. Every row
    // holds the indices 0, 1, 2, 3.
    const std::uint8_t blocks[16] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4,
                                     0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // The two colours are read as little-endian numbers, and their order picks the mode: 0xF800
    // above 0x001F gives four opaque colours, the other way round gives three and a transparent
    // one. 0xE4 is 11 10 01 00 in bits, and the lowest pair is the leftmost texel.
    std::memcpy(locked.pBits, blocks, sizeof blocks);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    TextureOnly(m_device);
    m_device->SetTexture(0, texture);
    // Point sampling keeps each texel one flat colour, so the probes read decoded values and not
    // mixtures of neighbours.
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    // With source alpha blending the transparent texel lets the clear colour through, which is how
    // its alpha of 0 becomes visible.
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // Clears and draws with the states as they are. It is used before and after the block changes,
    // so only the texture's contents can make a difference.
    const auto draw = [&]
    {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF404040, 1.0f, 0);
        m_device->BeginScene();
        DrawRect(0, 0, kSize, kSize, 0xFFFFFFFF);
        m_device->EndScene();
    };
    draw();
    // Each texel is 8 pixels wide.
    const D3DCOLOR expected[8] = {0xFF0000, 0x0000FF, 0xAA0055, 0x5500AA, 0x0000FF, 0xFF0000, 0x800080, 0x404040};
    // The probes are texel centres, pixels 4, 12 and so on to 60. The in-between colours are
    // thirds, 255 * 2 / 3 = 170 = 0xAA and 85 = 0x55, in the first block and the half, 0x80, in
    // the second.
    for (int texel = 0; texel < 8; ++texel)
        EXPECT_TRUE(PixelNear(8 * texel + 4, 24, expected[texel])) << "texel " << texel;

    // The first block all green.
    const std::uint8_t green[8] = {0xE0, 0x07, 0xE0, 0x07, 0x00, 0x00, 0x00, 0x00};
    // A compressed texture is changed by whole blocks, so the rectangle is the first block's 4 by
    // 4 texels and the lock points at its 8 bytes.
    const RECT first = {0, 0, 4, 4};
    ASSERT_EQ(texture->LockRect(0, &locked, &first, 0), D3D_OK);
    // Both colours are 0x07E0, full green in 5:6:5, and all indices are 0, so the block is green
    // throughout.
    std::memcpy(locked.pBits, green, sizeof green);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    // The texture stayed bound during the lock; this draw has to pick up the new block without
    // another SetTexture.
    draw();
    EXPECT_TRUE(PixelNear(4, 24, 0x00FF00)) << "the changed block";
    // The block's last texel was 0x5500AA before, so green here shows that the block changed
    // across its width and not just at its first texel.
    EXPECT_TRUE(PixelNear(28, 24, 0x00FF00));
    EXPECT_TRUE(PixelNear(36, 24, 0x0000FF)) << "the other block as it was";
    EXPECT_TRUE(PixelNear(60, 24, 0x404040));
    m_device->SetTexture(0, nullptr);
    texture->Release();
}
