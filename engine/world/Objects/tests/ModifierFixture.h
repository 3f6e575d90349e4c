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
            return ::testing::AssertionFailure() << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3]
                                                 << ") is not (" << e[0] << ", " << e[1] << ", " << e[2] << ", "
                                                 << e[3] << ")";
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

    // The world's box tree over the scene (unless it is up to date), then one frame from the camera on a cleared target.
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

    CRenderer3D* m_renderer = nullptr;
    CTransformationNode* m_eye = nullptr;
    CCamera* m_camera = nullptr;
};
