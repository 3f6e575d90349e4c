// Bump-mapped meshes: the pass kinds and light numbers of the pass names, the lights' constants, the packed
// ambient colour, software processing on devices below vertex shaders 1.1, and the per-pixel light on a flat
// quad with a normal map.
#include "BumpedMesh.h"
#include "CreationRecords.h"
#include "DirectionalLight.h"
#include "MeshFamilyFixture.h"
#include "PointLight.h"
#include "RenderModifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace NMeshFamily;
using NObjectsFiles::Effect;
using NObjectsFiles::MeshObject;

// The quad of the light-map tests with tangent (1, 0, 0) and binormal (0, 1, 0), 56 bytes a vertex; one range
// per attribute id, each the whole quad.
NMeshWriter::SObject BumpObject(const std::vector<std::uint32_t>& effects)
{
    NMeshWriter::SLevel level;
    level.fvf = 0x112;
    level.vertexSize = 56;
    const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
    for (const auto& c : corners)
        PutFloats(level.vertices, {c[0], c[1], 0.5f, 0, 0, -1, c[2], c[3], 1, 0, 0, 0, 1, 0});
    level.vertexCount = 4;
    level.indices = {0, 1, 2, 2, 1, 3};
    for (std::uint32_t id : effects)
    {
        NMeshWriter::SAttribute range;
        range.range = {id, 0, 2, 0, 4};
        level.attributes.push_back(range);
    }
    NMeshWriter::SObject object = MeshObject("Bumped", {level}, effects);
    object.dataType = 5;
    return object;
}

std::string Passes(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += "pass " + name + "\nrender CULLMODE 1\nrender ZENABLE 0\n";
    return text;
}

class BumpedMeshTest : public MeshFamilyTest
{
protected:
    void SetUp() override
    {
        MeshFamilyTest::SetUp();
        AddMesh("bump.3do", BumpObject({21}));
        AddMesh("bump2.3do", BumpObject({21, 22}));
        AddPicture("normal.vyr", 2, 2, {0x8080FF, 0x8080FF, 0x8080FF, 0x8080FF});
        // The normal map's dot product with the light in the second colour, times the first colour.
        AddEffect("dot3.fx", Effect("SOL0", {"T0"},
                                    "pass D1\nrender CULLMODE 1\nrender ZENABLE 0\ntexture 0 T0\n"
                                    "stage 0 COLOROP 24\nstage 0 COLORARG1 2\nstage 0 COLORARG2 4\n"
                                    "stage 1 COLOROP 4\nstage 1 COLORARG1 1\nstage 1 COLORARG2 0\n"));
        Mount();
    }

    // A mesh whose containers all draw the technique of the given passes.
    CBumpedMesh* Bumped(const std::vector<std::string>& passes, const char* resource = "bump.3do")
    {
        const std::string effect = "passes" + std::to_string(m_effects++) + ".fx";
        AddEffect(effect, Effect("SOL0", {}, Passes(passes)));
        Mount();
        const NGantrova::SCreate3DObject record{Root(), resource, "Bumped"};
        auto* mesh = dynamic_cast<CBumpedMesh*>(World().CreateObject("Bumped", NGantrova::RTTI_3DOBJECT, &record));
        if (mesh)
            for (unsigned k = 0; k < mesh->EffectContainerNumber(); ++k)
                mesh->EffectContainer(k)->Effect(effect.c_str());
        return mesh;
    }

    // A point light listed before two directional lights: numbered directional first, so the lamp is light 2.
    scratchvector<CBaseLight*>& ThreeLights()
    {
        const CVector centre(0, 0, 0, 1), extent(10, 10, 10, 0);
        auto* lamp = new CPointLight("Lamp", Root(), centre, extent);
        auto* sun = new CDirectionalLight("Sun", Root(), centre, extent);
        auto* moon = new CDirectionalLight("Moon", Root(), centre, extent);
        m_lights = std::make_unique<scratchvector<CBaseLight*>>();
        m_lights->push_back(lamp);
        m_lights->push_back(sun);
        m_lights->push_back(moon);
        return *m_lights;
    }
    // The lights' storage goes back to the scratch pad before the pad goes.
    void TearDown() override
    {
        m_lights.reset();
        MeshFamilyTest::TearDown();
    }

