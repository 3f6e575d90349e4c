/*
 * Checks the 3D renderer by building small scenes, drawing them and comparing the outcome with
 * values worked out by hand. The outcome is read from the records that objects and modifiers keep
 * of their calls, from the device's states, or from single pixels of the back buffer. Tests that
 * run several cases reset the world for each one and rebuild the eye and the camera. Global
 * lights, global modifiers and render flags are held by the renderer, which lives on through such
 * a reset, so the tests take them back themselves.
 */
#include "Renderer3DFixture.h"
#include "WorldRoot.h"

#if defined(__SANITIZE_ADDRESS__)
#define RENDERER3D_CROWD_ROWS 30
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature is asked for in an #if of its own because a preprocessor without __has_feature could
// not parse the call, even behind a defined() in the same condition.
#define RENDERER3D_CROWD_ROWS 30
#endif
#endif
#ifndef RENDERER3D_CROWD_ROWS
#define RENDERER3D_CROWD_ROWS 100
#endif

namespace
{
// Both quads lie on the camera's axis, so only solidity, depth and priority can decide the order.
// Priority is compared before depth, and what solidity changes is the direction of the depth
// order.
TEST_F(Renderer3DTest, SolidObjectsNearToFarTheRestFarToNearHigherPriorityFirst)
{
    struct SOrderCase
    {
        const char* what;
        bool solid[2];
        int priority[2];
        // Which of the two (0 near at z 10, 1 far at z 40) is drawn first.
        int first;
    };
    const SOrderCase cases[] = {
        {"two solid objects", {true, true}, {0, 0}, 0},
        {"two transparent objects", {false, false}, {0, 0}, 1},
        {"far object of priority 5 before near one of 1", {true, true}, {1, 5}, 1},
        {"transparent: far object of priority 5 first", {false, false}, {1, 5}, 1},
        {"transparent: near object of priority 5 first", {false, false}, {5, 1}, 0},
    };
    for (const SOrderCase& c : cases)
    {
        // Each case needs a world with just its two quads. The records are the fixture's and
        // outlast the reset, so they are cleared separately; otherwise the order would have more
        // than two entries from the second case on.
        m_world->Reset();
        m_eye = SceneNode("Eye", m_world->WorldRoot(), 0, 0, 0);
        m_camera = new CCamera("Camera", m_eye, 100.0f, 0.75f, kRendererQuarterTurn);
        m_draws.clear();
        CSceneQuad* near = Quad("Near", 0, 0, 10, 0xFFFF0000, c.solid[0], c.priority[0]);
        CSceneQuad* far = Quad("Far", 0, 0, 40, 0xFF0000FF, c.solid[1], c.priority[1]);
        m_world->Update();
        Frame();
        const std::vector<const CVisible3DObject*> order = DrawOrder();
        ASSERT_EQ(2u, order.size()) << c.what;
        EXPECT_EQ(c.first == 0 ? near : far, order[0]) << c.what;
    }
}

// The key is the depth of the box's nearest point in view space, not of its centre, and it has a
// floor of 1.
TEST_F(Renderer3DTest, TheKeyIsTheNearestDepthButAtLeastOne)
{
    CSceneQuad* quad = Quad("Close", 0, 0, 1.3f, 0xFFFFFFFF, true, 0, CVector(0.5f, 0.5f, 1.0f, 0));
    m_world->Update();
    // With the identity as view matrix, depth in view space is simply the world's z. SortKey is
    // called here without a frame, so no camera has set a view.
    m_renderer->SetViewMatrix(CMatrix4x4());
    // Centre at depth 1.3, reaching 1.0 nearer: nearest depth 0.3.
    EXPECT_FLOAT_EQ(1.0f, m_renderer->SortKey(quad->_AABB()));
    // Centre at depth 20, reaching 1.0 nearer: 19, which is above the floor and comes back
    // unchanged.
    CSceneQuad* further = Quad("Further", 0, 0, 20.0f, 0xFFFFFFFF, true, 0, CVector(0.5f, 0.5f, 1.0f, 0));
    m_world->Update();
    EXPECT_FLOAT_EQ(19.0f, m_renderer->SortKey(further->_AABB()));
}

// Global and local lights share a budget of eight, but only the local ones are cut to fit it. Two
// global lights leave 8 - 2 = 6 places, and twelve leave none although all twelve are still handed
// over.
TEST_F(Renderer3DTest, LightsAreTheGlobalOnesThenAtMostEightLocalOnes)
{
    struct SLightCase
    {
        const char* what;
        unsigned globals;
        unsigned locals;
        std::uint32_t flags;
        // How many local lights should reach the object, on top of all the global ones.
        unsigned expectedLocals;
    };
    const SLightCase cases[] = {
        {"one point light near the object", 0, 1, 0, 1},
        {"render flag 4 ignores the light near the object", 0, 1, CRenderer3D::RENDER_GLOBAL_ONLY, 0},
        {"a ninth local light is not used", 0, 9, 0, 8},
        {"two global lights leave room for six local ones", 2, 9, 0, 6},
        {"twelve global lights are all used, no local one", 12, 9, 0, 0},
    };
    for (const SLightCase& c : cases)
    {
        m_world->Reset();
        m_eye = SceneNode("Eye", m_world->WorldRoot(), 0, 0, 0);
        m_camera = new CCamera("Camera", m_eye, 100.0f, 0.75f, kRendererQuarterTurn);
        m_draws.clear();
        CSceneQuad* lit = Quad("Lit", 0, 0, 20, 0xFFFFFFFF, true);
        std::vector<CSceneLight*> globals;
        for (unsigned i = 0; i < c.globals; ++i)
        {
            // The global lights have nodes in the world too. At z = -500 they are far from the
            // object at z = 20, so the search for local lights does not find them and count them a
            // second time.
            globals.push_back(
                new CSceneLight("Global", SceneNode(NumberedName("G", i).c_str(), m_world->WorldRoot(), 0, 0, -500)));
            m_renderer->AddLight(globals.back());
        }
        // The lights stand 0.1 apart, the ninth at x = 0.8, so all their centres are within the
        // quad's half width of 1 and each is a candidate. Only the limit can keep one out.
        for (unsigned i = 0; i < c.locals; ++i)
            new CSceneLight("Local", SceneNode(NumberedName("L", i).c_str(), m_world->WorldRoot(), 0.1f * i, 0, 20));
        // A light far from the object is never found.
        new CSceneLight("Away", SceneNode("A", m_world->WorldRoot(), 60, 0, 20));
        // The flags stay set in the renderer until they are changed, which is why the case puts
        // them back to 0 at its end.
        m_renderer->SetRenderFlags(c.flags);
        m_world->Update();
        Frame();
        const SSceneDraw* draw = DrawOf(lit);
        ASSERT_NE(nullptr, draw) << c.what;
        ASSERT_EQ(c.globals + c.expectedLocals, draw->lights.size()) << c.what;
        // The global lights come first and in the order they were added.
        for (unsigned i = 0; i < c.globals; ++i)
            EXPECT_EQ(globals[i], draw->lights[i]) << c.what;
        // Which local lights were chosen and in what order is left open; it is only checked that
        // no global light appears again among them.
        for (unsigned i = c.globals; i < draw->lights.size(); ++i)
            EXPECT_TRUE(std::find(globals.begin(), globals.end(), draw->lights[i]) == globals.end()) << c.what;
        // The renderer holds plain pointers to these lights. Left in its list, they would point
        // into the world that the next case resets and would also be counted there.
        for (CSceneLight* light : globals)
            m_renderer->RemoveLight(light);
        m_renderer->SetRenderFlags(0);
    }
}

// The local light stands exactly at the quad, so it would be found if the object took lighting.
// Switching lighting off skips the local search but not the renderer's own list.
TEST_F(Renderer3DTest, AnUnlitObjectGetsOnlyTheGlobalLights)
{
    CSceneQuad* unlit = Quad("Unlit", 0, 0, 20, 0xFFFFFFFF, true);
    unlit->_Lighting(false);
    new CSceneLight("Local", SceneNode("L", m_world->WorldRoot(), 0, 0, 20));
    CSceneLight global("Global", m_world->WorldRoot());
    m_renderer->AddLight(&global);
    m_world->Update();
    Frame();
    ASSERT_NE(nullptr, DrawOf(unlit));
    ASSERT_EQ(1u, DrawOf(unlit)->lights.size());
    EXPECT_EQ(&global, DrawOf(unlit)->lights[0]);
    // The light is a local variable and ends with this test, before TearDown deletes the renderer,
    // so the renderer must let go of its address here.
    m_renderer->RemoveLight(&global);
}

// The list allows duplicates, and removal takes out the first match while the rest keep their
// order: A, B, A becomes B, A. Removing the last entry, or filling the gap with it, would give A,
// B and fail here.
TEST_F(Renderer3DTest, RemoveLightOfALightAddedTwiceRemovesOneEntry)
{
    CSceneLight a("A", m_world->WorldRoot()), b("B", m_world->WorldRoot());
    m_renderer->AddLight(&a);
    m_renderer->AddLight(&b);
    m_renderer->AddLight(&a);
    m_renderer->RemoveLight(&a);
    ASSERT_EQ(2u, m_renderer->LightCount());
    EXPECT_EQ(&b, m_renderer->Light(0));
    EXPECT_EQ(&a, m_renderer->Light(1));
    m_renderer->RemoveLight(&b);
    m_renderer->RemoveLight(&a);
    // The list is already empty at this point; removing a light that is not in it changes nothing.
    m_renderer->RemoveLight(&a);
    EXPECT_EQ(0u, m_renderer->LightCount());

    // Modifiers follow the same rule: two entries for one pointer, and one removal leaves one of
    // them.
    CSceneModifier m("M", m_world->WorldRoot());
    m_renderer->AddModifier(&m);
    m_renderer->AddModifier(&m);
    m_renderer->RemoveModifier(&m);
    ASSERT_EQ(1u, m_renderer->ModifierCount());
    EXPECT_EQ(&m, m_renderer->Modifier(0));
    m_renderer->RemoveModifier(&m);
}

// A local modifier is handed the objects whose boxes meet its own. A global one, added to the
// renderer by hand, is handed whatever the frame found visible, wherever it is.
TEST_F(Renderer3DTest, ModifiersGetTheObjectsTheirBoxesMeetAndGlobalOnesGetAllVisibleObjects)
{
    CSceneQuad* a = Quad("A", -1, 0, 20, 0xFFFFFFFF, true);
    CSceneQuad* b = Quad("B", 1, 0, 20, 0xFFFFFFFF, false);
    // C is in view, at 30 · 0.75 / 40 = 0.56 of the way to the right edge, but far outside the
    // local modifier's box, which ends at x = 3. So it must appear in the global call only.
    CSceneQuad* c = Quad("C", 30, 0, 40, 0xFFFFFFFF, true);
    auto* local = new CSceneModifier("Local", SceneNode("M", m_world->WorldRoot(), 0, 0, 20), CVector(3, 3, 3, 0));
    // A global modifier belongs to no world; a root of its own holds it.
    CWorldRoot aside;
    CSceneModifier& global = *new CSceneModifier("Global", &aside);
    m_renderer->AddModifier(&global);
    m_world->Update();
    // Starts the count at zero so that the sum below covers this one frame.
    m_renderer->ResetPrimitiveCount();
    Frame();
    ASSERT_EQ(1u, local->calls.size());
    std::vector<CVisible3DObject*> met = local->calls[0];
    // Both sides are sorted by address because this test is about which objects arrive, not about
    // their order.
    std::sort(met.begin(), met.end());
    std::vector<CVisible3DObject*> expected{a, b};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, met);
    ASSERT_EQ(1u, global.calls.size());
    std::vector<CVisible3DObject*> all = global.calls[0];
    std::sort(all.begin(), all.end());
    expected = {a, b, c};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, all);
    // Three objects at 2 and two modifier calls at 7.
    EXPECT_EQ(3 * 2 + 2 * 7, m_renderer->PrimitiveCount());

    // With render flag 4 the local modifier gets no batch.
    local->calls.clear();
    // Both call lists are emptied first, so that the checks below see the second frame alone.
    global.calls.clear();
    m_renderer->SetRenderFlags(CRenderer3D::RENDER_GLOBAL_ONLY);
    Frame();
    EXPECT_TRUE(local->calls.empty());
    EXPECT_EQ(1u, global.calls.size());
    m_renderer->SetRenderFlags(0);
    m_renderer->RemoveModifier(&global);
}

