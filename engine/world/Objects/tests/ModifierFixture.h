#pragma once

// The modifiers over the real Direct3D layer: the objects' device and resources, a 3D renderer, a camera at the
// origin looking along z, recording visible objects that write down every modifier record they are drawn with,
// and picture files for the textures.

#include "Camera.h"
#include "PngWriter.h"
#include "RenderModifier.h"
#include "Renderer3D.h"
#include "ResrcObjectFixture.h"
#include "SceneFixture.h"
#include "Visible3DObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Each component within eps of the other's.
inline ::testing::AssertionResult VectorNear(const CVector& actual, const CVector& expected, float eps = 1e-5f)
{
    const float a[4] = {actual.x, actual.y, actual.z, actual.w};
    const float e[4] = {expected.x, expected.y, expected.z, expected.w};
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(a[i] - e[i]) <= eps))
            return ::testing::AssertionFailure()
                   << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3] << ") is not (" << e[0] << ", "
                   << e[1] << ", " << e[2] << ", " << e[3] << ")";
    return ::testing::AssertionSuccess();
}

// The render tests' quad, which writes down every modifier record it is drawn with and draws the quad with it as
// the meshes do: the record's world matrix, and with the texture stage the texture matrix and the two stage-0
// states, put back to 0 afterwards. Its lit draw can be made to throw.
class CRecordingObject : public CSceneQuad
{
public:
    CRecordingObject(const char* name, CTransformationNode* parent, D3DCOLOR colour, const CVector& extent)
        : CSceneQuad(name, parent, colour, nullptr, true, 0, extent)
    {
    }

    unsigned _Render(const scratchvector<CBaseLight*>& lights, CFloat lod) const override
    {
        ++litDraws;
        if (throwWhenDrawn)
            throw new CGenericException(NGantrova::INVALIDPARAM, "ModifierTest", __LINE__);
        return CSceneQuad::_Render(lights, lod);
    }
    unsigned _Render(const SRenderModifier& modifier) const override
    {
        records.push_back(modifier);
        IDirect3DDevice8* device = RenderDevice();
        if (modifier.useTextureStage)
        {
            device->SetTransform(D3DTS_TEXTURE0, &modifier.textureMatrix);
            device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, modifier.texCoordIndexFlags | 7);
            device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, modifier.textureTransformFlags);
        }
        {
            CRenderStateSaver lighting(D3DRS_LIGHTING);
            CRenderStateSaver culling(D3DRS_CULLMODE);
            lighting.Set(FALSE);
            culling.Set(D3DCULL_NONE);
            Draw(modifier.worldMatrix);
        }
        if (modifier.useTextureStage)
        {
            device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
            device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
        }
        return 2;
    }

    mutable std::vector<SRenderModifier> records;
    mutable int litDraws = 0;
    bool throwWhenDrawn = false;
};

// The corners of a box about the origin, corner k having +h on axis a where bit a of k is set.
inline std::vector<CVector> ShadowCubeCorners(float h)
{
    std::vector<CVector> corners;
    for (int k = 0; k < 8; ++k)
        corners.emplace_back(k & 1 ? h : -h, k & 2 ? h : -h, k & 4 ? h : -h, 1.0f);
    return corners;
}

// Two triangles per face of that box, each wound so that (b - a) × (c - a) points out of the box.
inline std::vector<std::uint16_t> ShadowCubeTriangles()
{
    std::vector<std::uint16_t> indices;
    const std::vector<CVector> corners = ShadowCubeCorners(1.0f);
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const int bit = side << axis;
            const std::uint16_t quad[4] = {std::uint16_t(bit), std::uint16_t(bit | 1 << u),
                                           std::uint16_t(bit | 1 << u | 1 << v), std::uint16_t(bit | 1 << v)};
            for (const auto& t : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}})
            {
                std::uint16_t a = quad[t[0]], b = quad[t[1]], c = quad[t[2]];
                const CVector& pa = corners[a];
                const float ab[3] = {corners[b].x - pa.x, corners[b].y - pa.y, corners[b].z - pa.z};
                const float ac[3] = {corners[c].x - pa.x, corners[c].y - pa.y, corners[c].z - pa.z};
                const float n[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                                    ab[0] * ac[1] - ab[1] * ac[0]};
                if (n[axis] * (side ? 1.0f : -1.0f) < 0.0f)
                    std::swap(b, c);
                indices.insert(indices.end(), {a, b, c});
            }
        }
    return indices;
}