    unsigned m_effects = 0;
    std::unique_ptr<scratchvector<CBaseLight*>> m_lights;
};

TEST_F(BumpedMeshTest, PassNamesChooseTheKindAndTheLights)
{
    const scratchvector<CBaseLight*>& three = ThreeLights();
    const DWORD directional = CBumpedMesh::_VertexShader(CBumpedMesh::SHADER_DIRECTIONAL);
    const DWORD point = CBumpedMesh::_VertexShader(CBumpedMesh::SHADER_POINT);
    const DWORD decal = CBumpedMesh::_VertexShader(CBumpedMesh::SHADER_DECAL);
    const DWORD spec = CBumpedMesh::_VertexShader(CBumpedMesh::SHADER_DIRECTIONAL_SPECULAR);
    const DWORD pointSpec = CBumpedMesh::_VertexShader(CBumpedMesh::SHADER_POINT_SPECULAR);
    for (unsigned i = 0; i < CBumpedMesh::SHADER_COUNT; ++i)
        ASSERT_NE(0u, CBumpedMesh::_VertexShader(i)) << i;
    const scratchvector<CBaseLight*> none;
    const struct
    {
        std::vector<std::string> passes;
        bool lit;
        std::vector<DWORD> shaders; // of both containers in turn
    } cases[] = {
        {{"TO", "D1", "DN"}, true, {decal, directional, directional, point, decal, directional, directional, point}},
        {{"TO"}, false, {decal, decal}},
        {{"T0"}, false, {decal, decal}},
        {{"T0"}, true, {}},
        {{"D3"}, true, {point, point}},
        {{"D4"}, true, {}},
        {{"D2", "DN"}, true, {directional, point, directional, point}},
        {{"S1", "SN"}, true, {spec, spec, pointSpec, spec, spec, pointSpec}},
        // Diffuse and specular passes share one counter.
        {{"D2", "SN"}, true, {directional, pointSpec, directional, pointSpec}},
        // The counter is not reset between containers: the second one has no lights left after the last.
        {{"X1", "DN"}, true, {directional, directional, point}},
        {{"DN"}, false, {}},
    };
    for (const auto& c : cases)
    {
        CBumpedMesh* mesh = Bumped(c.passes, "bump2.3do");
        ASSERT_NE(nullptr, mesh);
        std::string what;
        for (const std::string& p : c.passes)
            what += p + " ";
        what += c.lit ? "lit" : "unlit";
        Device().indexedDraws.clear();
        Device().vertexShaders.clear();
        const unsigned faces = mesh->_Render(c.lit ? three : none, 0.0f);
        EXPECT_EQ(c.shaders.size(), Device().indexedDraws.size()) << what;
        EXPECT_EQ(2 * c.shaders.size(), faces) << what;
        std::vector<DWORD> used;
        for (DWORD shader : Device().vertexShaders)
            if (shader != 0 && shader == (shader | 1))
                used.push_back(shader);
        EXPECT_EQ(c.shaders, used) << what;
        World().DeleteObject(mesh);
    }
}