// One batch holds 1,024 objects. With 1,100 of them the modifier is called twice, the second time
// with the remaining 1100 - 1024 = 76.
TEST_F(Renderer3DTest, AFullBatchOpensAnotherForTheSameModifier)
{
    // 1,100 small objects around one modifier; the camera sees them all.
    std::vector<CVisible3DObject*> objects;
    CTransformationNode* cluster = SceneNode("Cluster", m_world->WorldRoot(), 0, 0, 50);
    // Columns 0 to 32 put x between -5 and 4.6, rows 0 to 33 put y between -5 and 4.9. The whole
    // grid is therefore inside the modifier's box of 20 to each side. The quads get no log, as
    // only the modifier's calls matter.
    for (int i = 0; i < 1100; ++i)
        objects.push_back(new CSceneQuad(
            "Q",
            SceneNode(NumberedName("N", i).c_str(), cluster, float(i % 33) * 0.3f - 5, float(i / 33) * 0.3f - 5, 0),
            0xFFFFFFFF, nullptr, true, 0, CVector(0.1f, 0.1f, 0.1f, 0)));
    auto* modifier = new CSceneModifier("M", SceneNode("MN", m_world->WorldRoot(), 0, 0, 50), CVector(20, 20, 5, 0));
    m_world->Update();
    Frame();
    ASSERT_EQ(2u, modifier->calls.size());
    EXPECT_EQ(1024u, modifier->calls[0].size());
    EXPECT_EQ(76u, modifier->calls[1].size());
    // The two batches joined and sorted must equal the list of objects, which shows that none is
    // lost where one batch ends and the next begins, and that none is in both.
    std::vector<CVisible3DObject*> reached = modifier->calls[0];
    reached.insert(reached.end(), modifier->calls[1].begin(), modifier->calls[1].end());
    std::sort(reached.begin(), reached.end());
    std::sort(objects.begin(), objects.end());
    EXPECT_EQ(objects, reached);
}

