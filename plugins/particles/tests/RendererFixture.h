#pragma once

// The particle renderers on the real Direct3D layer: the object tests' device, resources over the test's own
// archive and world, a 3D renderer with an identity view and an orthographic projection of 16 x 16 units onto a
// 64 x 64 viewport, the plug-in's links to all of them and the billboard program's linker. Each test gets them new
// and leaves the plug-in's and the engine's state as it found them.

#include "BaseException.h"
#include "Bgra32Image.h"
#include "BillBoardVertexShader.h"
#include "DebugLines.h"
#include "GenericException.h"
#include "MeshParticleShader.h"
#include "Particle.h"
#include "ParticlePlugIn.h"
#include "PngWriter.h"
#include "QuietLayer.h"
#include "Renderer3D.h"
#include "ResrcBaseParticlePool.h"
#include "ResrcObjectFixture.h"
#include "StaticParticleShader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

class ParticleRenderTest : public ResrcObjectTest
{
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        ResrcObjectTest::SetUp();
        m_savedLinks = NParticleSystem::EngineLinks();
        m_savedCounter = NParticleSystem::UniquePoolCounter();
        Manager().RegisterType(201, NParticleSystem::CreateDynamicPool);
        m_renderer = new CRenderer3D();
        NParticleSystem::SEngineLinks& links = NParticleSystem::EngineLinks();
        links.graphics = m_graphics;
        links.renderer3D = m_renderer;
        links.resrcManager = &Manager();
        links.worldManager = &World();
        links.scratchPad = EngineState().scratchPad;
        m_graphics->Viewport({0, 0, kSize, kSize, 0.0f, 1.0f});
        m_renderer->SetViewMatrix(CMatrix4x4());
        m_renderer->SetProjectionMatrix(Orthographic());
        NWin32::SetMessageSink(&m_debug);
        NBillBoardVertexShader::Init();
    }
    void TearDown() override
    {
        m_world.reset();
        // Whatever the plug-in's listener made with this device goes with it, whichever test made it.
        NParticleSystem::DeviceResetListener().KillVertexShader();
        NBillBoardVertexShader::State() = {};
        NStaticParticleShader::State() = {};
        NIndexedPaletteShader::State() = {};
        delete m_renderer;
        NParticleSystem::EngineLinks() = m_savedLinks;
        NParticleSystem::UniquePoolCounter() = m_savedCounter;
        NWin32::SetMessageSink(nullptr);
        ResrcObjectTest::TearDown();
    }

    // 16 x 16 units about the view's axis, depth 0 to 20.
    static CMatrix4x4 Orthographic()
    {
        CMatrix4x4 m;
        m.m[0][0] = 2.0f / 16;
        m.m[1][1] = 2.0f / 16;
        m.m[2][2] = 1.0f / 20;
        return m;
    }

    // An image file of the image library, w x h pixels of the colour the function gives (0xAARRGGBB).
    void AddImage(const std::string& name, unsigned w, unsigned h,
                  const std::function<std::uint32_t(unsigned, unsigned)>& colour)
    {
        UseImageLibrary();
        auto image = CRef<CBgra32Image>::Adopt(m_vyr->CreateBgra32Image(w, h));
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
            {
                const std::uint32_t c = colour(x, y);
                std::memcpy(image->WritableData() + y * image->Pitch() + 4 * x, &c, 4);
            }
        auto resource = CRef<CVyrResource>::Adopt(m_vyr->ResourceFromImage(image.Get()));
        const std::string path = (Files().Folder() / ("picture-" + name)).string();
        resource->Save(path.c_str());
        std::ifstream in(path, std::ios::binary);
        Files().Add(name, NMeshWriter::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

    // One pass: no lighting, culling or depth; the texture of T0 times the vertex colour, alpha likewise; with
    // blending, over what the target holds.
    static std::string Pass(bool blend) { return NEffectWriter::UnlitPass(blend); }

    // The effects "plain.fx" and "blend.fx" and the images "white.vyr" and "tiles.vyr" (2 x 2 tiles of 4 x 4
    // pixels: red, green on top, blue, white below), mounted.
    void StandardFiles()
    {
        AddEffect("plain.fx", NObjectsFiles::Effect("SOL0", {"T0"}, Pass(false)));
        AddEffect("blend.fx", NObjectsFiles::Effect("SOL0", {"T0"}, Pass(true)));
        AddImage("white.vyr", 4, 4, [](unsigned, unsigned) { return 0xFFFFFFFFu; });
        AddImage("tiles.vyr", 8, 8,
                 [](unsigned x, unsigned y)
                 {
                     const std::uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
                     return colours[(y / 4) * 2 + x / 4];
                 });
        Mount();
    }

    // The 64 x 64 viewport as 0x00RRGGBB, top row first.
    static std::vector<std::uint32_t> Viewport()
    {
        const std::vector<std::uint8_t> frame = NObjectsFiles::Frame();
        std::vector<std::uint32_t> pixels(kSize * kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const std::uint8_t* p = &frame[(y * 320 + x) * 4];
                pixels[y * kSize + x] = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
            }
        return pixels;
    }

    // Writes the viewport beside the test program as <test name><suffix>.png, to look at a failed comparison.
    static void KeepViewport(const std::vector<std::uint32_t>& pixels, const std::string& suffix = "")
    {
        std::vector<std::uint8_t> bgra;
        for (std::uint32_t p : pixels)
            bgra.insert(bgra.end(), {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), 0xFF});
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name() + suffix + ".png";
        for (char& c : name)
            if (c == '/')
                c = '_';
        const std::string path = (std::filesystem::canonical("/proc/self/exe").parent_path() / name).string();
        NPngWriter::Write(path, kSize, kSize, bgra);
        std::printf("the frame is in %s\n", path.c_str());
    }

    void Clear(D3DCOLOR colour = 0)
    {
        RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
    }

    CRenderer3D* m_renderer = nullptr;
    CDebugLines m_debug;
    NParticleSystem::SEngineLinks m_savedLinks;
    unsigned m_savedCounter = 0;
};

// One live record in the pool at the index: position and previous position, velocity, age.
inline void PutParticle(CResrcBaseParticlePool& pool, unsigned index, const CVector& position,
                        const CVector& velocity = CVector(0, 0, 0, 0), float age = 0.0f, std::uint32_t flags = 0)
{
    std::uint8_t* record = pool.Record(index);
    std::memcpy(record + NParticleLayout::kPosition, &position, 16);
    std::memcpy(record + NParticleLayout::kPreviousPosition, &position, 16);
    std::memcpy(record + NParticleLayout::kVelocity, &velocity, 16);
    std::memcpy(record + NParticleLayout::kAge, &age, 4);
    std::memcpy(record + NParticleLayout::kFlags, &flags, 4);
}

// The rectangle [x0, x1] x [y0, y1] of pixels in the colour, everything else black.
inline std::vector<std::uint32_t> RectangleFrame(int x0, int x1, int y0, int y1, std::uint32_t colour = 0xFFFFFF)
{
    std::vector<std::uint32_t> pixels(64 * 64, 0);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            pixels[y * 64 + x] = colour;
    return pixels;
}