TEST_F(BumpedMeshTest, FixedFunctionPassesSwitchTheirLightsAndAddNothing)
{
    const scratchvector<CBaseLight*>& three = ThreeLights();
    const struct
    {
        std::vector<std::string> passes;
        std::vector<std::vector<DWORD>> lit; // the light numbers on at each draw
    } cases[] = {
        {{"FA"}, {{0, 1, 2}}},
        {{"FO"}, {{}}},
        {{"F0"}, {}},
        {{"F2"}, {{1}}},
        {{"F4"}, {}},
        // 'N' takes the one light after the last one recorded and then counts every light as done.
        {{"F1", "FN"}, {{0}, {1}}},
        {{"F1", "FN", "FN"}, {{0}, {1}, {}}},
        {{"FN"}, {{0}}},
    };
    for (const auto& c : cases)
    {
        CBumpedMesh* mesh = Bumped(c.passes);
        ASSERT_NE(nullptr, mesh);
        std::string what;
        for (const std::string& p : c.passes)
            what += p + " ";
        Device().indexedDraws.clear();
        Device().lightSwitches.clear();
        EXPECT_EQ(0u, mesh->_Render(three, 0.0f)) << what;
        ASSERT_EQ(c.lit.size(), Device().indexedDraws.size()) << what;
        // The switches: the lights of a draw on, then off again.
        // Light n of the draw: the sun and the moon, then the lamp listed first.
        const auto numbered = [&](DWORD n) { return three[n < 2 ? n + 1 : 0]; };
        std::vector<std::pair<DWORD, bool>> expected;
        for (const auto& lights : c.lit)
        {
            for (DWORD i : lights)
                expected.emplace_back(numbered(i)->_LightIndex(), true);
            for (DWORD i : lights)
                expected.emplace_back(numbered(i)->_LightIndex(), false);
        }
        std::vector<std::pair<DWORD, bool>> switched;
        for (const auto& s : Device().lightSwitches)
            switched.emplace_back(s.index, s.on);
        EXPECT_EQ(expected, switched) << what;
        World().DeleteObject(mesh);
    }
}

TEST_F(BumpedMeshTest, TheAmbientColourIsPackedAndClamped)
{
    IDirect3DDevice8* device = RenderDevice();
    device->SetRenderState(D3DRS_AMBIENT, 0xFF808080);
    // Without lights the ambient pass gets the render ambient back, byte for byte.
    CBumpedMesh* mesh = Bumped({"TO"});
    ASSERT_NE(nullptr, mesh);
    D3DMATERIAL8 material = mesh->EffectContainer(0)->Material();
    material.Ambient = {1, 1, 1, 1};
    mesh->EffectContainer(0)->Material(material);
    Device().constantWrites.clear();
    EXPECT_EQ(2u, mesh->_Render(scratchvector<CBaseLight*>(), 0.0f));
    std::array<float, 4> c23{};
    for (const auto& w : Device().constantWrites)
        if (w.reg == 23)
            c23 = w.value;
    EXPECT_EQ((std::array<float, 4>{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1.0f}), c23);
    World().DeleteObject(mesh);

    // A diffuse pass writes the packed colour as the texture factor: sums above 1 clamp, ties go to even.
    const CVector centre(0, 0, 0, 1), extent(10, 10, 10, 0);
    auto* sun = new CDirectionalLight("Sun", Root(), centre, extent);
    sun->Ambient(CVector(1, 1, 0, 0));
    scratchvector<CBaseLight*> lights;
    lights.push_back(sun);
    mesh = Bumped({"D1"});
    material.Ambient = {1, 1, 1, 0.5f};
    mesh->EffectContainer(0)->Material(material);
    DWORD before = 0;
    device->GetRenderState(D3DRS_TEXTUREFACTOR, &before);
    Device().writes.clear();
    EXPECT_EQ(2u, mesh->_Render(lights, 0.0f));
    std::vector<DWORD> factors;
    for (const auto& w : Device().writes)
        if (w.stage == 0xFFFFFFFFu && w.type == D3DRS_TEXTUREFACTOR)
            factors.push_back(w.value);
    ASSERT_EQ(2u, factors.size()) << "written once and put back";
    EXPECT_EQ(0x80FFFF80u, factors[0]) << std::hex << factors[0];
    EXPECT_EQ(before, factors[1]);
    World().DeleteObject(mesh);
}

