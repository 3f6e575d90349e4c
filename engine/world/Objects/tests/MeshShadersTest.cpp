// The meshes' shared shaders live with the device: made after the caps are read, deleted before a reset or
// release, and made again after it, so that every mesh kind draws the same after a reset.
#include "BumpedMesh.h"
#include "CreationRecords.h"
#include "DeviceResetListener.h"
#include "DirectionalLight.h"
#include "MeshFamilyFixture.h"
#include "MeshSamples.h"
#include "RadMesh.h"
#include "SkinnedMesh.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace NMeshFamily;

// Reads the shared handles in one fixed order: the skinning program at index 0, the light-map
// declaration at index 1, the bump-mapped shaders from index 2 on. The first test builds its
// expected deletion list from these positions, and the watch takes the same snapshot inside the
// listener calls, so a change of order here has to be followed there.
std::vector<DWORD> SharedShaders()
{
    std::vector<DWORD> shaders = {CSkinnedMesh::_VertexShader(), CRadMesh::_VertexShader()};
    for (unsigned i = 0; i < CBumpedMesh::SHADER_COUNT; ++i)
        shaders.push_back(CBumpedMesh::_VertexShader(i));
    return shaders;
}

// Looks at the shared shaders when the graphics object calls its listeners.
class CShaderWatch : public NGantrova::IDeviceResetListener
{
public:
    void InitVertexShader() override { atInit.push_back(SharedShaders()); }
    void KillVertexShader() override { atKill.push_back(SharedShaders()); }

    // One snapshot per call, so the size of each list also tells how often the listener was
    // called.
    std::vector<std::vector<DWORD>> atInit;
    std::vector<std::vector<DWORD>> atKill;
};

class MeshShadersTest : public MeshFamilyTest
{
};

TEST_F(MeshShadersTest, AResetDeletesAndMakesThemAgainAroundTheListeners)
{
    // A deleted shader reads back as handle 0; there is one zero for each entry of
    // SharedShaders().
    const std::vector<DWORD> none(2 + CBumpedMesh::SHADER_COUNT, 0);
    for (DWORD shader : SharedShaders())
        EXPECT_NE(0u, shader);
    EXPECT_NE(nullptr, CSkinnedMesh::_ProgramText());
    CShaderWatch watch;
    m_graphics->RegisterDeviceResetListener(watch);
    // Emptied after the set-up has made its shaders, so that the records hold only what the reset
    // does.
    Device().shaderCreations.clear();
    Device().shaderDeletions.clear();
    const std::vector<DWORD> before = SharedShaders();

    // Direct3D wants the reset outside a scene, so the open one is ended first and a new one begun
    // afterwards.
    RenderDevice()->EndScene();
    m_graphics->Reset(Windowed());
    ASSERT_EQ(D3D_OK, RenderDevice()->BeginScene());
    ASSERT_EQ(1u, watch.atKill.size());
    EXPECT_EQ(none, watch.atKill[0]) << "deleted before the listeners are told";
    ASSERT_EQ(1u, watch.atInit.size());
    for (DWORD shader : watch.atInit[0])
        EXPECT_NE(0u, shader) << "made before the listeners are told";
    // The light-map declaration, the skinning program, then the six bump-mapped shaders are deleted in turn.
    std::vector<DWORD> deleted = {before[1], before[0]};
    deleted.insert(deleted.end(), before.begin() + 2, before.end());
    EXPECT_EQ(deleted, Device().shaderDeletions);
    // The skinning program, the light-map declaration (no function), then the six bump-mapped shaders.
    ASSERT_EQ(8u, Device().shaderCreations.size());
    EXPECT_TRUE(Device().shaderCreations[0].function);
    EXPECT_FALSE(Device().shaderCreations[1].function);
    for (unsigned i = 2; i < 7; ++i)
        EXPECT_TRUE(Device().shaderCreations[i].function) << i;
    // The last bump-mapped entry, index 2 + 5 = 7, is a declaration without a function, which
    // Direct3D 8 runs through the fixed-function pipeline.
    EXPECT_FALSE(Device().shaderCreations[7].function);
    // The watch is a local object, so it leaves the listener list before it goes out of scope.
    m_graphics->UnregisterDeviceResetListener(watch);
}