// A solid box drawn in the lit pass, each face in its own shade of the colour, and drawn plain in a modifier pass
// with the record's world matrix, as a caster of a planar shadow.
class CShadowCube : public CVisible3DObject
{
public:
    CShadowCube(const char* name, CTransformationNode* parent, float half, D3DCOLOR colour)
        : CVisible3DObject(name, parent, FLAG_SOLID, CVector(0, 0, 0, 1), CVector(half, half, half, 0), nullptr),
          m_half(half), m_colour(colour)
    {
    }
    unsigned _Render(const scratchvector<CBaseLight*>&, CFloat) const override
    {
        struct SVertex
        {
            float x, y, z;
            D3DCOLOR colour;
        };
        const std::vector<CVector> corners = ShadowCubeCorners(m_half);
        const std::vector<std::uint16_t> indices = ShadowCubeTriangles();
        std::vector<SVertex> vertices;
        for (std::size_t i = 0; i < indices.size(); ++i)
        {
            const unsigned shade = 255 - 30 * unsigned(i / 6);
            const auto channel = [&](int shift) { return ((m_colour >> shift & 0xFF) * shade / 255) << shift; };
            const CVector& p = corners[indices[i]];
            vertices.push_back({p.x, p.y, p.z, 0xFF000000u | channel(16) | channel(8) | channel(0)});
        }
        CRenderStateSaver lighting(D3DRS_LIGHTING);
        CRenderStateSaver culling(D3DRS_CULLMODE);
        CTextureStageStateSaver colourOp(0, D3DTSS_COLOROP);
        CTextureStageStateSaver colourArg(0, D3DTSS_COLORARG1);
        lighting.Set(FALSE);
        culling.Set(D3DCULL_NONE);
        colourOp.Set(D3DTOP_SELECTARG1);
        colourArg.Set(D3DTA_DIFFUSE);
        IDirect3DDevice8* device = RenderDevice();
        device->SetTransform(D3DTS_WORLD, &_ParentNode()->FinalTrfm());
        device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 12, vertices.data(), sizeof(SVertex));
        return 12;
    }
    unsigned _Render(const SRenderModifier& modifier) const override
    {
        struct SVertex
        {
            float x, y, z;
            D3DCOLOR colour;
        };
        const std::vector<CVector> corners = ShadowCubeCorners(m_half);
        std::vector<SVertex> vertices;
        for (std::uint16_t i : ShadowCubeTriangles())
            vertices.push_back({corners[i].x, corners[i].y, corners[i].z, m_colour});
        CRenderStateSaver lighting(D3DRS_LIGHTING);
        CRenderStateSaver culling(D3DRS_CULLMODE);
        lighting.Set(FALSE);
        culling.Set(D3DCULL_NONE);
        IDirect3DDevice8* device = RenderDevice();
        device->SetTransform(D3DTS_WORLD, &modifier.worldMatrix);
        device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 12, vertices.data(), sizeof(SVertex));
        return 12;
    }

private:
    float m_half;
    D3DCOLOR m_colour;
};

class ModifierTest : public ResrcObjectTest
{
protected:
    static constexpr float kQuarterTurn = 1.57079632679f;

    void SetUp() override
    {
        ResrcObjectTest::SetUp();
        m_renderer = new CRenderer3D();
        m_eye = new CTransformationNode("Eye", Root(), CMatrix4x3(), CMatrix4x3());
        m_camera = new CCamera("Camera", m_eye, 100.0f, 0.75f, kQuarterTurn);
        CMatrix4x4 projection;
        m_camera->Frustum()->ProjectionMatrix(projection, 1.0f);
        m_renderer->SetProjectionMatrix(projection);
    }
    void TearDown() override
    {
        m_world.reset();
        delete m_renderer;
        ResrcObjectTest::TearDown();
    }

    // A static node at that place, turned by the rows given (x, y and z axes), under the parent.
    CTransformationNode* Node(const char* name, float x, float y, float z, CTransformationNode* parent = nullptr,
                              const CMatrix4x3& turn = CMatrix4x3())
    {
        CMatrix4x3 local = turn;
        local.m[3][0] = x, local.m[3][1] = y, local.m[3][2] = z;
        return new CTransformationNode(name, parent ? parent : Root(), local, CMatrix4x3());
    }
    CRecordingObject* Quad(const char* name, CTransformationNode* parent, D3DCOLOR colour = 0xFFFFFFFF,
                           const CVector& extent = CVector(1, 1, 0.1f, 0))
    {
        return new CRecordingObject(name, parent, colour, extent);
    }

