#pragma once

// A device on the real Direct3D layer, the effect interpreter, a manual clock and a world with resources over
// the test's own archive, into which the tests write 3D object, effect and texture files.

#include "Bgra32Image.h"
#include "CountedRef.h"
#include "EffectWriter.h"
#include "EngineState.h"
#include "IVyrClient.h"
#include "ManualClock.h"
#include "MeshWriter.h"
#include "PngWriter.h"
#include "ObjectsFixture.h"
#include "REAInterpreter.h"
#include "RenderFixture.h"
#include "VyrResource.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace NObjectsFiles
{
inline void PutFloat(NMeshWriter::Bytes& out, float value)
{
    std::uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

// A level of triangles on the plane z = 0: quads of two triangles in rows of ten, each triangle with three
// vertices of its own (so welding merges them), or sharing the grid's corners; positions only.
inline NMeshWriter::SLevel GridLevel(unsigned triangles, std::uint32_t attributeId = 21, bool shared = false)
{
    NMeshWriter::SLevel level;
    level.fvf = 0x002; // D3DFVF_XYZ
    level.vertexSize = 12;
    const unsigned columns = 10;
    if (shared)
    {
        const unsigned rows = (triangles / 2 + columns - 1) / columns;
        for (unsigned y = 0; y <= rows; ++y)
            for (unsigned x = 0; x <= columns; ++x)
            {
                PutFloat(level.vertices, float(x));
                PutFloat(level.vertices, float(y));
                PutFloat(level.vertices, 0.0f);
                ++level.vertexCount;
            }
        for (unsigned t = 0; t < triangles; ++t)
        {
            const unsigned quad = t / 2;
            const unsigned x = quad % columns, y = quad / columns;
            const auto at = [&](unsigned dx, unsigned dy)
            { return static_cast<std::uint16_t>((y + dy) * (columns + 1) + x + dx); };
            const std::uint16_t corners[2][3] = {{at(0, 0), at(1, 1), at(1, 0)}, {at(0, 0), at(0, 1), at(1, 1)}};
            for (std::uint16_t i : corners[t % 2])
                level.indices.push_back(i);
        }
        NMeshWriter::SAttribute range;
        range.range = {attributeId, 0, triangles, 0, level.vertexCount};
        level.attributes = {range};
        return level;
    }
    for (unsigned t = 0; t < triangles; ++t)
    {
        const unsigned quad = t / 2;
        const float x = float(quad % columns);
        const float y = float(quad / columns);
        const float corners[2][3][2] = {{{0, 0}, {1, 1}, {1, 0}}, {{0, 0}, {0, 1}, {1, 1}}};
        for (const auto& corner : corners[t % 2])
        {
            level.indices.push_back(static_cast<std::uint16_t>(level.vertexCount++));
            PutFloat(level.vertices, x + corner[0]);
            PutFloat(level.vertices, y + corner[1]);
            PutFloat(level.vertices, 0.0f);
        }
    }
    NMeshWriter::SAttribute range;
    range.range = {attributeId, 0, triangles, 0, level.vertexCount};
    level.attributes = {range};
    return level;
}

// A cube of half size 1 about the origin with outward normals, 24 vertices of position and normal, one range.
inline NMeshWriter::SLevel CubeLevel(std::uint32_t attributeId = 21)
{
    NMeshWriter::SLevel level;
    level.fvf = 0x012; // D3DFVF_XYZ | D3DFVF_NORMAL
    level.vertexSize = 24;
    const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : faces)
    {
        // Two axes across the face, ordered so that the corners run clockwise seen from outside (Direct3D's
        // front faces).
        const int axis = n[0] != 0 ? 0 : n[1] != 0 ? 1 : 2;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const float s = n[axis];
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const std::uint16_t first = static_cast<std::uint16_t>(level.vertexCount);
        for (const auto& c : corners)
        {
            float p[3];
            p[axis] = s;
            p[u] = c[0];
            p[v] = c[1];
            for (float f : p)
                PutFloat(level.vertices, f);
            for (float f : n)
                PutFloat(level.vertices, f);
            ++level.vertexCount;
        }
        // (u, v, axis) is right-handed, so seen from outside 0-1-2 runs one way on a face whose normal is +axis
        // and the other way on the opposite face; every face takes the order Direct3D keeps by default.
        const std::uint16_t forward[6] = {0, 1, 2, 0, 2, 3};
        const std::uint16_t backward[6] = {0, 2, 1, 0, 3, 2};
        for (std::uint16_t i : s > 0 ? forward : backward)
            level.indices.push_back(static_cast<std::uint16_t>(first + i));
    }
    NMeshWriter::SAttribute range;
    range.range = {attributeId, 0, 12, 0, 24};
    level.attributes = {range};
    return level;
}

inline NMeshWriter::SObject MeshObject(const char* name, std::vector<NMeshWriter::SLevel> levels,
                                       std::vector<std::uint32_t> effects = {21})
{
    NMeshWriter::SObject object;
    object.dataType = 1;
    object.name = name;
    object.center = {0, 0, 0, 1};
    object.extent = {1, 1, 1, 0};
    object.effects = std::move(effects);
    object.levels = std::move(levels);
    return object;
}

// An effect with the given texture parameters whose animator picks the technique; the body gives the passes.
inline NEffectWriter::SEffect Effect(const std::string& technique, const std::vector<std::string>& textures,
                                     const std::string& passes)
{
    NEffectWriter::SEffect effect;
    std::string body = "vendral-effect 1\n";
    for (const std::string& texture : textures)
    {
        effect.textures.push_back(NEffectWriter::Code(texture.c_str()));
        body += "parameter " + texture + " texture\n";
    }
    body += "technique " + technique + "\n" + passes;
    effect.body = body;
    NEffectWriter::SAnimator animator;
    animator.id = 1;
    animator.techniques = {NEffectWriter::Code(technique.c_str())};
    effect.animators = {animator};
    return effect;
}

// Lit by the fixed-function lights, the colour from the lighting alone.
inline const char* kLitPass = "pass P0\n"
                              "render LIGHTING 1\n"
                              "stage 0 COLOROP 2\n"
                              "stage 0 COLORARG1 0\n"
                              "stage 0 ALPHAOP 2\n"
                              "stage 0 ALPHAARG1 0\n";
// The 320 × 240 frame as the back buffer holds it, top row first, B, G, R, A (opaque), read in one copy.
inline std::vector<std::uint8_t> Frame()
{
    IDirect3DDevice8* device = RenderDevice();
    CDXAutoPtrDirect3DSurface8 back;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.Out());
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    CDXAutoPtrDirect3DSurface8 copy;
    device->CreateImageSurface(desc.Width, desc.Height, desc.Format, copy.Out());
    device->CopyRects(back, nullptr, 0, copy, nullptr);
    D3DLOCKED_RECT locked{};
    copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    std::vector<std::uint8_t> bgra(320 * 240 * 4);
    for (int y = 0; y < 240; ++y)
        std::memcpy(&bgra[y * 320 * 4], static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch, 320 * 4);
    copy->UnlockRect();
    for (std::size_t i = 3; i < bgra.size(); i += 4)
        bgra[i] = 0xFF;
    return bgra;
}