// An object at its own place under its node that writes its draw down and leaves the device alone: twenty
// thousand draws through the device, or nodes of their own, cost more than the lists the test is about.
class CListedQuad : public CVisible3DObject
{
public:
    // The x offset goes to the base class as the object's own position, so a whole row can share
    // one node and still be spread out.
    CListedQuad(const char* name, CTransformationNode* parent, float x, bool solid, std::vector<SSceneDraw>* log)
        : CVisible3DObject(name, parent, solid ? std::uint32_t(FLAG_SOLID) : 0u, CVector(x, 0, 0, 1),
                           CVector(0.1f, 0.1f, 0.1f, 0), nullptr),
          m_log(log)
    {
    }
    // The lights are copied into an ordinary vector because the list passed in lives in the
    // scratch pad, whose space is given back by the end of the frame. The result is the number of
    // primitives, two for a quad.
    unsigned _Render(const scratchvector<CBaseLight*>& lights, CFloat lod) const override
    {
        m_log->push_back({this, std::vector<CBaseLight*>(lights.begin(), lights.end()), float(lod), false});
        return 2;
    }
    // Modifier passes leave no record and count no primitives, so the log has one entry for each
    // object drawn.
    unsigned _Render(const SRenderModifier&) const override { return 0; }

private:
    std::vector<SSceneDraw>* m_log;
};

// The frame's lists grow with the objects in view, and with the engine's own pad a crowded view still draws:
// every object, its lights, and each modifier's batches sized by the objects that meet it.
TEST_F(Renderer3DTest, TwentyThousandObjectsInViewDrawWithTheEnginesPad)
{
    // The test says something about the engine only if the pad has the size the engine uses, so
    // that is settled before anything is built.
    ASSERT_EQ(CScratchPad::kEngineKilobytes * 1024u, m_pad.Capacity());
    // The world's update merges the boxes pair by pair, which under the sanitizers takes half a minute for
    // 20,000: there 6,000, still past the 5,000 that overflowed the pad before.
    constexpr int kColumns = 200, kRows = RENDERER3D_CROWD_ROWS;
    // A row a node, every other object transparent and drawn in the second pass.
    for (int row = 0; row < kRows; ++row)
    {
        CTransformationNode* node =
            SceneNode(NumberedName("Row", row).c_str(), m_world->WorldRoot(), 0, float(row) * 0.4f - 20.0f, 60);
        // x runs from -40 to 39.6, and at depth 60 the view reaches 60 / 0.75 = 80 to each side,
        // so no column is cut off. Even columns are solid and odd ones transparent, which fills
        // the lists of both passes.
        for (int column = 0; column < kColumns; ++column)
            new CListedQuad(NumberedName("Q", column).c_str(), node, float(column) * 0.4f - 40.0f, column % 2 == 0,
                            &m_draws);
    }
    // One modifier over the whole view, one over a corner, and a light that reaches every object.
    auto* everywhere =
        new CSceneModifier("All", SceneNode("AllNode", m_world->WorldRoot(), 0, 0, 60), CVector(50, 50, 5, 0));
    auto* corner = new CSceneModifier("Corner", SceneNode("CornerNode", m_world->WorldRoot(), -40, -20, 60),
                                      CVector(1.8f, 1.8f, 5, 0));
    auto* lamp = new CSceneLight("Lamp", SceneNode("LampNode", m_world->WorldRoot(), 0, 0, 60), CVector(50, 50, 5, 0));
    m_world->Update();
    // The same scene is drawn without and with occlusion culling, as culling puts further lists
    // into the pad.
    for (std::uint32_t flags : {0u, unsigned(CRenderer3D::RENDER_OCCLUSION)})
    {
        SCOPED_TRACE(flags);
        m_renderer->SetRenderFlags(flags);
        m_draws.clear();
        everywhere->calls.clear();
        corner->calls.clear();
        ASSERT_NO_THROW(Frame());
        // Everything the frame took from the pad must have been given back, or the space left
        // would shrink from frame to frame.
        EXPECT_EQ(0u, m_pad.Used());
        // The boxes are smaller than a pixel of the occlusion buffer, which drops them; the tree nodes it is
        // handed as well take room in the pad all the same.
        if (flags & CRenderer3D::RENDER_OCCLUSION)
            continue;
        // Guards the call of front() below as well, which needs at least one record.
        ASSERT_EQ(std::size_t(kColumns * kRows), DrawOrder().size());
        EXPECT_EQ(std::vector<CBaseLight*>{lamp}, m_draws.front().lights);
        std::size_t all = 0;
        // 20,000 objects at 1,024 a batch need at least 20 calls. The exact number is left open;
        // no call may be larger than a batch, and together they must cover the crowd exactly.
        for (const auto& call : everywhere->calls)
        {
            EXPECT_LE(call.size(), std::size_t(CRenderer3D::BATCH_OBJECTS));
            all += call.size();
        }
        EXPECT_EQ(std::size_t(kColumns * kRows), all);
        // The objects reach 0.1 to each side. The fifth column, at -38.4, is within the corner's
        // box, while the sixth, at -38.0, begins at -38.1 and is just outside.
        ASSERT_EQ(1u, corner->calls.size());
        // The corner's box reaches x from -41.8 to -38.2 and y from -21.8 to -18.2: 5 columns and 5 rows.
        EXPECT_EQ(25u, corner->calls[0].size());
    }
    m_renderer->SetRenderFlags(0);
}

// All 33 modifiers stand where the quad is, so each of them would get a batch with it. The frame
// has room for 32 batches; the modifier left over gets no call at all, and the others work as
// usual.
TEST_F(Renderer3DTest, BeyondThirtyTwoBatchesAnObjectJoinsNoBatch)
{
    CSceneQuad* quad = Quad("Q", 0, 0, 20, 0xFFFFFFFF, true);
    std::vector<CSceneModifier*> modifiers;
    for (int i = 0; i < 33; ++i)
        modifiers.push_back(
            new CSceneModifier("M", SceneNode(NumberedName("MN", i).c_str(), m_world->WorldRoot(), 0, 0, 20)));
    m_world->Update();
    Frame();
    unsigned applied = 0;
    for (CSceneModifier* modifier : modifiers)
    {
        // Which modifier goes without is not laid down, so each may have one call or none and only
        // the total is fixed.
        EXPECT_LE(modifier->calls.size(), 1u);
        for (const auto& call : modifier->calls)
        {
            EXPECT_EQ(std::vector<CVisible3DObject*>{quad}, call);
            ++applied;
        }
    }
    EXPECT_EQ(32u, applied);
}

