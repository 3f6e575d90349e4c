/*
 * Replaces the global operator new and delete to count heap requests made during one Render call,
 * and expects none. The test fills a scene and, for each set of render flags, runs a frame before
 * raising the counting flag around Render alone. Under the address sanitizer the file compiles to
 * nothing, since that tool brings its own allocation operators.
 */
#include "Renderer3DFixture.h"
#include "WorldRoot.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define RENDERER3D_NO_NEW_COUNT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RENDERER3D_NO_NEW_COUNT 1
#endif
#endif

#ifndef RENDERER3D_NO_NEW_COUNT
namespace
{
std::atomic<bool> g_renderer3DCounting{false};
std::atomic<long> g_renderer3DAllocations{0};

// The test objects' own records are left out.
void* Renderer3DCountedNew(std::size_t size)
{
    if (g_renderer3DCounting.load() && !SceneObjectDrawing())
        ++g_renderer3DAllocations;
    // malloc may answer a request for zero bytes with null, which would be taken for failure here,
    // so at least one byte is asked for.
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
} // namespace

// Counts the program's allocations, the engine library's included, while a frame is watched.
void* operator new(std::size_t size)
{
    return Renderer3DCountedNew(size);
}
void* operator new[](std::size_t size)
{
    return Renderer3DCountedNew(size);
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace
{
TEST_F(Renderer3DTest, RenderAllocatesNothingAfterTheFirstFrame)
{
    // For n = 7 the position is 1 * 3 - 8 = -5 and 1 * 3 - 6 = -3, the next argument 37, and the
    // last 7 % 3 = 1.
    for (int n = 0; n < 30; ++n)
        Quad(NumberedName("Q", n).c_str(), float(n % 6) * 3 - 8, float(n / 6) * 3 - 6, 30 + float(n),
             n % 2 ? 0x80FFFFFF : 0xFFFFFFFF, n % 2 == 0, n % 3);
    new CSceneLight("Light", SceneNode("L", m_world->WorldRoot(), 0, 0, 35), CVector(10, 10, 10, 0));
    new CSceneModifier("M", SceneNode("M", m_world->WorldRoot(), 0, 0, 35), CVector(10, 10, 10, 0));
    // A global modifier belongs to no world; a root of its own holds it.
    CWorldRoot aside;
    CSceneModifier& global = *new CSceneModifier("Global", &aside);
    m_renderer->AddModifier(&global);
    m_world->Update();
    for (std::uint32_t flags : {0u, unsigned(CRenderer3D::RENDER_OCCLUSION)})
    {
        m_renderer->SetRenderFlags(flags);
        Frame();
        // Makes room ahead of the watched span, so that growth of this list to four times its
        // present size causes no allocation.
        m_draws.reserve(m_draws.size() * 4);
        g_renderer3DAllocations = 0;
        g_renderer3DCounting = true;
        m_renderer->Render(m_camera);
        // Lowered before the check, whose message may itself allocate.
        g_renderer3DCounting = false;
        EXPECT_EQ(0, g_renderer3DAllocations.load()) << "flags " << flags;
    }
    m_renderer->SetRenderFlags(0);
    // Done while aside, the modifier's parent, still exists; it is destroyed at the end of this
    // scope.
    m_renderer->RemoveModifier(&global);
}
} // namespace
#endif
