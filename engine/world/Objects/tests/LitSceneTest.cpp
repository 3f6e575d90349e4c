// A lit scene on the screen: a scene file with a camera, a directional light and a cube mesh, loaded, stepped and
// drawn by the 3D renderer on a 320 × 240 target; the face toward the camera reads back the colour of the
// Direct3D lighting formula worked out here.
#include "Camera.h"
#include "CreationRecords.h"
#include "DirectionalLight.h"
#include "Mesh.h"
#include "Renderer3D.h"
#include "ResrcObjectFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr D3DCOLOR kLitClear = 0x00203040;
constexpr float kLitTurn = -1.04719755f; // -60° about x

struct SLitColour
{
    float r, g, b;
};

// Direct3D's fixed-function colour of a vertex lit by one directional light: emissive, plus the material's
// ambient times the ambient render state, plus the material's diffuse times the light's diffuse times N·(−L),
// each channel clamped to 0..1.
SLitColour LitExpected(const D3DMATERIAL8& m, float ambient, const CVector& lightDiffuse, float cosine)
{
    const auto channel = [&](float emissive, float matAmbient, float matDiffuse, float light)
    { return std::clamp(emissive + matAmbient * ambient + matDiffuse * light * std::max(0.0f, cosine), 0.0f, 1.0f); };
    return {channel(m.Emissive.r, m.Ambient.r, m.Diffuse.r, lightDiffuse.x),
            channel(m.Emissive.g, m.Ambient.g, m.Diffuse.g, lightDiffuse.y),
            channel(m.Emissive.b, m.Ambient.b, m.Diffuse.b, lightDiffuse.z)};
}

D3DCOLOR LitPacked(const SLitColour& c)
{
    const auto byte = [](float v) { return static_cast<D3DCOLOR>(std::lround(v * 255.0f)); };
    return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

bool LitClose(D3DCOLOR a, D3DCOLOR b, int levels)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > levels)
            return false;
    return true;
}

class LitSceneTest : public ResrcObjectTest
{
protected:
    void SetUp() override
    {
        ResrcObjectTest::SetUp();
        m_renderer = new CRenderer3D();
        AddMesh("cube.3do", NObjectsFiles::MeshObject("Cube", {NObjectsFiles::CubeLevel()}));
        AddEffect("lit.fx", NObjectsFiles::Effect("SOL0", {}, NObjectsFiles::kLitPass));
        Mount();
    }
    void TearDown() override
    {
        m_world.reset();
        delete m_renderer;
        ResrcObjectTest::TearDown();
    }

    // The scene as a file: a camera under a node 5 units before the origin, the sun under a node turned by −60°
    // about x with a box that takes in the cube, and the cube with a one-pass effect and the material.
    void WriteScene(const D3DMATERIAL8& material, const CVector& sunDiffuse)
    {
        CMatrix4x3 eye;
        eye.m[3][2] = -5;
        auto* eyeNode = new CTransformationNode("Eye", Root(), eye, CMatrix4x3());
        new CCamera("Camera", eyeNode, 100.0f, 0.75f, 1.57079632679f);
        CMatrix4x3 turned;
        turned.m[1][1] = std::cos(kLitTurn), turned.m[1][2] = std::sin(kLitTurn);
        turned.m[2][1] = -std::sin(kLitTurn), turned.m[2][2] = std::cos(kLitTurn);
        auto* sunNode = new CTransformationNode("SunNode", Root(), turned, CMatrix4x3());
        auto* sun = new CDirectionalLight("Sun", sunNode, CVector(0, 0, 0, 1), CVector(10, 10, 10, 0));
        sun->Diffuse(sunDiffuse);
        auto* boxNode = new CTransformationNode("BoxNode", Root(), CMatrix4x3(), CMatrix4x3());
        const NGantrova::SCreate3DObject record{boxNode, "cube.3do", "Cube"};
        auto* cube = dynamic_cast<CMesh*>(World().CreateObject("Cube", NGantrova::RTTI_3DOBJECT, &record));
        ASSERT_NE(nullptr, cube);
        cube->EffectContainer(0)->Effect("lit.fx");
        cube->EffectContainer(0)->Material(material);
        World().SaveScene("lit.xml", Root());
        World().Reset();
        ASSERT_EQ(nullptr, Root()->FirstObj());
    }

    // Loads the scene, steps the world and draws one frame; the loaded cube.
    CMesh* LoadAndDraw(const std::function<void(CMesh&)>& change = {})
    {
        World().LoadScene("lit.xml", Root());
        auto* cube = dynamic_cast<CMesh*>(World().FindObject("Cube", nullptr, NGantrova::RTTI_MESH));
        auto* camera = dynamic_cast<CCamera*>(World().FindObject("Camera", nullptr, NGantrova::RTTI_CAMERA));
        EXPECT_NE(nullptr, cube);
        EXPECT_NE(nullptr, camera);
        if (!cube || !camera)
            return nullptr;
        if (change)
            change(*cube);
        World().Update();
        World().Step();
        World().BeginFrame();
        CMatrix4x4 projection;
        camera->Frustum()->ProjectionMatrix(projection, 1.0f);
        m_renderer->SetProjectionMatrix(projection);
        m_renderer->SetAmbient(0x00404040);
        IDirect3DDevice8* device = RenderDevice();
        device->EndScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kLitClear, 1.0f, 0);
        device->BeginScene();
        m_renderer->Render(camera);
        device->EndScene();
        device->BeginScene();
        return cube;
    }

    CRenderer3D* m_renderer = nullptr;
};

TEST_F(LitSceneTest, TheFaceTowardTheCameraShowsTheLightingFormula)
{
    D3DMATERIAL8 material{};
    material.Diffuse = {1, 1, 1, 1};
    material.Ambient = {0.5f, 0.25f, 1.0f, 1};
    material.Emissive = {0.0625f, 0.125f, 0.0f, 0};
    const CVector sunDiffuse(0.8f, 0.6f, 0.4f, 1);
    WriteScene(material, sunDiffuse);
    // The sun's (0, −1, 0) turned by −60° about x runs (0, −cos, sin(60°)) = (0, −0.5, 0.866): the face toward
    // the camera, normal (0, 0, −1), meets it at cos 30°.
    const float cosine = std::sin(-kLitTurn);
    const float ambient = float(0x40) / 255.0f;
    struct SCase
    {
        const char* what;
        std::function<void(CMesh&)> change;
        D3DCOLOR face;
    } cases[] = {
        {"lit", {}, LitPacked(LitExpected(material, ambient, sunDiffuse, cosine))},
        {"unlit", [](CMesh& cube) { cube.Lighting(false); }, LitPacked(LitExpected(material, ambient, sunDiffuse, 0))},
        {"hidden", [](CMesh& cube) { cube.Visibility(false); }, kLitClear},
    };
    for (const SCase& c : cases)
    {
        CMesh* cube = LoadAndDraw(c.change);
        ASSERT_NE(nullptr, cube) << c.what;
        const D3DCOLOR face = BackBufferPixel(160, 120);
        const D3DCOLOR corner = BackBufferPixel(5, 5);
        const bool good = LitClose(c.face, face, 2) && corner == kLitClear;
        EXPECT_TRUE(LitClose(c.face, face, 2)) << c.what << std::hex << ": " << face << " for " << c.face;
        EXPECT_EQ(kLitClear, corner) << c.what;
        if (!good || std::getenv("VENDRAL_KEEP_FRAMES"))
            NObjectsFiles::KeepFrame(std::string("lit-scene-") + c.what + ".png");
        World().Reset();
    }
}
} // namespace