// Writes the frame as a PNG beside the test program, where a failed run leaves it.
inline void KeepFrame(const std::string& name, const std::vector<std::uint8_t>& bgra = Frame())
{
    const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::string path = (folder / name).string();
    EXPECT_TRUE(NPngWriter::Write(path, 320, 240, bgra));
    std::printf("the frame is in %s\n", path.c_str());
}
} // namespace NObjectsFiles

class ResrcObjectTest : public RenderTest
{
protected:
    // A fixture whose passes use the stencil buffer sets a depth format with one before SetUp.
    D3DFORMAT m_depthFormat = D3DFMT_D16;

    void SetUp() override
    {
        RenderTest::SetUp();
        InitializeDevice(m_depthFormat);
        m_savedGraphics = EngineState().graphics;
        EngineState().graphics = m_graphics;
        m_savedInterpreter = EngineState().effectInterpreter;
        m_interpreter = std::make_unique<CREAInterpreter>();
        EngineState().effectInterpreter = m_interpreter.get();
        NWin32::SetClock(&m_clock);
        m_world = std::make_unique<CObjectsWorld>();
        // The draws the tests look at happen inside a scene, as the renderer's do.
        ASSERT_EQ(D3D_OK, RenderDevice()->BeginScene());
    }
    void TearDown() override
    {
        RenderDevice()->EndScene();
        m_world.reset();
        // The image library's client lives as long as the process.
        if (m_vyr)
            EngineState().vyrClient = m_savedVyr;
        NWin32::SetClock(nullptr);
        EngineState().effectInterpreter = m_savedInterpreter;
        m_interpreter.reset();
        EngineState().graphics = m_savedGraphics;
        RenderTest::TearDown();
    }

    CArchiveFiles& Files() { return m_world->Files(); }
    CResrcManager& Manager() { return Files().Manager(); }
    CWorldManager& World() { return m_world->World(); }
    CTransformationNode* Root() { return m_world->Root(); }

    void AddMesh(const std::string& name, const NMeshWriter::SObject& object)
    {
        Files().Add(name, NMeshWriter::WriteObject(object));
    }
    void AddEffect(const std::string& name, const NEffectWriter::SEffect& effect)
    {
        Files().Add(name, NEffectWriter::Write(effect));
    }
    // The image library's client as the engine's, from the first picture on.
    void UseImageLibrary()
    {
        if (m_vyr)
            return;
        ASSERT_EQ(1, VyrInitialize(&m_vyr, '2' | '0' << 8 | '2' << 16 | '0' << 24));
        m_savedVyr = EngineState().vyrClient;
        EngineState().vyrClient = m_vyr;
    }
    // A file a writer left on the disk, into the archive under its name there.
    void AddFileFrom(const std::filesystem::path& folder, const std::string& name)
    {
        std::ifstream in(folder / name, std::ios::binary);
        ASSERT_TRUE(in) << (folder / name);
        Files().Add(name, NMeshWriter::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // A small picture file of the image library.
    void AddTexture(const std::string& name)
    {
        UseImageLibrary();
        auto image = CRef<CBgra32Image>::Adopt(m_vyr->CreateBgra32Image(4, 4));
        std::memset(image->WritableData(), 0x80, image->Pitch() * 4);
        auto resource = CRef<CVyrResource>::Adopt(m_vyr->ResourceFromImage(image.Get()));
        const std::string path = (Files().Folder() / ("picture-" + name)).string();
        resource->Save(path.c_str());
        std::ifstream in(path, std::ios::binary);
        Files().Add(name, NMeshWriter::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    void Mount() { Files().Mount(); }

    void At(unsigned ms)
    {
        m_clock.Set(ms);
        Manager().UpdateTime();
    }

    NWin32::CManualClock m_clock;
    std::unique_ptr<CREAInterpreter> m_interpreter;
    CREAInterpreter* m_savedInterpreter = nullptr;
    CGraphics* m_savedGraphics = nullptr;
    IVyrClient* m_vyr = nullptr;
    IVyrClient* m_savedVyr = nullptr;
    std::unique_ptr<CObjectsWorld> m_world;
};
