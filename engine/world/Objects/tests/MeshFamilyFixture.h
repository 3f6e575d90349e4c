#pragma once

// Meshes drawn straight through their draws on the real layer: pictures of given colours, quads and
// triangles of the layouts the mesh kinds read, frames read back and kept as PNG files.

#include "ResrcObjectFixture.h"

#include <cstdlib>
#include <initializer_list>

namespace NMeshFamily
{
using NObjectsFiles::PutFloat;

inline void PutFloats(NMeshWriter::Bytes& out, std::initializer_list<float> values)
{
    for (float value : values)
        PutFloat(out, value);
}

// A screen-filling quad at depth 0.5 with identity view and projection: position, normal towards the viewer,
// coordinates (0, 0) at the top left; two triangles, one range.
inline NMeshWriter::SLevel QuadLevel(std::uint32_t attributeId = 21, float size = 1.0f)
{
    NMeshWriter::SLevel level;
    level.fvf = 0x112; // D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1
    level.vertexSize = 32;
    const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};
    for (const auto& c : corners)
        PutFloats(level.vertices, {c[0] * size, c[1] * size, 0.5f, 0, 0, -1, c[2], c[3]});
    level.vertexCount = 4;
    level.indices = {0, 1, 2, 2, 1, 3};
    NMeshWriter::SAttribute range;
    range.range = {attributeId, 0, 2, 0, 4};
    level.attributes = {range};
    return level;
}

// One triangle of three vertices in the same layout.
inline NMeshWriter::SLevel TriangleLevel(std::uint32_t attributeId = 21)
{
    NMeshWriter::SLevel level;
    level.fvf = 0x112;
    level.vertexSize = 32;
    PutFloats(level.vertices, {-1, 1, 0.5f, 0, 0, -1, 0, 0});
    PutFloats(level.vertices, {1, 1, 0.5f, 0, 0, -1, 1, 0});
    PutFloats(level.vertices, {-1, -1, 0.5f, 0, 0, -1, 0, 1});
    level.vertexCount = 3;
    level.indices = {0, 1, 2};
    NMeshWriter::SAttribute range;
    range.range = {attributeId, 0, 1, 0, 3};
    level.attributes = {range};
    return level;
}

// Beside the test program, when asked for with VENDRAL_KEEP_FRAMES or when the caller saw a difference.
inline void KeepFrame(const std::string& name, bool failed)
{
    if (failed || std::getenv("VENDRAL_KEEP_FRAMES"))
        NObjectsFiles::KeepFrame(name);
}

inline bool Near(D3DCOLOR a, D3DCOLOR b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}
} // namespace NMeshFamily

class MeshFamilyTest : public ResrcObjectTest
{
protected:
    void SetUp() override
    {
        ResrcObjectTest::SetUp();
        IDirect3DDevice8* device = RenderDevice();
        const CMatrix4x3 identity;
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &identity);
    }

    // A picture of width x height pixels given as 0xRRGGBB, top row first.
    void AddPicture(const std::string& name, unsigned width, unsigned height, const std::vector<std::uint32_t>& rgb)
    {
        if (!m_vyr)
        {
            ASSERT_EQ(1, VyrInitialize(&m_vyr, '2' | '0' << 8 | '2' << 16 | '0' << 24));
            m_savedVyr = EngineState().vyrClient;
            EngineState().vyrClient = m_vyr;
        }
        auto image = CRef<CBgra32Image>::Adopt(m_vyr->CreateBgra32Image(width, height));
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x)
            {
                std::uint8_t* at = image->WritableData() + y * image->Pitch() + 4 * x;
                const std::uint32_t c = rgb[y * width + x];
                at[0] = std::uint8_t(c);
                at[1] = std::uint8_t(c >> 8);
                at[2] = std::uint8_t(c >> 16);
                at[3] = 0xFF;
            }
        auto resource = CRef<CVyrResource>::Adopt(m_vyr->ResourceFromImage(image.Get()));
        const std::string path = (Files().Folder() / ("picture-" + name)).string();
        resource->Save(path.c_str());
        std::ifstream in(path, std::ios::binary);
        Files().Add(name, NMeshWriter::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

    void Clear(D3DCOLOR colour = 0xFF102030)
    {
        RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
    }

    static const scratchvector<CBaseLight*>& NoLights()
    {
        static const scratchvector<CBaseLight*> none;
        return none;
    }
};
