/*
 * Checks the point-sprite renderer by what reaches the device: pixels read back, render-state
 * writes and draw calls. SetUp puts the effect and the images into the archive and mounts it;
 * Renderer then hangs a renderer under a node of its own, Fill puts particles into its pool and
 * sets the live range, and Centre draws one sprite and reads the middle pixel. The device's
 * records of writes and draws go on growing, so a test clears them just before the draw it looks
 * at. Drop ends a renderer through its node.
 */
#include "PointSpriteRenderer.h"
#include "RendererFixture.h"
#include "ResrcDynVertexBuffer.h"
#include "ResrcDynamicTexture.h"
#include "ScratchPad.h"
#include "TransformationNode.h"

#include <cstring>

namespace
{
class PointSpriteRendererTest : public ParticleRenderTest
{
protected:
    void SetUp() override
    {
        ParticleRenderTest::SetUp();
        // The vertex colour alone.
        AddEffect("sprites.fx", NObjectsFiles::Effect("SOL0", {"T0"},
                                                      "pass P0\n"
                                                      "render CULLMODE 1\n"
                                                      "render ZENABLE 0\n"
                                                      "stage 0 COLOROP 2\n"
                                                      "stage 0 COLORARG1 0\n"
                                                      "stage 0 ALPHAOP 2\n"
                                                      "stage 0 ALPHAARG1 0\n"));
        // The first row holds four distinct colours and the second a grey, so a grey sprite would
        // show that the wrong row became the shade table.
        AddImage("shade.vyr", 4, 2,
                 [](unsigned x, unsigned y)
                 {
                     const std::uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
                     return y == 0 ? colours[x] : 0xFF808080u;
                 });
        // The colour tells the column, x shifted up by 8 bits, so columns 10 and 300 give
        // 0xFF000A00 and 0xFF012C00.
        AddImage("large.vyr", 512, 512, [](unsigned x, unsigned y) { return 0xFF000000u | (x << 8) | (y & 0xFF); });
        Mount();
    }

    CPointSpriteRenderer* Renderer(unsigned capacity = 8, const char* name = "Sprites")
    {
        CTransformationNode* node = new CTransformationNode(name, Root(), CMatrix4x3(), CMatrix4x3());
        auto* renderer = new CPointSpriteRenderer(name, NGantrova::SCreateParticleRenderer{node, capacity});
        renderer->_EffectContainer().Effect("sprites.fx");
        // 16 pixels on the 64-pixel viewport: height x size x sqrt (1 / A).
        renderer->Size(0.25f);
        // With A at 1 the root is 1, so the sprite is 64 x 0.25 = 16 pixels wide.
        renderer->ScaleA(1);
        renderer->ScaleB(0);
        return renderer;
    }
    // The renderer goes with its node, and so does a clone hung under the same node; no pointer to
    // them may be used afterwards.
    static void Drop(CBaseObject* renderer) { delete renderer->_ParentNode(); }

    // Puts live equal particles on the view axis from record 0 on and makes them the ring's range.
    // The live count must not exceed the capacity given to Renderer.
    static void Fill(CPointSpriteRenderer& renderer, unsigned live, float age = 0.0f)
    {
        for (unsigned i = 0; i < live; ++i)
            PutParticle(*renderer.Pool(), i, CVector(0, 0, 5, 1), CVector(0, 0, 0, 0), age);
        renderer._SetRing(0, live);
    }

    // Draws one particle of the given age and returns the pixel at row 32, column 32. The step in
    // the last frame value is 0, so the age is drawn as given. A pixel of 0 means that nothing was
    // drawn there, and the viewport is then handed to KeepViewport.
    std::uint32_t Centre(CPointSpriteRenderer& renderer, float age)
    {
        Fill(renderer, 1, age);
        Clear();
        EXPECT_EQ(2u, renderer.RenderParticles(m_noLights, {1, 0, 0}));
        const std::vector<std::uint32_t> pixels = Viewport();
        if (pixels[32 * kSize + 32] == 0)
            KeepViewport(pixels);
        return pixels[32 * kSize + 32];
    }