// RenderNode draws the subtree below a node without a camera's search of the world. It leaves out
// inactive and hidden objects as it collects and sorts what remains, so the high priority in the
// inner node comes before the low one in the outer.
TEST_F(Renderer3DTest, RenderNodeCollectsThroughNestedNodesAndSortsByPriority)
{
    CTransformationNode* top = SceneNode("Top", m_world->WorldRoot(), 0, 0, 20);
    CTransformationNode* inner = SceneNode("Inner", top, 1, 0, 0);
    auto* low = new CSceneQuad("Low", top, 0xFFFFFFFF, &m_draws, true, 1);
    auto* high = new CSceneQuad("High", inner, 0xFFFFFFFF, &m_draws, true, 5);
    // Priority 9 is above that of both expected objects, so if this one or the hidden one below
    // were collected by mistake it would show at the very front.
    auto* inactive = new CSceneQuad("Inactive", inner, 0xFFFFFFFF, &m_draws, true, 9);
    inactive->SetFlags(inactive->_Flags() | CBaseObject::FLAG_INACTIVE);
    auto* hidden = new CSceneQuad("Hidden", top, 0xFFFFFFFF, &m_draws, true, 9);
    hidden->_Visibility(false);
    // A light in the subtree is no visible object; it is there to show that the collection passes
    // over it.
    auto* light = new CSceneLight("Light", inner);
    (void)light;
    // A global modifier belongs to no world; a root of its own holds it.
    CWorldRoot aside;
    CSceneModifier& global = *new CSceneModifier("Global", &aside);
    m_renderer->AddModifier(&global);
    m_world->Update();
    // Render opens no scene of its own and neither does RenderNode, so the test brackets the call
    // itself.
    m_graphics->BeginScene();
    m_renderer->RenderNode(top);
    m_graphics->EndScene();
    const std::vector<const CVisible3DObject*> expected{high, low};
    EXPECT_EQ(expected, DrawOrder());
    ASSERT_EQ(1u, global.calls.size());
    // Compared without sorting: a global modifier receives the objects in the order they were
    // drawn.
    EXPECT_EQ((std::vector<CVisible3DObject*>{high, low}), global.calls[0]);
    m_renderer->RemoveModifier(&global);
}

// Visibility is looked at when RenderObject is called, so changing it inside the scene works at
// once and needs no new update of the world. A hidden object is kept from the modifiers as well as
// from the device.
TEST_F(Renderer3DTest, RenderObjectOfAHiddenObjectDrawsNothing)
{
    CSceneQuad* quad = Quad("Q", 0, 0, 20, 0xFFFFFFFF, true);
    auto* modifier = new CSceneModifier("M", SceneNode("MN", m_world->WorldRoot(), 0, 0, 20));
    m_world->Update();
    m_graphics->BeginScene();
    quad->_Visibility(false);
    m_renderer->RenderObject(quad);
    EXPECT_TRUE(m_draws.empty());
    EXPECT_TRUE(modifier->calls.empty());
    quad->_Visibility(true);
    m_renderer->RenderObject(quad);
    m_graphics->EndScene();
    EXPECT_EQ(1u, m_draws.size());
    // Drawing a single object still looks for the local modifiers around it and gives them a batch
    // of one.
    ASSERT_EQ(1u, modifier->calls.size());
    EXPECT_EQ(std::vector<CVisible3DObject*>{quad}, modifier->calls[0]);
}

// RenderInBox does no sorting: it draws in the order in which the world's tree hands the objects
// over. The test asks the tree the same question and takes the answer as the expected order.
TEST_F(Renderer3DTest, RenderInBoxDrawsWhatTheBoxMeetsInTheTreeOrder)
{
    CSceneQuad* a = Quad("A", 0, 0, 20, 0xFFFFFFFF, true);
    CSceneQuad* b = Quad("B", 3, 0, 20, 0xFFFFFFFF, true);
    Quad("C", 30, 0, 20, 0xFFFFFFFF, true);
    m_world->Update();
    const CBaseAABB query = []
    {
        CBaseAABB box;
        // The box runs from x = -1.5 to 4.5. A covers -1 to 1 and B covers 2 to 4, so both are
        // met, while C begins at 29.
        box.Center(CVector(1.5f, 0, 20, 1));
        box.SpcExt(CVector(3, 2, 2, 0));
        return box;
    }();
    scratchvector<void*> found(8);
    m_world->_Tree()->Traverse(found, query);
    std::vector<const CVisible3DObject*> treeOrder;
    // The tree stores untyped pointers and can return objects that are not drawable. Each pointer
    // is taken back to CBase3DObject first, asked for its type, and only then cast down to the
    // visible object.
    for (void* data : found)
        if (static_cast<CBase3DObject*>(data)->WhoAreYou(NGantrova::RTTI_VISIBLE3DOBJECT))
            treeOrder.push_back(static_cast<CVisible3DObject*>(static_cast<CBase3DObject*>(data)));
    ASSERT_EQ(2u, treeOrder.size());
    EXPECT_TRUE(std::find(treeOrder.begin(), treeOrder.end(), a) != treeOrder.end());
    EXPECT_TRUE(std::find(treeOrder.begin(), treeOrder.end(), b) != treeOrder.end());
    m_graphics->BeginScene();
    m_renderer->RenderInBox(query.Center(), query.SpcExt());
    m_graphics->EndScene();
    EXPECT_EQ(treeOrder, DrawOrder());
}