    // A picture file of the image library of width × height pixels, given row by row from the top as BGRA
    // words (0xAARRGGBB).
    void AddPicture(const std::string& name, unsigned width, unsigned height, const std::vector<D3DCOLOR>& pixels)
    {
        if (!m_vyr)
        {
            ASSERT_EQ(1, VyrInitialize(&m_vyr, '2' | '0' << 8 | '2' << 16 | '0' << 24));
            m_savedVyr = EngineState().vyrClient;
            EngineState().vyrClient = m_vyr;
        }
        auto image = CRef<CBgra32Image>::Adopt(m_vyr->CreateBgra32Image(width, height));
        for (unsigned y = 0; y < height; ++y)
            std::memcpy(image->WritableData() + y * image->Pitch(), &pixels[y * width], width * 4);
        auto resource = CRef<CVyrResource>::Adopt(m_vyr->ResourceFromImage(image.Get()));
        std::string flat = name;
        std::replace(flat.begin(), flat.end(), '/', '-');
        const std::string path = (Files().Folder() / ("picture-" + flat)).string();
        resource->Save(path.c_str());
        std::ifstream in(path, std::ios::binary);
        Files().Add(name, NMeshWriter::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

    // The world's box tree over the scene (unless it is up to date), then one frame from the camera on a cleared
    // target.
    void Frame(bool update = true, D3DCOLOR clear = 0x00000000)
    {
        if (update)
            World().Update();
        IDirect3DDevice8* device = RenderDevice();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
        m_renderer->Render(m_camera);
    }

    // The picture beside the test program, when the check failed or VENDRAL_KEEP_FRAMES is set.
    static void KeepPicture(const std::string& name, unsigned width, unsigned height,
                            const std::vector<D3DCOLOR>& pixels, bool failed)
    {
        if (!failed && !std::getenv("VENDRAL_KEEP_FRAMES"))
            return;
        const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
        const std::string path = (folder / name).string();
        std::vector<std::uint8_t> bgra(width * height * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i)
        {
            std::memcpy(&bgra[i * 4], &pixels[i], 4);
            bgra[i * 4 + 3] = 0xFF;
        }
        EXPECT_TRUE(NPngWriter::Write(path, width, height, bgra));
        std::printf("the picture is in %s\n", path.c_str());
    }

    // Screen position of a point in camera space on the 320 × 240 target.
    void ScreenOf(float x, float y, float z, int& px, int& py) const
    {
        CMatrix4x4 projection;
        m_camera->Frustum()->ProjectionMatrix(projection, 1.0f);
        const float nx = x * projection.m[0][0] / z;
        const float ny = y * projection.m[1][1] / z;
        px = static_cast<int>((nx + 1.0f) * 160.0f);
        py = static_cast<int>((1.0f - ny) * 120.0f);
    }

    // What a shadow check of the ground found: the points seen in the shadow and out of it, and whether any was wrong.
    struct SGroundSeen
    {
        int shadowed = 0, lit = 0;
        bool failed = false;
    };
    // The ground y = groundY in the camera's frame, sampled every 0.1 over x from -4 to 4 and z from 5 to 13: where
    // the ray from a ground point back along the light meets the cube (centre and half size) the pixel shows the
    // ground's colour times intensity/255, elsewhere the colour itself. Points near the footprint's edge or hidden
    // behind the cube are passed over; the first wrong pixel is told.
    SGroundSeen CheckGroundShadow(const std::vector<D3DCOLOR>& pixels, D3DCOLOR groundColour, float groundY,
                                  const float* cube, float half, const float* light, unsigned intensity) const
    {
        // Whether the ray from p along d meets the box grown by the margin, at a distance above 0.
        const auto meetsCube = [&](const float* p, const float* d, float margin)
        {
            float enter = 1e-4f, leave = 1e9f;
            for (int a = 0; a < 3; ++a)
            {
                const float low = cube[a] - half - margin, high = cube[a] + half + margin;
                if (std::fabs(d[a]) < 1e-9f)
                {
                    if (p[a] < low || p[a] > high)
                        return false;
                    continue;
                }
                float t0 = (low - p[a]) / d[a], t1 = (high - p[a]) / d[a];
                if (t0 > t1)
                    std::swap(t0, t1);
                enter = std::max(enter, t0);
                leave = std::min(leave, t1);
            }
            return enter <= leave;
        };
        const float towardsLight[3] = {-light[0], -light[1], -light[2]};
        const float eye[3] = {0, 0, 0};
        SGroundSeen seen;
        for (int i = 0; i <= 80; ++i)
            for (int k = 0; k <= 80; ++k)
            {
                const float x = -4.0f + 0.1f * float(i), z = 5.0f + 0.1f * float(k);
                const float g[3] = {x, groundY, z};
                const bool inside = meetsCube(g, towardsLight, -0.3f);
                if ((!inside && meetsCube(g, towardsLight, 0.3f)) || meetsCube(eye, g, 0.3f))
                    continue;
                int px = 0, py = 0;
                ScreenOf(x, groundY, z, px, py);
                if (px < 1 || px > 318 || py < 1 || py > 238)
                    continue;
                const D3DCOLOR pixel = pixels[py * 320 + px];
                const unsigned scale = inside ? intensity : 255;
                (inside ? seen.shadowed : seen.lit)++;
                bool right = true;
                for (int shift : {0, 8, 16})
                {
                    const int want = int(((groundColour >> shift) & 0xFF) * scale / 255);
                    right &= std::abs(want - int((pixel >> shift) & 0xFF)) <= 3;
                }
                if (!right && !seen.failed)
                    ADD_FAILURE() << "ground (" << x << ", " << z << ") at " << px << ", " << py << " is " << std::hex
                                  << pixel << std::dec << (inside ? ", not shadowed" : ", not lit");
                seen.failed |= !right;
            }
        return seen;
    }

    CRenderer3D* m_renderer = nullptr;
    CTransformationNode* m_eye = nullptr;
    CCamera* m_camera = nullptr;
};