TEST_F(BumpedMeshTest, TheProgramsGetTheTransposedWorldViewProjection)
{
    auto* node = new CTransformationNode("Holder", Root(), [] {
        CMatrix4x3 m;
        m.m[3][0] = 0.25f;
        m.m[3][1] = -0.5f;
        return m;
    }(), CMatrix4x3());
    node->Transform();
    CMatrix4x3 view;
    view.m[3][2] = 2.0f;
    CMatrix4x4 projection;
    projection.m[0][0] = 0.5f;
    projection.m[2][3] = 1.0f;
    projection.m[3][3] = 0.0f;
    RenderDevice()->SetTransform(D3DTS_VIEW, &view);
    RenderDevice()->SetTransform(D3DTS_PROJECTION, &projection);
    CBumpedMesh* mesh = Bumped({"TO"});
    ASSERT_NE(nullptr, mesh);
    mesh->RelinkObject(node);
    Device().constantWrites.clear();
    EXPECT_EQ(2u, mesh->_Render(scratchvector<CBaseLight*>(), 0.0f));
    D3DMATRIX product{};
    CMatrix4x4::Multiply(node->FinalTrfm(), view, product);
    CMatrix4x4::Multiply(product, projection, product);
    std::map<DWORD, std::array<float, 4>> latest;
    for (const auto& w : Device().constantWrites)
        latest[w.reg] = w.value;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_FLOAT_EQ(product.m[column][row], latest[2 + row][column]) << row << " " << column;
    EXPECT_EQ((std::array<float, 4>{0, 0, 0, 0}), latest[0]);
    EXPECT_EQ((std::array<float, 4>{1, 1, 1, 1}), latest[1]);
    EXPECT_EQ((std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}), latest[18]);
    // Shadows and projections do not draw it.
    Device().indexedDraws.clear();
    EXPECT_EQ(0u, mesh->_Render(SRenderModifier{}));
    EXPECT_TRUE(Device().indexedDraws.empty());
}

TEST_F(BumpedMeshTest, BelowVertexShadersOneOneTheyRunInSoftware)
{
    RenderDevice()->EndScene();
    Device().capsVertexShaderVersion = 0xFFFE0100;
    Device().shaderCreations.clear();
    m_graphics->Reset(Windowed());
    ASSERT_EQ(D3D_OK, RenderDevice()->BeginScene());
    std::vector<DWORD> bumpUsages;
    for (const auto& created : Device().shaderCreations)
        for (unsigned i = 0; i < CBumpedMesh::SHADER_COUNT; ++i)
            if (created.handle == CBumpedMesh::_VertexShader(i))
                bumpUsages.push_back(created.usage);
    EXPECT_EQ(std::vector<DWORD>(CBumpedMesh::SHADER_COUNT, DWORD(D3DUSAGE_SOFTWAREPROCESSING)), bumpUsages);

    CBumpedMesh* mesh = Bumped({"TO"});
    ASSERT_NE(nullptr, mesh);
    IDirect3DDevice8* device = RenderDevice();
    device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);
    Device().writes.clear();
    EXPECT_EQ(2u, mesh->_Render(scratchvector<CBaseLight*>(), 0.0f));
    std::vector<DWORD> processing;
    for (const auto& w : Device().writes)
        if (w.stage == 0xFFFFFFFFu && w.type == D3DRS_SOFTWAREVERTEXPROCESSING)
            processing.push_back(w.value);
    EXPECT_EQ((std::vector<DWORD>{TRUE, FALSE}), processing) << "on for the draw, back after it";
    DWORD after = 1;
    device->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &after);
    EXPECT_EQ(DWORD(FALSE), after);

    // With vertex shaders 1.1 they are made for hardware.
    RenderDevice()->EndScene();
    Device().capsVertexShaderVersion = 0xFFFE0101;
    Device().shaderCreations.clear();
    m_graphics->Reset(Windowed());
    ASSERT_EQ(D3D_OK, RenderDevice()->BeginScene());
    for (const auto& created : Device().shaderCreations)
        EXPECT_EQ(0u, created.usage);
    EXPECT_FALSE(Device().shaderCreations.empty());
}