TEST_F(Renderer3DTest, TextureFilterAmbientAndTheMatrices)
{
    IDirect3DDevice8* device = RenderDevice();
    struct SFilterCase
    {
        DWORD filter, magMin, mip;
    };
    // Filter 1 means linear filtering with the nearest mipmap, 0 means point filtering with
    // mipmaps off, and 3 goes unchanged to all three settings.
    for (const SFilterCase& c :
         {SFilterCase{1, D3DTEXF_LINEAR, D3DTEXF_POINT}, SFilterCase{0, D3DTEXF_POINT, 0}, SFilterCase{3, 3, 3}})
    {
        m_renderer->SetTextureFilter(c.filter);
        // The filter has to arrive at all eight stages, not just at the first.
        for (DWORD stage = 0; stage < 8; ++stage)
        {
            DWORD mag = 0, min = 0, mip = 0;
            device->GetTextureStageState(stage, D3DTSS_MAGFILTER, &mag);
            device->GetTextureStageState(stage, D3DTSS_MINFILTER, &min);
            device->GetTextureStageState(stage, D3DTSS_MIPFILTER, &mip);
            EXPECT_EQ(c.magMin, mag) << c.filter << " stage " << stage;
            EXPECT_EQ(c.magMin, min) << c.filter << " stage " << stage;
            EXPECT_EQ(c.mip, mip) << c.filter << " stage " << stage;
        }
    }
    m_renderer->SetAmbient(0xFF204060);
    DWORD ambient = 0;
    device->GetRenderState(D3DRS_AMBIENT, &ambient);
    EXPECT_EQ(0xFF204060u, ambient);

    // A turned and moved view.
    CMatrix4x4 view;
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    // A turn about the y axis by 0.5, with the move in the fourth row, as Direct3D multiplies row
    // vectors from the left.
    view.m[0][0] = c, view.m[0][2] = -s, view.m[2][0] = s, view.m[2][2] = c;
    view.m[3][0] = 3, view.m[3][1] = -2, view.m[3][2] = 7;
    // A copy, not a reference: the renderer overwrites its matrix in the next line, and the old
    // value is needed for the comparison further down.
    const CMatrix4x4 vpBefore = m_renderer->ViewProjectionMatrix();
    m_renderer->SetViewMatrix(view);
    D3DMATRIX set{};
    device->GetTransform(D3DTS_VIEW, &set);
    EXPECT_EQ(0, std::memcmp(&set, &view, sizeof set));
    CMatrix4x4 product;
    // Inverse times view must give the identity. The entries come from rounded sines and cosines,
    // hence a tolerance here and not the byte comparison used for plain copies.
    CMatrix4x4::Multiply(*m_renderer->InverseViewMatrix(), view, product);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(row == column ? 1.0f : 0.0f, product.m[row][column], 1e-6f);
    float* variable = nullptr;
    // The interpreter gives out the address of its storage, and effects read the inverse view
    // there, so SetViewMatrix must have written the same 16 floats to it.
    ASSERT_TRUE(m_interpreter->GetVariable(0x45495649, &variable));
    EXPECT_EQ(0, std::memcmp(variable, m_renderer->InverseViewMatrix(), 16 * sizeof(float)));
    EXPECT_NE(0, std::memcmp(&vpBefore, &m_renderer->ViewProjectionMatrix(), sizeof vpBefore));

    // A new projection leaves V × P alone until the next view.
    CMatrix4x4 expectedVP;
    CMatrix4x4::Multiply(view, *m_renderer->ProjectionMatrix(), expectedVP);
    EXPECT_EQ(0, std::memcmp(&expectedVP, &m_renderer->ViewProjectionMatrix(), sizeof expectedVP));
    CMatrix4x4 projection;
    m_camera->Frustum()->ProjectionMatrix(projection, 2.0f);
    m_renderer->SetProjectionMatrix(projection);
    device->GetTransform(D3DTS_PROJECTION, &set);
    EXPECT_EQ(0, std::memcmp(&set, &projection, sizeof set));
    EXPECT_EQ(0, std::memcmp(&expectedVP, &m_renderer->ViewProjectionMatrix(), sizeof expectedVP));
    // Projection times viewport is renewed as soon as the projection is set, unlike the product
    // with the view checked just above.
    CMatrix4x4 expectedPV;
    CMatrix4x4::Multiply(projection, *m_renderer->OcclusionCuller().ViewportMatrix(), expectedPV);
    EXPECT_EQ(0, std::memcmp(&expectedPV, &m_renderer->ProjectionViewportMatrix(), sizeof expectedPV));
    // Setting the same view once more is enough to bring the new projection into the product.
    m_renderer->SetViewMatrix(view);
    CMatrix4x4::Multiply(view, projection, expectedVP);
    EXPECT_EQ(0, std::memcmp(&expectedVP, &m_renderer->ViewProjectionMatrix(), sizeof expectedVP));
}

// Effects bind the inverse view by its storage's address when they are loaded, and may be loaded while one
// renderer lives and animated under the next: the storage is the interpreter's, and each renderer writes into it.
TEST_F(Renderer3DTest, TheInverseViewVariableOutlivesTheRendererThatSetIt)
{
    // Stands for an effect that was loaded early and keeps the address for good.
    float* bound = nullptr;
    ASSERT_TRUE(m_interpreter->GetVariable(CRenderer3D::kInverseViewVariable, &bound));
    delete m_renderer;
    // Set to null at once, because an ASSERT that fails before the next renderer is made leaves
    // the test, and TearDown would then delete the old one again.
    m_renderer = nullptr;
    float* kept = nullptr;
    ASSERT_TRUE(m_interpreter->GetVariable(CRenderer3D::kInverseViewVariable, &kept));
    EXPECT_EQ(bound, kept);
    m_renderer = new CRenderer3D();
    CMatrix4x4 view;
    view.m[3][0] = 5, view.m[3][1] = -2;
    m_renderer->SetViewMatrix(view);
    // The inverse of a move by (5, -2, 0) is the move back.
    EXPECT_EQ(-5.0f, bound[12]);
    EXPECT_EQ(2.0f, bound[13]);
    EXPECT_EQ(1.0f, bound[15]);
    ASSERT_TRUE(m_interpreter->GetVariable(CRenderer3D::kInverseViewVariable, &kept));
    EXPECT_EQ(bound, kept);
}

TEST_F(Renderer3DTest, LevelOfDetailSelectors)
{
    CTransformationNode* far = SceneNode("Far", m_world->WorldRoot(), 0, 0, 70);
    // Selectors enter themselves in the renderer's list when they are constructed. These are local
    // variables, so they leave it at the end of the test while the renderer still exists.
    CLODSelector manual("Manual", far);
    manual.LODNumber(5);
    CLODSelector automatic("Automatic", far);
    automatic.LODNumber(3);
    automatic.LODDesc(0)->Distance(0.0f);
    // The node lies 70 in front of the camera: just past the second threshold, short of the third.
    automatic.LODDesc(1)->Distance(69.9f);
    automatic.LODDesc(2)->Distance(70.1f);
    automatic.Automatic(true);
    ASSERT_EQ(2u, m_renderer->_LODSelectors().size());

    // A manual selector follows the scale as soon as it is set: half of five levels gives level 2.
    // The automatic one does not react to the scale and stays at 0 until a frame gives it a
    // distance.
    m_renderer->SetLODScale(0.5f);
    EXPECT_EQ(2u, manual.LOD());
    EXPECT_EQ(0u, automatic.LOD());
    EXPECT_FLOAT_EQ(0.5f, m_renderer->LODScale());

    // The camera at the origin looks along z: minus the node's position dotted with the near plane (0, 0, -1, 0).
    m_world->Update();
    Frame();
    // The frame moves the automatic selector to level 1, since 70 is between 69.9 and 70.1, and
    // leaves the manual one as the scale set it.
    EXPECT_EQ(1u, automatic.LOD());
    EXPECT_EQ(2u, manual.LOD());
    {
        // The inner scope ends this selector's life early, which shows that the destructor takes
        // it out of the list.
        CLODSelector passing("Passing", far);
        EXPECT_EQ(3u, m_renderer->_LODSelectors().size());
    }
    EXPECT_EQ(2u, m_renderer->_LODSelectors().size());
}