    scratchvector<CBaseLight*> m_noLights;
};

// With four entries the index is age x 3, rounded: 0.5 gives 1.5 and entry 2 (blue), 0 gives entry
// 0 (red), 0.99 gives 2.97 and entry 3 (white). The untextured case has to come first, because the
// shade stays set on the renderer.
TEST_F(PointSpriteRendererTest, ASpriteTakesItsShadeByItsAge)
{
    CPointSpriteRenderer* renderer = Renderer();
    EXPECT_EQ(0xFFFFFFu, Centre(*renderer, 0.5f)) << "without a shade texture sprites are opaque white";
    renderer->ShadeTexture("shade.vyr");
    ASSERT_NE(nullptr, renderer->_ShadeTexture());
    EXPECT_EQ(1u, renderer->_ShadeTexture()->Height());
    EXPECT_EQ(0x0000FFu, Centre(*renderer, 0.5f)) << "1.5 rounds to the even entry 2";
    EXPECT_EQ(0xFF0000u, Centre(*renderer, 0.0f));
    EXPECT_EQ(0xFFFFFFu, Centre(*renderer, 0.99f));
    // The sprite is 16 pixels wide.
    const std::vector<std::uint32_t> pixels = Viewport();
    // Still the picture of age 0.99. Sixteen pixels around column 32 begin near column 24, so 25
    // lies inside and 22 outside, with room for rounding at the edge.
    EXPECT_EQ(0xFFFFFFu, pixels[32 * kSize + 25]);
    EXPECT_EQ(0u, pixels[32 * kSize + 22]);
    Drop(renderer);
}

TEST_F(PointSpriteRendererTest, TheShadeIndexRoundsToEvenWithinTheTable)
{
    struct SCase
    {
        unsigned entries;
        float age;
        unsigned index;
    };
    // The index is age x (entries - 1), a half going to the even neighbour: 1/6 x 3 = 0.5 gives 0,
    // 0.375 x 4 = 1.5 gives 2. Ages outside 0 to 1 are held within the table: 1.5 x 3 = 4.5 gives
    // 3, and -0.5 gives 0.
    const SCase cases[] = {{4, 0.0f, 0}, {4, 0.5f, 2},  {4, 0.99f, 3}, {4, 1.0f / 6, 0}, {4, 0.3f, 1},
                           {4, 1.5f, 3}, {4, -0.5f, 0}, {1, 0.7f, 0},  {5, 0.375f, 2},   {5, 0.125f, 0}};
    for (const SCase& c : cases)
        EXPECT_EQ(c.index, CPointSpriteRenderer::ShadeIndex(c.entries, c.age)) << c.entries << " " << c.age;
}

TEST_F(PointSpriteRendererTest, TheTenStatesAreSetAndPutBackInReverseAlsoWhenTheDrawThrows)
{
    CPointSpriteRenderer* renderer = Renderer();
    renderer->ScaleC(0.5f);
    renderer->ScaleMin(2);
    renderer->ScaleMax(32);
    Fill(*renderer, 1);
    // The device takes floats as the DWORD with the same bits, not as a converted number.
    const auto bits = [](float f)
    {
        DWORD b;
        std::memcpy(&b, &f, 4);
        return b;
    };
    // The pairs stand in the order in which the renderer must write them. The float values are
    // those of the setters: scales 1, 0 and 0.5, size 0.25, least size 2, greatest size 32.
    const std::vector<std::pair<DWORD, DWORD>> set = {
        {137, FALSE},      {153, FALSE},      {156, TRUE},        {157, TRUE},       {158, bits(1.0f)},
        {159, bits(0.0f)}, {160, bits(0.5f)}, {154, bits(0.25f)}, {155, bits(2.0f)}, {166, bits(32.0f)}};
    // The throwing round must be the second, since it leaves the renderer without its effect.
    for (bool throws : {false, true})
    {
        SCOPED_TRACE(throws ? "throwing" : "drawing");
        // An empty effect container makes the draw throw after the states have been set, so the
        // same writes and their restoring are expected as in the drawing round.
        if (throws)
            renderer->_EffectContainer() = CEffectContainer();
        // The values found before the draw are what the second half of the writes must put back.
        std::vector<DWORD> before;
        for (const auto& [state, value] : set)
        {
            DWORD old = 0;
            RenderDevice()->GetRenderState(D3DRENDERSTATETYPE(state), &old);
            before.push_back(old);
        }
        Device().writes.clear();
        const SEngineCaught caught = CatchEngineException([&] { renderer->RenderParticles(m_noLights, {1, 0, 0}); });
        EXPECT_EQ(throws, caught.thrown);
        // Twenty writes: the ten states in table order, then the old values from the last state
        // back to the first. Stage 0xFFFFFFFF stands for a render state, which has no texture
        // stage.
        std::vector<SStateWrite> expected;
        for (const auto& [state, value] : set)
            expected.push_back({0xFFFFFFFFu, state, value});
        for (std::size_t i = set.size(); i-- > 0;)
            expected.push_back({0xFFFFFFFFu, set[i].first, before[i]});
        std::vector<SStateWrite> pointStates;
        for (const SStateWrite& w : Device().writes)
            for (const auto& [state, value] : set)
                if (w.stage == 0xFFFFFFFFu && w.type == state)
                {
                    pointStates.push_back(w);
                    break;
                }
        // The effect's own saving and restoring of lighting comes between; only the point states are looked at.
        std::vector<SStateWrite> first(pointStates.begin(),
                                       pointStates.begin() + std::min<std::size_t>(10, pointStates.size()));
        // The min keeps both ranges inside the vector when there are fewer than ten writes; the
        // comparison then fails instead of reading past the end.
        std::vector<SStateWrite> last(pointStates.end() - std::min<std::size_t>(10, pointStates.size()),
                                      pointStates.end());
        EXPECT_EQ(std::vector<SStateWrite>(expected.begin(), expected.begin() + 10), first);
        EXPECT_EQ(std::vector<SStateWrite>(expected.begin() + 10, expected.end()), last);
    }
    Drop(renderer);
}

TEST_F(PointSpriteRendererTest, BatchesOf256PointsCountTwoAPoint)
{
    // The capacity of 300 holds the 257 live points, one more than a batch, so a second draw of a
    // single point is needed. The count returned is 2 x 257 = 514.
    CPointSpriteRenderer* renderer = Renderer(300);
    Fill(*renderer, 257);
    Device().draws.clear();
    EXPECT_EQ(514u, renderer->RenderParticles(m_noLights, {1, 0, 0}));
    EXPECT_EQ((std::vector<CCountingDevice::SDraw>{{false, 0, 256}, {false, 0, 1}}), Device().draws);
    // An empty ring must issue no draw at all, not a batch of zero points.
    renderer->_SetRing(0, 0);
    Device().draws.clear();
    EXPECT_EQ(0u, renderer->RenderParticles(m_noLights, {1, 0, 0}));
    EXPECT_TRUE(Device().draws.empty());
    // The buffer's name carries the batch size 256, not the capacity 300.
    EXPECT_EQ("DynVbDat_N256_S16_FVF0_U248_P0", std::string(renderer->VertexBuffer()->ResrcName()));
    Drop(renderer);
}

TEST_F(PointSpriteRendererTest, RenderersOfOneShadeImageShareItsTexture)
{
    CPointSpriteRenderer* first = Renderer(8, "First");
    CPointSpriteRenderer* second = Renderer(8, "Second");
    first->ShadeTexture("shade.vyr");
    second->ShadeTexture("shade.vyr");
    ASSERT_NE(nullptr, first->_ShadeTexture());
    EXPECT_EQ(first->_ShadeTexture(), second->_ShadeTexture());
    // The shade table has a resource name of its own, apart from the image's, so the image can
    // also be loaded under its plain name.
    EXPECT_EQ(std::string("PointSpriteRenderer|shade.vyr"), first->_ShadeTexture()->ResrcName());
    EXPECT_EQ(2u, first->_ShadeTexture()->RefCount());
    // The clone takes a further reference to the texture and a pool of the same capacity, but
    // starts without a vertex buffer.
    auto* clone = dynamic_cast<CPointSpriteRenderer*>(first->Clone(first->ParentNode(), "Copy", 0));
    EXPECT_EQ(first->_ShadeTexture(), clone->_ShadeTexture());
    EXPECT_EQ(3u, first->_ShadeTexture()->RefCount());
    EXPECT_EQ(0.25f, clone->Size());
    EXPECT_EQ(1.0f, clone->ScaleA());
    EXPECT_EQ(nullptr, clone->VertexBuffer());
    EXPECT_EQ(8u, clone->Pool()->ParticleCount());
    const std::string text = ObjectsSavedText(*first);
    EXPECT_NE(std::string::npos, text.find("ShadeTexture=\"shade.vyr\"")) << text;
    // The closing quote is left out of the search, so further digits after +0.25 are accepted.
    EXPECT_NE(std::string::npos, text.find("Size=\"+0.25")) << text;
    Drop(first);
    Drop(second);
}

TEST_F(PointSpriteRendererTest, ALargeShadeImageLoadsWithoutThePad)
{
    CPointSpriteRenderer* renderer = Renderer();
    CScratchPad& pad = *EngineState().scratchPad;
    // Used must be back at this value both after loading and after drawing.
    const unsigned used = pad.Used();
    renderer->ShadeTexture("large.vyr");
    ASSERT_NE(nullptr, renderer->_ShadeTexture());
    EXPECT_EQ(512u, renderer->_ShadeTexture()->Width());
    EXPECT_EQ(used, pad.Used());
    // The image's first row, as its texture reads it.
    std::vector<std::uint32_t> row(512), image(512 * 512);
    renderer->_ShadeTexture()->ReadLevel(0, row.data(), 512 * 4);
    // The same image is loaded under its plain name to compare its first row with the shade table.
    // It is released at once, since the pixels have been copied out.
    int systemPool = D3DPOOL_SYSTEMMEM;
    auto* texture = static_cast<CResrcStaticTexture*>(Manager().GetResource("large.vyr", 6, &systemPool, false));
    texture->ReadLevel(0, image.data(), 512 * 4);
    Manager().Release(texture);
    EXPECT_TRUE(std::equal(row.begin(), row.end(), image.begin()));
    // Guards the comparison above: two rows of one uniform colour would also be equal.
    EXPECT_NE(row[10], row[300]);
    Fill(*renderer, 1);
    EXPECT_EQ(2u, renderer->RenderParticles(m_noLights, {1, 0, 0}));
    EXPECT_EQ(used, pad.Used());
    Drop(renderer);
}

TEST_F(PointSpriteRendererTest, TheSceneElementKeepsWhatDiffersFromTheDefaults)
{
    CTransformationNode* node = new CTransformationNode("Node", Root(), CMatrix4x3(), CMatrix4x3());
    // A capacity of 0 is a default too, so ParticleCount must be absent from the saved text.
    auto* plain = new CPointSpriteRenderer("Plain", NGantrova::SCreateParticleRenderer{node, 0});
    const std::string empty = ObjectsSavedText(*plain);
    EXPECT_NE(std::string::npos, empty.find("<PointSpr/>")) << empty;
    EXPECT_NE(std::string::npos, empty.find("Type=\".?AVCPointSpriteRenderer@@\"")) << empty;
    for (const char* name : {"ParticleCount", "ShadeTexture", "Size", "EffectContainer"})
        EXPECT_EQ(std::string::npos, empty.find(name)) << name;
    auto* sprites = new CPointSpriteRenderer("Sprites", NGantrova::SCreateParticleRenderer{node, 16});
    sprites->ShadeTexture("shade.vyr");
    sprites->ScaleMax(8);
    const std::string text = ObjectsSavedText(*sprites);
    // Whatever the saved text holds before the first object element is skipped for reading it
    // back.
    const std::size_t start = text.find("<Object");
    ASSERT_NE(std::string::npos, start);
    // The saved renderer is deleted first, so what the new one holds has to come from the text.
    delete sprites;
    SObjectsElement element(text.substr(start));
    auto* back = new CPointSpriteRenderer(*element.node, node);
    EXPECT_EQ(16u, back->Pool()->ParticleCount());
    EXPECT_EQ(8.0f, back->ScaleMax());
    // Size was never set and so is not in the text; the new renderer keeps the default 0.1.
    EXPECT_EQ(0.1f, back->Size());
    ASSERT_NE(nullptr, back->_ShadeTexture());
    EXPECT_EQ(std::string("PointSpriteRenderer|shade.vyr"), back->_ShadeTexture()->ResrcName());
    const SEngineCaught index = CatchEngineException([&] { back->EffectContainer(2); });
    EXPECT_EQ(1, index.id);
    EXPECT_NE(std::string::npos, index.thrower.find("PointSpriteRenderer")) << index.thrower;
    EXPECT_NE(std::string::npos, index.thrower.find("139")) << index.thrower;
    delete node;
}
} // namespace