// The light-map quad, the skinned triangle and the bump-mapped quad draw the same pixels after a reset.
TEST_F(MeshShadersTest, EveryMeshKindDrawsTheSameAfterAReset)
{
    // Light map: one colour through the second coordinates.
    AddMesh("quad.3do", NObjectsFiles::MeshObject("Quad", {QuadLevel()}));
    AddPicture("white.vyr", 1, 1, {0xFFFFFF});
    AddPicture("map.vyr", 1, 1, {0x4080C0});
    // Stage 0 takes the first texture alone and stage 1 multiplies it by the second, read through
    // coordinate set 1. White times 0x4080C0 leaves 0x4080C0, the colour expected below.
    AddEffect("rad.fx", NObjectsFiles::Effect("SOL0", {"T0", "T1"},
                                              "pass P0\nrender LIGHTING 0\nrender CULLMODE 1\nrender ZENABLE 0\n"
                                              "texture 0 T0\ntexture 1 T1\nstage 0 COLOROP 2\nstage 0 COLORARG1 2\n"
                                              "stage 1 COLOROP 4\nstage 1 COLORARG1 2\nstage 1 COLORARG2 1\n"
                                              "stage 1 TEXCOORDINDEX 1\n"));
    // Stage 0 passes on the diffuse colour alone, so the pixel shows the result of the lighting
    // with no texture in it.
    AddEffect("ambient.fx", NObjectsFiles::Effect("SOL0", {},
                                                  "pass TO\nrender CULLMODE 1\nrender ZENABLE 0\n"
                                                  "stage 0 COLOROP 2\nstage 0 COLORARG1 0\n"));
    NMeshWriter::SObject bumped = NObjectsFiles::MeshObject("Bumped", {QuadLevel()});
    bumped.dataType = 5;
    // Fourteen floats of 4 bytes: position, normal, one coordinate pair and two more three-float
    // vectors. The corners are halved, so on the 320 x 240 target the quad covers x 80 to 240 and
    // y 60 to 180 and leaves (20, 20) black.
    bumped.levels[0].vertexSize = 56;
    bumped.levels[0].vertices.clear();
    const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
    for (const auto& c : corners)
        PutFloats(bumped.levels[0].vertices, {c[0] * 0.5f, c[1] * 0.5f, 0.5f, 0, 0, -1, c[2], c[3], 1, 0, 0, 0, 1, 0});
    AddMesh("bumped.3do", bumped);
    NMeshWriter::SObject skin = NMeshWriter::SampleSkinnedMesh();
    NMeshWriter::SBone bone;
    bone.name = "Bone";
    skin.bones = {bone};
    skin.effects = {21};
    // 12 bytes of position, three 4-byte words and 8 bytes of coordinates; the words are written
    // low byte first.
    skin.levels[0].vertexSize = 32;
    skin.levels[0].vertices.clear();
    const float triangle[3][2] = {{-0.5f, -0.5f}, {0.0f, 0.5f}, {0.5f, -0.5f}};
    for (const auto& p : triangle)
    {
        PutFloats(skin.levels[0].vertices, {p[0], p[1], 0.5f});
        for (std::uint32_t word : {0xFF808000u, 0x00FF0000u, 0u})
            for (int i = 0; i < 4; ++i)
                skin.levels[0].vertices.push_back(std::uint8_t(word >> (8 * i)));
        PutFloats(skin.levels[0].vertices, {0, 0});
    }
    skin.levels[0].fragments = {skin.levels[0].fragments[0]};
    // One triangle over three vertices; its attribute id 21 matches the single entry in the
    // effects list.
    skin.levels[0].fragments[0].range = {21, 0, 1, 0, 3};
    skin.levels[0].fragments[0].bones = {0};
    AddMesh("skin.3do", skin);
    Mount();

    new CTransformationNode("Bone", Root(), CMatrix4x3(), CMatrix4x3());
    auto* holder = new CTransformationNode("Holder", Root(), CMatrix4x3(), CMatrix4x3());
    const NGantrova::SCreateRadMesh radRecord{Root(), "quad.3do", "Wall"};
    auto* rad = dynamic_cast<CRadMesh*>(World().CreateObject("Wall", NGantrova::RTTI_RADMESH, &radRecord));
    const NGantrova::SCreate3DObject bumpRecord{Root(), "bumped.3do", "Bumped"};
    // The same RTTI_3DOBJECT request has to give a bump-mapped mesh here and a skinned one below,
    // so the class follows from the mesh file. A wrong class makes the cast null and the asserts
    // stop the test.
    auto* bump = dynamic_cast<CBumpedMesh*>(World().CreateObject("Bumped", NGantrova::RTTI_3DOBJECT, &bumpRecord));
    const NGantrova::SCreate3DObject skinRecord{holder, "skin.3do", "Skin"};
    auto* skinned = dynamic_cast<CSkinnedMesh*>(World().CreateObject("Skin", NGantrova::RTTI_3DOBJECT, &skinRecord));
    ASSERT_NE(nullptr, rad);
    ASSERT_NE(nullptr, bump);
    ASSERT_NE(nullptr, skinned);
    rad->EffectContainer(0)->Effect("rad.fx");
    rad->EffectContainer(0)->Texture("white.vyr", 0);
    rad->EffectContainer(0)->Texture("map.vyr", 1);
    float* uv = rad->LockTextureCoordStream(0);
    // Four vertices with two floats each, all set to the middle of the light map.
    for (int i = 0; i < 8; ++i)
        uv[i] = 0.5f;
    rad->UnlockTextureCoordStream(0);
    bump->EffectContainer(0)->Effect("ambient.fx");
    D3DMATERIAL8 material = bump->EffectContainer(0)->Material();
    // Full ambient reflection lets the ambient render state 0x306090 through unchanged.
    material.Ambient = {1, 1, 1, 1};
    bump->EffectContainer(0)->Material(material);
    auto* sun = new CDirectionalLight("Sun", Root(), CVector(0, 0, 0, 1), CVector(10, 10, 10, 0));
    sun->Direction(CVector(0, 0, -1, 0));
    // Times 255 this is about 0x80, 0x40, 0xBF, the colour expected of the skinned triangle.
    sun->Diffuse(CVector(0.5f, 0.25f, 0.75f, 1));
    sun->Ambient(CVector(0, 0, 0, 0));
    scratchvector<CBaseLight*> lights;
    lights.push_back(sun);
    skinned->EffectContainer(0)->Effect("ambient.fx");
    skinned->Transform();
    RenderDevice()->SetRenderState(D3DRS_AMBIENT, 0xFF306090);

    // Draws each mesh alone on a black target and returns four pixels: light map, bump-mapped
    // centre, bump-mapped outside, skinned. The _Render results are the triangle counts.
    const auto frame = [&]
    {
        std::vector<D3DCOLOR> pixels;
        Clear(0xFF000000);
        EXPECT_EQ(2u, rad->_Render(NoLights(), 0.0f));
        pixels.push_back(BackBufferPixel(20, 20));
        Clear(0xFF000000);
        EXPECT_EQ(2u, bump->_Render(NoLights(), 0.0f));
        pixels.push_back(BackBufferPixel(160, 120));
        pixels.push_back(BackBufferPixel(20, 20));
        Clear(0xFF000000);
        EXPECT_EQ(1u, skinned->_Render(lights, 0.0f));
        pixels.push_back(BackBufferPixel(160, 130));
        KeepFrame("mesh-shaders-skinned.png", false);
        return pixels;
    };
    const std::vector<D3DCOLOR> before = frame();
    EXPECT_TRUE(Near(before[0] & 0xFFFFFF, 0x4080C0, 2)) << std::hex << before[0];
    EXPECT_TRUE(Near(before[1] & 0xFFFFFF, 0x306090, 2)) << std::hex << before[1];
    EXPECT_EQ(0u, before[2] & 0xFFFFFF);
    EXPECT_TRUE(Near(before[3] & 0xFFFFFF, 0x8040BF, 2)) << std::hex << before[3];
    RenderDevice()->EndScene();
    m_graphics->Reset(Windowed());
    ASSERT_EQ(D3D_OK, RenderDevice()->BeginScene());
    // A reset puts the device's transforms and render states back to their defaults, so those the
    // drawing depends on are set again; the meshes, effects and lights are left as they were.
    const CMatrix4x3 identity;
    RenderDevice()->SetTransform(D3DTS_VIEW, &identity);
    RenderDevice()->SetTransform(D3DTS_PROJECTION, &identity);
    RenderDevice()->SetRenderState(D3DRS_AMBIENT, 0xFF306090);
    // Exact this time, alpha included, whereas the checks against fixed colours allow 2 per
    // channel for rounding.
    EXPECT_EQ(before, frame());
}
} // namespace