// The scale set on the renderer is what each object receives as the lod argument of its _Render
// call.
TEST_F(Renderer3DTest, TheObjectsGetTheLODScale)
{
    CSceneQuad* quad = Quad("Q", 0, 0, 20, 0xFFFFFFFF, true);
    m_world->Update();
    m_renderer->SetLODScale(0.25f);
    Frame();
    ASSERT_NE(nullptr, DrawOf(quad));
    EXPECT_FLOAT_EQ(0.25f, DrawOf(quad)->lod);
}

TEST_F(Renderer3DTest, SharedShadowBuffersAreFetchedOnceByName)
{
    Device().indexBufferCreations.clear();
    Device().vertexBufferCreations.clear();
    // Called twice on purpose: the second call must keep the buffers it finds and take no further
    // reference, which the counts of 1 below confirm.
    m_renderer->SharedShadowBuffers();
    m_renderer->SharedShadowBuffers();
    CResrcDynIndexBuffer* indices = m_renderer->ShadowIndexBuffer();
    CResrcDynVertexBuffer* vertices = m_renderer->ShadowVertexBuffer();
    ASSERT_NE(nullptr, indices);
    ASSERT_NE(nullptr, vertices);
    // The names are the keys under which the manager finds the buffers, so other users must spell
    // them exactly like this to share them.
    EXPECT_STREQ("ShadowVolume.ib", indices->ResrcName());
    EXPECT_STREQ("ShadowVoulume.vb", vertices->ResrcName());
    EXPECT_EQ(65536u, indices->Count());
    EXPECT_EQ(D3DFMT_INDEX16, indices->Format());
    EXPECT_EQ(32768u, vertices->Count());
    EXPECT_EQ(16u, vertices->Stride());
    EXPECT_EQ(1, indices->RefCount());
    EXPECT_EQ(1, vertices->RefCount());
    // A user asking by the same name shares them.
    SDynIndexBufferParams params{65536, 0x208, D3DFMT_INDEX16, D3DPOOL_DEFAULT};
    CBaseResrc* shared = m_manager->GetResource("ShadowVolume.ib", CResrcDynIndexBuffer::kTypeId, &params, false);
    EXPECT_EQ(static_cast<CBaseResrc*>(indices), shared);
    // The request by name took a reference of its own, which is given back here; the renderer
    // keeps its one.
    m_manager->Release(shared);
}

// The pixel shows the drawing order. For the transparent pair, far red first and blue over it
// gives red 64 and blue 128; the other way round the two values would be swapped. For the solid
// pair the depth test keeps the near blue.
TEST_F(Renderer3DTest, HalfTransparentQuadsBlendBlueOverRedAndSolidOnesShowTheNearOne)
{
    struct SPixelCase
    {
        const char* name;
        D3DCOLOR red, blue;
        bool solid;
        int expectedR, expectedB;
    };
    // Over black: red at half gives 128; blue at half over it keeps half of that.
    const SPixelCase cases[] = {{"transparent", 0x80FF0000, 0x800000FF, false, 64, 128},
                                {"solid", 0xFFFF0000, 0xFF0000FF, true, 0, 255}};
    for (const SPixelCase& c : cases)
    {
        m_world->Reset();
        m_eye = SceneNode("Eye", m_world->WorldRoot(), 0, 0, 0);
        m_camera = new CCamera("Camera", m_eye, 100.0f, 0.75f, kRendererQuarterTurn);
        Quad("Red", 0, 0, 40, c.red, c.solid, 0, CVector(8, 8, 0.1f, 0));
        Quad("Blue", 0, 0, 20, c.blue, c.solid, 0, CVector(2, 2, 0.1f, 0));
        m_world->Update();
        // Render changes many device states while it draws. The snapshots on either side of the
        // frame check that it puts them back.
        const SRendererStates before = RendererStates();
        m_graphics->BeginScene();
        // The pixel values are worked out over black, and the second case needs a fresh depth
        // buffer, so the scene is cleared here and not drawn with Frame().
        m_graphics->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, 0xFF000000, 1.0f, 0);
        m_renderer->Render(m_camera);
        m_graphics->EndScene();
        EXPECT_TRUE(before == RendererStates()) << c.name;
        const D3DCOLOR centre = BackBufferPixel(160, 120);
        const int r = (centre >> 16) & 0xFF, b = centre & 0xFF;
        EXPECT_NEAR(c.expectedR, r, 3) << c.name << std::hex << " " << centre;
        EXPECT_NEAR(c.expectedB, b, 3) << c.name << std::hex << " " << centre;
        // Beside the blue quad only the red one.
        // The red quad reaches 8 / 40 · 0.75 · 160 = 24 pixels from the centre, the blue one 12.
        const D3DCOLOR side = BackBufferPixel(160 + 18, 120);
        EXPECT_NEAR(c.solid ? 255 : 128, int((side >> 16) & 0xFF), 3) << c.name << std::hex << " " << side;
        EXPECT_EQ(0u, side & 0xFF) << c.name;
        // HasFailure covers the whole test so far, so after one failed case the later ones write
        // their pictures too.
        if (HasFailure())
            WriteFrame(std::string("renderer3d-failed-") + c.name);
    }
}

TEST_F(Renderer3DTest, RenderBoxAddsItsColourAndRenderWireframeDrawsTheEdges)
{
    CSceneQuad* quad = Quad("Q", 0, 0, 20, 0xFFFFFFFF, true, 0, CVector(4, 4, 0.1f, 0));
    m_world->Update();
    // RenderBox and RenderWireframe take no camera, so the view is set by hand; the projection is
    // the one from SetUp.
    m_renderer->SetViewMatrix(CMatrix4x4());

    SRendererStates before = RendererStates();
    m_graphics->BeginScene();
    m_graphics->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, 0xFF808080, 1.0f, 0);
    // The box's colour is added to what is there: green 0x80 + 0x30 = 0xB0, while red and blue
    // stay at 0x80. The quad itself is not drawn, only its box.
    m_renderer->RenderBox(quad, 0xFF003000);
    m_graphics->EndScene();
    EXPECT_TRUE(before == RendererStates());
    EXPECT_EQ(0x80B080u, BackBufferPixel(160, 120)) << std::hex << BackBufferPixel(160, 120);
    EXPECT_EQ(0x808080u, BackBufferPixel(10, 10)) << std::hex << BackBufferPixel(10, 10);
    if (HasFailure())
        WriteFrame("renderer3d-failed-box");

    // A new snapshot, so that the wireframe is judged on its own and not together with the box
    // before it.
    before = RendererStates();
    m_graphics->BeginScene();
    m_graphics->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, 0xFF000000, 1.0f, 0);
    m_renderer->RenderWireframe(quad, 0xFF00FF00);
    m_graphics->EndScene();
    EXPECT_TRUE(before == RendererStates());
    // The quad spans x and y ±4 at depth 20: its left edge sits at screen x = 160 - 4 / 20 · 0.75 · 160.
    const CMatrix4x4& projection = *m_renderer->ProjectionMatrix();
    int left = 0, top = 0, right = 0, bottom = 0;
    Project(projection, -4, 4, 20, left, top);
    Project(projection, 4, -4, 20, right, bottom);
    bool edgeLit = false;
    // The edge is expected at 160 - 24 = 136. One pixel to each side is allowed for rounding in
    // the projection and in the line drawing.
    for (int x = left - 1; x <= left + 1; ++x)
        edgeLit = edgeLit || BackBufferPixel(x, 120) == 0x00FF00u;
    EXPECT_TRUE(edgeLit) << left;
    // The middle of the quad is away from every edge; the diagonal of the strip runs through (left, bottom) to
    // (right, top), so a point beside it stays black.
    EXPECT_EQ(0u, BackBufferPixel((left + 160) / 2, (bottom + 120) / 2));
    if (HasFailure())
        WriteFrame("renderer3d-failed-wireframe");
}