namespace
{
// The later entry of a sorted list is drawn over the earlier; the age moves on by the passed part of the step
// (life 1 s, step 0.2 s, w = 1): 0.1 + 0.2 takes entry 1 of four, 0.6 + 0.2 entry 2.
TEST_F(PointSpriteRendererTest, ASortedListIsDrawnInItsOrder)
{
    CPointSpriteRenderer* renderer = Renderer();
    renderer->ShadeTexture("shade.vyr");
    PutParticle(*renderer->Pool(), 0, CVector(0, 0, 8, 1), CVector(0, 0, 0, 0), 0.1f);
    PutParticle(*renderer->Pool(), 1, CVector(0, 0, 4, 1), CVector(0, 0, 0, 0), 0.6f);
    renderer->_SetRing(0, 2);
    const SParticleSortEntry far{renderer->Pool()->Record(0), renderer, 8};
    const SParticleSortEntry near{renderer->Pool()->Record(1), renderer, 4};
    // Both particles lie on the view axis and cover the middle pixel. The effect switches the
    // depth test off, so the entry drawn last wins whatever its distance: the near one (blue)
    // here, the far one (green) in the other list.
    const SParticleSortEntry backToFront[2] = {far, near};
    const SParticleSortEntry frontToBack[2] = {near, far};
    for (const auto& [entries, centre] : {std::pair{backToFront, 0x0000FFu}, std::pair{frontToBack, 0x00FF00u}})
    {
        Clear();
        Device().draws.clear();
        EXPECT_EQ(4u, renderer->RenderSortedParticles(m_noLights, {1, 0, 0.2f}, entries, 2));
        // Entries of one renderer that follow each other go out as one draw of two points, counted
        // as four.
        EXPECT_EQ((std::vector<CCountingDevice::SDraw>{{false, 0, 2}}), Device().draws);
        EXPECT_EQ(centre, Viewport()[32 * kSize + 32]);
    }
    Drop(renderer);
}
} // namespace