// A flat quad with a normal map straight out of it, under a directional light falling straight on it and one
// tilted by 60 degrees: the dot product of the map with the second colour, times the first colour.
TEST_F(BumpedMeshTest, ANormalMapLitPerPixel)
{
    const struct
    {
        const char* what;
        float tilt; // degrees from the straight light
    } cases[] = {{"straight", 0.0f}, {"tilted", 60.0f}};
    const CVector diffuse(1.0f, 0.8f, 0.6f, 1.0f);
    for (const auto& c : cases)
    {
        const NGantrova::SCreate3DObject record{Root(), "bump.3do", "Bumped"};
        auto* mesh = dynamic_cast<CBumpedMesh*>(World().CreateObject("Bumped", NGantrova::RTTI_3DOBJECT, &record));
        ASSERT_NE(nullptr, mesh);
        mesh->EffectContainer(0)->Effect("dot3.fx");
        mesh->EffectContainer(0)->Texture("normal.vyr", 0);
        D3DMATERIAL8 material = mesh->EffectContainer(0)->Material();
        material.Diffuse = {1, 1, 1, 1};
        mesh->EffectContainer(0)->Material(material);
        auto* sun = new CDirectionalLight("Sun", Root(), CVector(0, 0, 0, 1), CVector(10, 10, 10, 0));
        const float a = c.tilt * 3.14159265f / 180.0f;
        // Falling along +z onto the quad, whose normal faces -z, turned about x.
        sun->Direction(CVector(0, std::sin(a), std::cos(a), 0));
        sun->Diffuse(diffuse);
        scratchvector<CBaseLight*> lights;
        lights.push_back(sun);

        // The steps: L = -direction; t = (T.L, B.L, N.L) with T (1, 0, 0), B (0, 1, 0), N (0, 0, -1); the second
        // colour (t + 1) / 2 as bytes; the stage's 4 x sum((map - 0.5) x (colour - 0.5)) clamped; times the first
        // colour, diffuse x N.L.
        const float L[3] = {0, -std::sin(a), -std::cos(a)};
        const float t[3] = {L[0], L[1], -L[2]};
        const float nl = -L[2];
        const float map[3] = {128 / 255.0f, 128 / 255.0f, 1.0f};
        float dot = 0;
        for (int i = 0; i < 3; ++i)
            dot += (map[i] - 0.5f) * (std::round((t[i] + 1) / 2 * 255) / 255 - 0.5f);
        dot = std::fmin(1.0f, std::fmax(0.0f, 4 * dot));
        const float rgb[3] = {diffuse.x * nl * dot, diffuse.y * nl * dot, diffuse.z * nl * dot};
        const auto byte = [](float f) { return D3DCOLOR(std::lround(std::fmin(1.0f, f) * 255)); };
        const D3DCOLOR expected = byte(rgb[0]) << 16 | byte(rgb[1]) << 8 | byte(rgb[2]);

        Clear(0xFF000000);
        EXPECT_EQ(2u, mesh->_Render(lights, 0.0f)) << c.what;
        const D3DCOLOR drawn = BackBufferPixel(160, 120) & 0xFFFFFF;
        const bool good = Near(drawn, expected, 4);
        EXPECT_TRUE(good) << c.what << ": " << std::hex << drawn << " expected " << expected;
        if (c.tilt == 0.0f)
        {
            EXPECT_TRUE(Near(drawn, 0xFFCC99, 3)) << "the full diffuse colour: " << std::hex << drawn;
        }
        KeepFrame(std::string("bumped-mesh-") + c.what + ".png", !good);
        World().DeleteObject(mesh);
        World().DeleteObject(sun);
    }
}
} // namespace

namespace
{
// A level whose vertices are shorter than the programs read is not drawn rather than read past its end.
TEST_F(BumpedMeshTest, ALevelOfShortVerticesIsNotDrawn)
{
    NMeshWriter::SObject thin = MeshObject("Thin", {QuadLevel()});
    thin.dataType = 5;
    AddMesh("thin.3do", thin);
    AddEffect("thin.fx", Effect("SOL0", {}, Passes({"TO"})));
    Mount();
    const NGantrova::SCreate3DObject record{Root(), "thin.3do", "Thin"};
    auto* mesh = dynamic_cast<CBumpedMesh*>(World().CreateObject("Thin", NGantrova::RTTI_3DOBJECT, &record));
    ASSERT_NE(nullptr, mesh);
    mesh->EffectContainer(0)->Effect("thin.fx");
    Device().indexedDraws.clear();
    EXPECT_EQ(0u, mesh->_Render(scratchvector<CBaseLight*>(), 0.0f));
    EXPECT_TRUE(Device().indexedDraws.empty());
}
} // namespace