TEST_F(Renderer3DTest, HiddenObjectsBehindAWallAreNotDrawnWithOcclusionCulling)
{
    // A wall of 16 × 12 at depth 10 covers the view of 20 small objects at depth 40; one object stands out beside
    // the wall, half behind it. The objects cover a few pixels of the occlusion buffer (80 × 60 here): a box that
    // covers no pixel centre at all counts as hidden.
    SUserMeshParams wallMesh{4, 6};
    auto* mesh =
        static_cast<CResrcUserMesh*>(m_manager->GetResource("Wall", CResrcUserMesh::kTypeId, &wallMesh, false));
    CVector* v = mesh->WriteVertices();
    // The four corners of the wall around its own origin: bottom left, top left, bottom right, top
    // right.
    v[0] = CVector(-8, -6, 0, 1), v[1] = CVector(-8, 6, 0, 1), v[2] = CVector(8, -6, 0, 1), v[3] = CVector(8, 6, 0, 1);
    std::uint16_t* i = mesh->WriteIndices();
    // Two triangles that share the edge between corners 1 and 2, both clockwise as the camera sees
    // them.
    const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(i, indices, sizeof indices);
    CSceneQuad* wall = Quad("Wall", 0, 0, 10, 0xFF808080, true, 0, CVector(8, 6, 0.1f, 0), "Wall");
    // The test's own reference to the mesh is given back only after the quad has been made with
    // its name.
    m_manager->Release(mesh);
    std::vector<CSceneQuad*> hidden;
    // The centres reach 8 to the side and 6 up or down. At depth 40 the wall hides 8 · 4 = 32 to
    // the side and 6 · 4 = 24 up or down, so every one of the 20 lies well behind it.
    for (int n = 0; n < 20; ++n)
        hidden.push_back(Quad(NumberedName("Hidden", n).c_str(), float(n % 5) * 4 - 8, float(n / 5) * 4 - 6, 40,
                              0xFFFF0000, true, 0, CVector(1.5f, 1.5f, 0.5f, 0)));
    // The wall reaches x = 8 at depth 10, that is x = 32 at depth 40: this one crosses that line.
    CSceneQuad* partly = Quad("Partly", 32, 0, 40, 0xFF00FF00, true, 0, CVector(2, 2, 0.5f, 0));
    m_world->Update();

    // The flag must come before the viewport: the culler takes a new size only while occlusion
    // culling is on. 320 × 240 then gives it 80 × 60.
    m_renderer->SetRenderFlags(CRenderer3D::RENDER_OCCLUSION);
    m_renderer->ViewportChanged(D3DVIEWPORT8{0, 0, 320, 240, 0, 1});
    Frame();
    std::vector<const CVisible3DObject*> drawn = DrawOrder();
    EXPECT_TRUE(std::find(drawn.begin(), drawn.end(), wall) != drawn.end());
    EXPECT_TRUE(std::find(drawn.begin(), drawn.end(), partly) != drawn.end());
    for (CSceneQuad* object : hidden)
    {
        EXPECT_TRUE(std::find(drawn.begin(), drawn.end(), object) == drawn.end());
        // The culler leaves its verdict as a mark in the object's own box, which stays there after
        // the frame.
        EXPECT_TRUE(object->_AABB().occluded);
    }
    // The next collection clears the marks of what it collects: with the wall gone they are drawn again.
    wall->_Visibility(false);
    // Only the records of the second frame may count, or the wall's absence could not be told from
    // the first one.
    m_draws.clear();
    Frame();
    drawn = DrawOrder();
    for (CSceneQuad* object : hidden)
        EXPECT_TRUE(std::find(drawn.begin(), drawn.end(), object) != drawn.end());

    wall->_Visibility(true);
    m_renderer->SetRenderFlags(0);
    m_draws.clear();
    Frame();
    // Without culling everything in view is drawn: the wall, the 20 objects behind it and the one
    // beside it. This also shows that no mark from earlier frames still hides anything.
    EXPECT_EQ(22u, DrawOrder().size());
}

// Setting a viewport on the graphics object also tells the current renderer. The culler works at a
// quarter of the viewport in each direction, but is left at its size of 256 × 256 while culling is
// off.
TEST_F(Renderer3DTest, TheViewportResizesTheCullerOnlyWithOcclusionCulling)
{
    D3DPRESENT_PARAMETERS params = Windowed();
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    // The device gets a larger back buffer first, since a viewport has to fit into the render
    // target.
    m_graphics->Reset(params);
    const D3DVIEWPORT8 large{0, 0, 640, 480, 0, 1};
    m_graphics->Viewport(large);
    EXPECT_EQ(256, m_renderer->OcclusionCuller().Width());
    EXPECT_EQ(256, m_renderer->OcclusionCuller().Height());
    m_renderer->SetRenderFlags(CRenderer3D::RENDER_OCCLUSION);
    m_graphics->Viewport(large);
    EXPECT_EQ(160, m_renderer->OcclusionCuller().Width());
    EXPECT_EQ(120, m_renderer->OcclusionCuller().Height());
    CMatrix4x4 expected;
    // The culler's viewport matrix changes with its size, so its product with the projection must
    // have been renewed in the same call.
    CMatrix4x4::Multiply(*m_renderer->ProjectionMatrix(), *m_renderer->OcclusionCuller().ViewportMatrix(), expected);
    EXPECT_EQ(0, std::memcmp(&expected, &m_renderer->ProjectionViewportMatrix(), sizeof expected));
    m_renderer->SetRenderFlags(0);

    // Viewports of fewer than four pixels, or of more than the culler's 2047 a side four times over, keep a
    // culler of one pixel or 2047 in that direction; the device takes the viewport and nothing is refused.
    m_renderer->SetRenderFlags(CRenderer3D::RENDER_OCCLUSION);
    const struct
    {
        DWORD width, height;
        // The size is the whole number of quarters, kept between 1 and 2047: 3 / 4 = 0 becomes 1,
        // 300 / 4 is 75, and 8192 / 4 = 2048 becomes 2047.
        int cullerWidth, cullerHeight;
    } sizes[] = {{3, 480, 1, 120}, {640, 1, 160, 1}, {1, 2, 1, 1}, {8192, 300, 2047, 75}, {5, 40000, 1, 2047}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const D3DVIEWPORT8 viewport{0, 0, size.width, size.height, 0, 1};
        // Sizes that fit the back buffer go through the graphics object and on to the device. The
        // larger ones could not be set there, so the renderer is told of them directly.
        if (size.width <= 640 && size.height <= 480)
        {
            EXPECT_NO_THROW(m_graphics->Viewport(viewport));
            D3DVIEWPORT8 set{};
            RenderDevice()->GetViewport(&set);
            EXPECT_EQ(size.width, set.Width);
        }
        else
            EXPECT_NO_THROW(m_renderer->ViewportChanged(viewport));
        EXPECT_EQ(size.cullerWidth, m_renderer->OcclusionCuller().Width());
        EXPECT_EQ(size.cullerHeight, m_renderer->OcclusionCuller().Height());
    }
    m_renderer->SetRenderFlags(0);

    // Without a renderer the graphics object has nothing to tell.
    delete m_world;
    // Both members are set to null because TearDown deletes them again. The world goes before the
    // renderer, as it does there.
    m_world = nullptr;
    delete m_renderer;
    m_renderer = nullptr;
    EXPECT_EQ(nullptr, CRenderer3D::Current());
    // The call must get by with no current renderer and still set the device's viewport.
    m_graphics->Viewport(large);
}

} // namespace

namespace
{
// A 3D object whose wire icon the test draws.
class CIconObject : public CBase3DObject
{
public:
    // The using declaration below lets the test call the base class's RenderIcon directly.
    CIconObject(const char* name, CTransformationNode* parent) : CBase3DObject(name, parent, 0) {}
    using CBase3DObject::RenderIcon;
};

// RenderIcon changes device states, draws and changes them back. The test reads the log of writes
// to see that a state already at its drawing value is left alone and that the rest are restored
// last to first.
TEST_F(Renderer3DTest, TheWireIconIsWhiteLinesAndEveryStateGoesBackInReverseOrder)
{
    auto* icon = new CIconObject("Icon", SceneNode("IconNode", m_world->WorldRoot(), 0, 0, 20));
    m_world->Update();
    m_renderer->SetViewMatrix(CMatrix4x4());
    // A square of 8 × 8 facing the camera, its four sides.
    float square[] = {-4, -4, 0, 4, -4, 0, 4, 4, 0, -4, 4, 0};
    unsigned short sides[] = {0, 1, 1, 2, 2, 3, 3, 0};
    IDirect3DDevice8* device = RenderDevice();
    // Lighting already has the value that drawing needs, so it must not be written. Blending,
    // texture factor and depth writes are set to other values, so each of them has to be changed
    // and restored.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x20406080);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // Taken after the states above were set, as these are the values RenderIcon must bring back.
    const SRendererStates before = RendererStates();
    Device().writes.clear();

    m_graphics->BeginScene();
    m_graphics->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, nullptr, 0xFF000000, 1.0f, 0);
    // Writes made by opening the scene and clearing it are counted here and left out below, so
    // that what remains comes from RenderIcon and the end of the scene.
    const std::size_t clearWrites = Device().writes.size();
    icon->RenderIcon(square, 4, sides, 4);
    m_graphics->EndScene();

    EXPECT_TRUE(before == RendererStates()) << "every state it touched reads back as before";
    const std::vector<SStateWrite> writes(Device().writes.begin() + clearWrites, Device().writes.end());
    // Stage 0xFFFFFFFF in the log marks a render state, as opposed to a state of one of the
    // texture stages.
    for (const SStateWrite& write : writes)
        EXPECT_FALSE(write.stage == 0xFFFFFFFFu && write.type == D3DRS_LIGHTING) << "lighting was off already";
    // Each state changed is written once to its drawing value and once back, the second half in reverse order.
    ASSERT_EQ(0u, writes.size() % 2);
    const std::size_t half = writes.size() / 2;
    // Write i is paired with the one just as far from the end: of six writes, 0 goes with 5, 1
    // with 4 and 2 with 3. Both must name the same state, and the later one must carry the value
    // from the snapshot.
    for (std::size_t i = 0; i < half; ++i)
    {
        const SStateWrite& set = writes[i];
        const SStateWrite& back = writes[writes.size() - 1 - i];
        EXPECT_EQ(set.stage, back.stage) << i;
        EXPECT_EQ(set.type, back.type) << i;
        const DWORD found =
            set.stage == 0xFFFFFFFFu ? before.states.at(set.type) : before.stages.at({set.stage, set.type});
        EXPECT_EQ(found, back.value) << set.stage << " " << set.type;
    }
    // White as texture factor gives the lines their colour, with blending and depth writes off.
    const std::vector<SStateWrite> expectedSets = {{0xFFFFFFFFu, D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
                                                   {0xFFFFFFFFu, D3DRS_ALPHABLENDENABLE, FALSE},
                                                   {0xFFFFFFFFu, D3DRS_ZWRITEENABLE, FALSE}};
    // Only the first half is searched, so a value that turns up while the states are being
    // restored cannot pass for one set for drawing.
    for (const SStateWrite& wanted : expectedSets)
        EXPECT_NE(writes.begin() + half, std::find(writes.begin(), writes.begin() + half, wanted)) << wanted.type;

    // The square's sides at depth 20: 4 / 20 · 0.75 · 160 = 24 pixels either side of the centre.
    const CMatrix4x4& projection = *m_renderer->ProjectionMatrix();
    int left = 0, top = 0, right = 0, bottom = 0;
    Project(projection, -4, 4, 20, left, top);
    Project(projection, 4, -4, 20, right, bottom);
    // Accepts a white pixel within one of the given point in both directions, since the computed
    // position and the drawn line may differ by a pixel.
    auto litNear = [](int x, int y)
    {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (BackBufferPixel(x + dx, y + dy) == 0xFFFFFFu)
                    return true;
        return false;
    };
    EXPECT_TRUE(litNear(left, 120)) << left;
    EXPECT_TRUE(litNear(right, 120)) << right;
    EXPECT_TRUE(litNear(160, top)) << top;
    EXPECT_TRUE(litNear(160, bottom)) << bottom;
    EXPECT_EQ(0u, BackBufferPixel(160, 120)) << "the lines only";
    EXPECT_EQ(0u, BackBufferPixel(10, 10));
    if (HasFailure())
        WriteFrame("renderer3d-failed-wire-icon");
}
} // namespace
