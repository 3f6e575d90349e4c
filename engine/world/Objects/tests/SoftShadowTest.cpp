// The soft shadow over the real Direct3D layer: the casters' and receivers' passes, the light's view and the
// texture projection, the softening passes as the device's texture count allows them, the states it leaves,
// and the darkened pixels with their soft edge.
#include "SoftShadow.h"
#include "CreationRecords.h"
#include "DirectionalLight.h"
#include "ModifierFixture.h"
#include "PointLight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr DWORD kSoftRenderState = 0xFFFFFFFFu;

// One draw of an object in a modifier pass, with what the device held at that moment.
struct SSoftShadowDraw
{
    const CVisible3DObject* object;
    bool receiving;
    IDirect3DBaseTexture8* texture;
    DWORD blending;
    // The number of state writes the counting device had seen.
    std::size_t writes;
};

class CSoftWatchedObject : public CRecordingObject
{
public:
    CSoftWatchedObject(const char* name, CTransformationNode* parent, D3DCOLOR colour, const CVector& extent,
                       std::vector<SSoftShadowDraw>& log)
        : CRecordingObject(name, parent, colour, extent), m_log(log)
    {
    }
    unsigned _Render(const SRenderModifier& modifier) const override
    {
        IDirect3DDevice8* device = RenderDevice();
        IDirect3DBaseTexture8* texture = nullptr;
        device->GetTexture(0, &texture);
        if (texture)
            texture->Release();
        DWORD blending = 0;
        device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blending);
        m_log.push_back(
            {this, modifier.useTextureStage, texture, blending, dynamic_cast<CCountingDevice&>(*device).writes.size()});
        return CRecordingObject::_Render(modifier);
    }

private:
    std::vector<SSoftShadowDraw>& m_log;
};

class SoftShadowTest : public ModifierTest
{
protected:
    void TearDown() override
    {
        // The render textures go back to the manager before the manager goes with the world.
        EngineState().graphics = nullptr;
        delete m_graphics;
        m_graphics = nullptr;
        ModifierTest::TearDown();
    }

    CDirectionalLight* Sun(const char* name, const CVector& direction, CTransformationNode* parent = nullptr)
    {
        auto* light = new CDirectionalLight(name, parent ? parent : Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
        light->Direction(direction);
        return light;
    }
    CSoftShadow* Shadow(const char* name, const CVector& center, const CVector& extent)
    {
        return new CSoftShadow(name, Root(), center, extent);
    }
    CSoftWatchedObject* Object(const char* name, CTransformationNode* parent, std::uint32_t flags,
                               D3DCOLOR colour = 0xFFFFFFFF, const CVector& extent = CVector(1, 1, 0.1f, 0))
    {
        auto* object = new CSoftWatchedObject(name, parent, colour, extent, m_draws);
        object->SetFlags(CBaseObject::FLAG_SOLID | flags);
        return object;
    }
    IDirect3DBaseTexture8* MapA() { return m_graphics->_RT32A().Get(); }
    IDirect3DBaseTexture8* MapB() { return m_graphics->_RT32B().Get(); }

    // A card lit along the sun's direction and a shadow over it, its casters up to date; made once, later calls
    // only set the counts.
    CSoftShadow* LitCard(unsigned antialiasing, unsigned intensity = 128)
    {
        if (!m_litCard)
        {
            m_card = Object("Card", Node("CardNode", 0, 0, 5), CBaseObject::FLAG_CASTS_SHADOWS);
            m_ground = Object("Ground", Node("GroundNode", 0, 0, 8), CBaseObject::FLAG_RECEIVES_SHADOWS, 0xFFFFFFFF,
                              CVector(4, 4, 0.1f, 0));
            m_litCard = Shadow("Shade", CVector(0, 0, 5, 1), CVector(3, 3, 3, 0));
            m_litCard->AddLight(Sun("Sun", CVector(0, 0, 1, 0)));
            World().Update();
            m_litCard->Update(nullptr);
        }
        m_litCard->Antialiasing(antialiasing);
        m_litCard->Intensity(intensity);
        m_draws.clear();
        return m_litCard;
    }
    unsigned ApplyToGround(CSoftShadow& shadow)
    {
        CVisible3DObject* objects[] = {m_ground};
        return shadow.Apply(1, objects);
    }
    // The texture-coordinate indices of each softening pass, as (stage, pair) in the order written: a pass ends
    // where it switches blending on, and the passes end where stage 1 is switched off again.
    std::vector<std::vector<std::pair<DWORD, DWORD>>> SofteningPasses(std::size_t from) const
    {
        std::vector<std::vector<std::pair<DWORD, DWORD>>> passes;
        std::vector<std::pair<DWORD, DWORD>> pass;
        const auto& writes = const_cast<SoftShadowTest*>(this)->Device().writes;
        for (std::size_t i = from; i < writes.size(); ++i)
        {
            const SStateWrite& w = writes[i];
            if (w.stage == 1 && w.type == D3DTSS_COLOROP && w.value == D3DTOP_DISABLE)
                break;
            if (w.stage != kSoftRenderState && w.type == D3DTSS_TEXCOORDINDEX)
                pass.emplace_back(w.stage, w.value);
            if (w.stage == kSoftRenderState && w.type == D3DRS_ALPHABLENDENABLE && w.value == TRUE && !pass.empty())
            {
                passes.push_back(pass);
                pass.clear();
            }
        }
        return passes;
    }
    std::vector<D3DCOLOR> ShadowFrame()
    {
        World().Update();
        RenderDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        m_renderer->Render(m_camera);
        return BackBufferPixels();
    }
    D3DCOLOR PixelAt(const std::vector<D3DCOLOR>& pixels, float x, float y, float z) const
    {
        int px = 0, py = 0;
        ScreenOf(x, y, z, px, py);
        return pixels[py * 320 + px];
    }

    std::vector<SSoftShadowDraw> m_draws;
    CSoftWatchedObject* m_card = nullptr;
    CSoftWatchedObject* m_ground = nullptr;
    CSoftShadow* m_litCard = nullptr;
};

// Each channel of the colour times the product of the samples, each (255 - g) / 255 with g the intensity's
// share of one sample, within tolerance.
// The field's meaning, as for every shadow: a shadowed pixel keeps intensity/255 of its colour, 255 none darkened.
::testing::AssertionResult SoftShaded(D3DCOLOR actual, D3DCOLOR lit, unsigned intensity, int tolerance = 4)
{
    const double factor = (intensity & 0xFF) / 255.0;
    for (int shift : {0, 8, 16})
    {
        const int want = static_cast<int>(((lit >> shift) & 0xFF) * factor + 0.5);
        const int got = static_cast<int>((actual >> shift) & 0xFF);
        if (std::abs(want - got) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << actual << " is not " << lit << " shaded by " << std::dec << intensity;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(SoftShadowTest, KindCopyAndTheAntialiasingAsSet)
{
    CSoftShadow* shadow = Shadow("Shade", CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    EXPECT_TRUE(shadow->WhoAreYou(NGantrova::RTTI_SOFTSHADOW));
    EXPECT_TRUE(shadow->WhoAreYou(NGantrova::RTTI_BASESHADOW));
    EXPECT_TRUE(shadow->WhoAreYou(NGantrova::RTTI_BASEMODIFIER));
    EXPECT_FALSE(shadow->WhoAreYou(NGantrova::RTTI_PLANARSHADOW));
    EXPECT_EQ(128u, shadow->Intensity());
    EXPECT_EQ(1u, shadow->Antialiasing());
    // The count reads back as it was set, whatever Apply makes of it.
    for (unsigned count : {0u, 3u, 6u, 100u})
    {
        shadow->Antialiasing(count);
        EXPECT_EQ(count, shadow->Antialiasing());
    }
    shadow->AddLight(Sun("Sun", CVector(0, -1, 0, 0)));
    shadow->Intensity(77);
    Object("Card", Node("CardNode", 0, 0, 0), CBaseObject::FLAG_CASTS_SHADOWS);
    World().Update();
    shadow->Update(nullptr);
    ASSERT_EQ(1u, shadow->_Casters().size());
    auto* clone = dynamic_cast<CSoftShadow*>(shadow->Clone(Root(), "Copy", 0));
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(77u, clone->Intensity());
    EXPECT_EQ(100u, clone->Antialiasing());
    EXPECT_EQ(1u, clone->LightNumber());
    EXPECT_TRUE(clone->_Casters().empty());
}

// The offset table has rows for 1, 2, 4 and 8 samples; the device combines 1, 2, 4 or 8 textures a pass.
TEST_F(SoftShadowTest, CountsBetweenThePowersOfTwoTakeTheNextLowerOne)
{
    const struct
    {
        unsigned given, samples;
    } samples[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {7, 4}, {8, 8}, {9, 8}, {1000, 8}, {~0u, 8}};
    for (const auto& c : samples)
        EXPECT_EQ(c.samples, CSoftShadow::_SampleCount(c.given)) << c.given;
    const struct
    {
        unsigned caps, stages;
    } stages[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 8}, {16, 8}};
    for (const auto& c : stages)
        EXPECT_EQ(c.stages, CSoftShadow::_SoftenStages(c.caps)) << c.caps;
}

TEST_F(SoftShadowTest, MadeByTypeIdAndLoadedFromAScene)
{
    CDirectionalLight* sun = Sun("Sun", CVector(0, -1, 0, 0));
    const CVector center(1, 2, 3, 1), extent(4, 5, 6, 0);
    const NGantrova::SCreateShadow record{Root(), &center, &extent};
    CSoftShadow* made = nullptr;
    const SCaught making = Catch(
        [&] { made = dynamic_cast<CSoftShadow*>(World().CreateObject("Soft", NGantrova::RTTI_SOFTSHADOW, &record)); });
    ASSERT_FALSE(making.thrown) << making.id << " " << making.info;
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(Root(), made->_ParentNode());
    EXPECT_TRUE(VectorNear(made->_Center(), center));
    EXPECT_TRUE(VectorNear(made->_SpcExt(), extent));
    EXPECT_EQ(0u, made->Flags());
    const NGantrova::SCreateShadow none{Root(), nullptr, nullptr};
    auto* plain = dynamic_cast<CSoftShadow*>(World().CreateObject("Plain", NGantrova::RTTI_SOFTSHADOW, &none));
    ASSERT_NE(nullptr, plain);
    EXPECT_TRUE(VectorNear(plain->_SpcExt(), CVector(1, 1, 1, 0)));

    made->AddLight(sun);
    made->Intensity(7);
    made->Antialiasing(4);
    const SCaught saving = Catch([&] { World().SaveScene("soft.xml", Root()); });
    ASSERT_FALSE(saving.thrown) << saving.info;
    World().Reset();
    const SCaught loading = Catch([&] { World().LoadScene("soft.xml", Root()); });
    ASSERT_FALSE(loading.thrown) << loading.info;
    auto* loaded = dynamic_cast<CSoftShadow*>(World().FindObject("Soft", nullptr, NGantrova::RTTI_SOFTSHADOW));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(128u, loaded->Intensity());
    EXPECT_EQ(1u, loaded->Antialiasing());
    EXPECT_TRUE(VectorNear(loaded->_SpcExt(), extent));
    ASSERT_EQ(1u, loaded->LightNumber());
    EXPECT_EQ(World().FindObject("Sun", nullptr, NGantrova::RTTI_DIRECTIONALLIGHT), loaded->Light(0));
    EXPECT_NE(nullptr, World().FindObject("Plain", nullptr, NGantrova::RTTI_SOFTSHADOW));
}

TEST_F(SoftShadowTest, NothingIsDrawnWithoutCastersOrWhenInactive)
{
    CSoftShadow* shadow = Shadow("Shade", CVector(0, 0, 5, 1), CVector(3, 3, 3, 0));
    shadow->AddLight(Sun("Sun", CVector(0, 0, 1, 0)));
    CSoftWatchedObject* ground = Object("Ground", Node("GroundNode", 0, 0, 8), CBaseObject::FLAG_RECEIVES_SHADOWS);
    CVisible3DObject* objects[] = {ground};
    const auto nothing = [&]
    {
        const std::size_t writes = Device().writes.size(), targets = Device().targetChanges;
        EXPECT_EQ(0u, shadow->Apply(1, objects));
        EXPECT_EQ(writes, Device().writes.size());
        EXPECT_EQ(targets, Device().targetChanges);
        EXPECT_TRUE(m_draws.empty());
    };
    nothing();
    // A caster that does not cast when the shadow looks for casters is not one.
    CSoftWatchedObject* card = Object("Card", Node("CardNode", 0, 0, 5), 0);
    World().Update();
    shadow->Update(nullptr);
    EXPECT_TRUE(shadow->_Casters().empty());
    nothing();
    card->SetFlags(CBaseObject::FLAG_SOLID | CBaseObject::FLAG_CASTS_SHADOWS);
    shadow->Update(nullptr);
    ASSERT_EQ(1u, shadow->_Casters().size());
    shadow->Active(false);
    nothing();
    shadow->Active(true);
    EXPECT_EQ(4u, shadow->Apply(1, objects));
    EXPECT_EQ(2u, m_draws.size());
}

// Each caster is drawn into the map on its own, then every receiver but the caster itself takes the map.
TEST_F(SoftShadowTest, EachCastersPassDrawsTheReceiversButTheCaster)
{
    CSoftWatchedObject* first = Object("First", Node("FirstNode", -1, 0, 5),
                                       CBaseObject::FLAG_CASTS_SHADOWS | CBaseObject::FLAG_RECEIVES_SHADOWS);
    CSoftWatchedObject* second = Object("Second", Node("SecondNode", 1, 0, 5), CBaseObject::FLAG_CASTS_SHADOWS);
    CSoftWatchedObject* wall = Object("Wall", Node("WallNode", 0, 0, 8), CBaseObject::FLAG_RECEIVES_SHADOWS);
    CSoftWatchedObject* floor = Object("Floor", Node("FloorNode", 0, -2, 6), CBaseObject::FLAG_RECEIVES_SHADOWS);
    CSoftWatchedObject* bystander = Object("Bystander", Node("BystanderNode", 9, 0, 6), 0);
    CSoftShadow* shadow = Shadow("Shade", CVector(0, 0, 5, 1), CVector(3, 1, 1, 0));
    shadow->AddLight(Sun("Sun", CVector(0, 0, 1, 0)));
    World().Update();
    shadow->Update(nullptr);
    ASSERT_EQ((std::vector<CVisible3DObject*>{first, second}.size()), shadow->_Casters().size());

    CVisible3DObject* objects[] = {first, wall, floor, second, bystander};
    EXPECT_EQ(14u, shadow->Apply(5, objects));
    std::vector<std::pair<const CVisible3DObject*, bool>> seen;
    for (const SSoftShadowDraw& d : m_draws)
        seen.emplace_back(d.object, d.receiving);
    const std::vector<std::pair<const CVisible3DObject*, bool>> expected = {{shadow->_Casters()[0], false},
                                                                            {wall, true},
                                                                            {floor, true},
                                                                            {shadow->_Casters()[1], false},
                                                                            {first, true},
                                                                            {wall, true},
                                                                            {floor, true}};
    // The box tree decides the casters' order; the first caster's pass is the one without it.
    const CVisible3DObject* firstCaster = shadow->_Casters()[0];
    if (firstCaster == first)
    {
        EXPECT_EQ(expected, seen);
    }
    else
    {
        EXPECT_EQ((std::vector<std::pair<const CVisible3DObject*, bool>>{{second, false},
                                                                         {first, true},
                                                                         {wall, true},
                                                                         {floor, true},
                                                                         {first, false},
                                                                         {wall, true},
                                                                         {floor, true}}),
                  seen);
    }

    // The casters draw where they stand, without the texture stage; the receivers with the map from camera
    // space.
    for (CSoftWatchedObject* object : {first, second, wall, floor})
        for (const SRenderModifier& r : object->records)
        {
            EXPECT_FLOAT_EQ(1.0f, r.lodFactor);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    EXPECT_FLOAT_EQ(object->_ParentNode()->FinalTrfm().m[i][j], r.worldMatrix.m[i][j]);
            if (r.useTextureStage)
            {
                EXPECT_EQ(static_cast<std::uint32_t>(D3DTSS_TCI_CAMERASPACEPOSITION), r.texCoordIndexFlags);
                EXPECT_EQ(static_cast<std::uint32_t>(D3DTTFF_COUNT2), r.textureTransformFlags);
            }
        }
    EXPECT_TRUE(bystander->records.empty());
}

// A caster or a light deleted after the shadow found it casts nothing more; the others go on.
TEST_F(SoftShadowTest, ACasterOrALightThatEndsIsPassedOver)
{
    CSoftWatchedObject* first = Object("First", Node("FirstNode", -1, 0, 5), CBaseObject::FLAG_CASTS_SHADOWS);
    CTransformationNode* secondNode = Node("SecondNode", 1, 0, 5);
    Object("Second", secondNode, CBaseObject::FLAG_CASTS_SHADOWS);
    CSoftWatchedObject* wall = Object("Wall", Node("WallNode", 0, 0, 8), CBaseObject::FLAG_RECEIVES_SHADOWS);
    CSoftShadow* shadow = Shadow("Shade", CVector(0, 0, 5, 1), CVector(3, 1, 1, 0));
    CDirectionalLight* moon = Sun("Moon", CVector(0, 0, 1, 0));
    shadow->AddLight(Sun("Sun", CVector(0, 0, 1, 0)));
    shadow->AddLight(moon);
    World().Update();
    shadow->Update(nullptr);
    ASSERT_EQ(2u, shadow->_Casters().size());

    World().DeleteObject(secondNode);
    World().DeleteObject(moon);
    CVisible3DObject* objects[] = {first, wall};
    // One light, one caster: the caster into the map, then the wall with it.
    EXPECT_EQ(4u, shadow->Apply(2, objects));
    std::vector<std::pair<const CVisible3DObject*, bool>> seen;
    for (const SSoftShadowDraw& d : m_draws)
        seen.emplace_back(d.object, d.receiving);
    EXPECT_EQ((std::vector<std::pair<const CVisible3DObject*, bool>>{{first, false}, {wall, true}}), seen);
}

// With one sample the map drawn from the light is projected as it is; with more, the softened one.
TEST_F(SoftShadowTest, OneSampleProjectsTextureAAndMoreProjectTextureB)
{
    const struct
    {
        unsigned antialiasing;
        bool softened;
    } cases[] = {{1, false}, {0, false}, {2, true}, {4, true}, {8, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.antialiasing);
        CSoftShadow* shadow = LitCard(c.antialiasing);
        const std::size_t draws = Device().draws.size(), bindings = Device().streamBindings.size();
        EXPECT_EQ(4u, ApplyToGround(*shadow));
        ASSERT_EQ(2u, m_draws.size());
        EXPECT_EQ(nullptr, m_draws[0].texture);
        EXPECT_TRUE(m_draws[1].receiving);
        EXPECT_EQ(c.softened ? MapB() : MapA(), m_draws[1].texture);
        // The softening quad is the only thing drawn from a vertex buffer here.
        EXPECT_EQ(c.softened ? 1u : 0u, Device().draws.size() - draws);
        bool quad = false;
        for (std::size_t i = bindings; i < Device().streamBindings.size(); ++i)
            quad |= Device().streamBindings[i].stride == CSoftShadow::kSofteningStride;
        EXPECT_EQ(c.softened, quad);
        IDirect3DBaseTexture8* left = reinterpret_cast<IDirect3DBaseTexture8*>(1);
        RenderDevice()->GetTexture(0, &left);
        EXPECT_EQ(nullptr, left);
    }
}

// The device combines as many samples a pass as it takes textures at once; the passes read the coordinate
// pairs in order.
TEST_F(SoftShadowTest, TheSofteningPassesFollowTheDevicesTextureCount)
{
    using SPass = std::vector<std::pair<DWORD, DWORD>>;
    const auto pass = [](DWORD first, DWORD stages)
    {
        SPass p;
        for (DWORD s = 0; s < stages; ++s)
            p.emplace_back(s, first + s);
        return p;
    };
    const struct
    {
        unsigned antialiasing;
        DWORD caps;
        std::vector<SPass> passes;
        DWORD modulating; // stages 1 and up that take texture A
    } cases[] = {
        {4, 2, {pass(0, 2), pass(2, 2)}, 1},
        {4, 4, {pass(0, 4)}, 3},
        {8, 4, {pass(0, 4), pass(4, 4)}, 3},
        {4, 3, {pass(0, 2), pass(2, 2)}, 1},
        {8, 6, {pass(0, 4), pass(4, 4)}, 3},
        {2, 8, {pass(0, 8)}, 1},
        {8, 8, {pass(0, 8)}, 7},
        {4, 1, {pass(0, 1), pass(1, 1), pass(2, 1), pass(3, 1)}, 0},
        // The mended count: 3 takes the two samples of count 2.
        {3, 2, {pass(0, 2)}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.antialiasing) + " samples, " + std::to_string(c.caps) + " textures");
        Device().capsMaxSimultaneousTextures = c.caps;
        CSoftShadow* shadow = LitCard(c.antialiasing);
        const std::size_t writes = Device().writes.size(), draws = Device().draws.size();
        ApplyToGround(*shadow);
        EXPECT_EQ(c.passes, SofteningPasses(writes));
        EXPECT_EQ(c.passes.size(), Device().draws.size() - draws);
        std::vector<DWORD> modulating, disabled;
        for (std::size_t i = writes; i < Device().writes.size(); ++i)
        {
            const SStateWrite& w = Device().writes[i];
            if (w.stage != kSoftRenderState && w.stage > 0 && w.type == D3DTSS_COLOROP)
                (w.value == D3DTOP_MODULATE ? modulating : disabled).push_back(w.stage);
        }
        std::vector<DWORD> want;
        for (DWORD s = 1; s <= c.modulating; ++s)
            want.push_back(s);
        EXPECT_EQ(want, modulating);
        EXPECT_EQ((std::vector<DWORD>{1, 2, 3, 4, 5, 6, 7}), disabled);
        // The receiver's draw comes after the passes and takes texture B.
        ASSERT_EQ(2u, m_draws.size());
        EXPECT_EQ(MapB(), m_draws[1].texture);
    }
    Device().capsMaxSimultaneousTextures.reset();
}

// The samples multiply, and the map's grey is the complement of the texture factor: each sample's factor is
// 255 - round(255 × (i/255)^(1/n)), a grey with alpha 0, so that the n samples keep i/255. By hand: 128 over 4
// keeps 0.8417 of 255, 215, factor 40; 100 over 2 (3 takes the next lower count) keeps 0.6262, 160, factor 95.
TEST_F(SoftShadowTest, TheTextureFactorIsTheIntensitysShareOfOneSample)
{
    const struct
    {
        unsigned intensity, antialiasing;
        DWORD factor;
    } cases[] = {{128, 4, 0x282828}, {128, 1, 0x7F7F7F}, {128, 0, 0x7F7F7F}, {0x1C0, 1, 0x3F3F3F},
                 {255, 8, 0},        {100, 3, 0x5F5F5F}, {0, 4, 0xFFFFFF}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.intensity) + " over " + std::to_string(c.antialiasing));
        CSoftShadow* shadow = LitCard(c.antialiasing, c.intensity);
        // Something else, so that the pass writes its own.
        RenderDevice()->SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678);
        const std::size_t writes = Device().writes.size();
        ApplyToGround(*shadow);
        std::vector<DWORD> factors;
        for (std::size_t i = writes; i < Device().writes.size(); ++i)
            if (Device().writes[i].stage == kSoftRenderState && Device().writes[i].type == D3DRS_TEXTUREFACTOR)
                factors.push_back(Device().writes[i].value);
        EXPECT_EQ((std::vector<DWORD>{c.factor, 0x12345678}), factors);
    }
}

// The pass's states are written only where they differ and go back to what they were.
TEST_F(SoftShadowTest, TheStatesGoBackAndOnlyChangedOnesAreWritten)
{
    CSoftShadow* shadow = LitCard(4);
    IDirect3DDevice8* device = RenderDevice();
    const struct
    {
        DWORD stage;
        DWORD type;
        DWORD before;
        bool written;
    } states[] = {
        {kSoftRenderState, D3DRS_SRCBLEND, D3DBLEND_ONE, true},
        {kSoftRenderState, D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR, false},
        {kSoftRenderState, D3DRS_ZWRITEENABLE, TRUE, true},
        {kSoftRenderState, D3DRS_ALPHAREF, 255, false},
        {kSoftRenderState, D3DRS_ALPHAFUNC, D3DCMP_GREATER, true},
        {kSoftRenderState, D3DRS_TEXTUREFACTOR, 0x282828, false},
        {kSoftRenderState, D3DRS_LIGHTING, FALSE, false},
        {0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP, true},
        {0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP, false},
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE, true},
        {0, D3DTSS_COLORARG1, D3DTA_TEXTURE, true},
        {0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE, true},
    };
    const auto read = [device](DWORD stage, DWORD type)
    {
        DWORD value = 0xDEADBEEF;
        if (stage == kSoftRenderState)
            device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(type), &value);
        else
            device->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), &value);
        return value;
    };
    for (const auto& s : states)
        if (s.stage == kSoftRenderState)
            device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.type), s.before);
        else
            device->SetTextureStageState(s.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.type), s.before);
    const std::size_t writes = Device().writes.size();
    ApplyToGround(*shadow);
    for (const auto& s : states)
    {
        SCOPED_TRACE(std::to_string(s.stage) + ": " + std::to_string(s.type));
        EXPECT_EQ(s.before, read(s.stage, s.type));
        bool written = false;
        for (std::size_t i = writes; i < Device().writes.size(); ++i)
            written |= Device().writes[i].stage == s.stage && Device().writes[i].type == s.type;
        // The receiver draws with its own texture-stage states: only the pass's first writes count here.
        if (s.stage == kSoftRenderState)
        {
            EXPECT_EQ(s.written, written);
        }
        else if (s.written)
        {
            EXPECT_TRUE(written);
        }
    }
}

// Blending is switched off before each caster is drawn into the map and before the first softening pass, whatever
// the frame left on.
TEST_F(SoftShadowTest, BlendingIsOffForTheCastersAndTheFirstSofteningPass)
{
    CSoftShadow* shadow = LitCard(4);
    Object("Other", Node("OtherNode", 1, 1, 5), CBaseObject::FLAG_CASTS_SHADOWS);
    World().Update();
    shadow->Update(nullptr);
    ASSERT_EQ(2u, shadow->_Casters().size());
    RenderDevice()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    RenderDevice()->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    ApplyToGround(*shadow);
    std::vector<std::size_t> casterDraws;
    for (const SSoftShadowDraw& d : m_draws)
        if (!d.receiving)
        {
            EXPECT_EQ(static_cast<DWORD>(FALSE), d.blending);
            casterDraws.push_back(d.writes);
        }
    ASSERT_EQ(2u, casterDraws.size());
    // After each caster: the last blending and alpha-test writes before the first pass's coordinates.
    for (std::size_t from : casterDraws)
    {
        const auto& writes = Device().writes;
        DWORD blending = 0xFF, testing = 0xFF;
        for (std::size_t i = from; i < writes.size(); ++i)
        {
            const SStateWrite& w = writes[i];
            if (w.stage == 0 && w.type == D3DTSS_TEXCOORDINDEX)
                break;
            if (w.stage == kSoftRenderState && w.type == D3DRS_ALPHABLENDENABLE)
                blending = w.value;
            if (w.stage == kSoftRenderState && w.type == D3DRS_ALPHATESTENABLE)
                testing = w.value;
        }
        EXPECT_EQ(static_cast<DWORD>(FALSE), blending);
        EXPECT_EQ(static_cast<DWORD>(FALSE), testing);
    }
    DWORD blending = TRUE;
    RenderDevice()->GetRenderState(D3DRS_ALPHABLENDENABLE, &blending);
    EXPECT_EQ(static_cast<DWORD>(FALSE), blending);
}

TEST_F(SoftShadowTest, TheTargetDepthSurfaceAndViewportComeBack)
{
    CSoftShadow* shadow = LitCard(4);
    IDirect3DDevice8* device = RenderDevice();
    const D3DVIEWPORT8 viewport{10, 20, 200, 150, 0.25f, 0.75f};
    device->SetViewport(&viewport);
    CDXAutoPtrDirect3DSurface8 target, depth;
    device->GetRenderTarget(target.Out());
    device->GetDepthStencilSurface(depth.Out());
    ASSERT_NE(nullptr, depth.Get());
    CMatrix4x4 view, projection;
    view.m[3][0] = 2.0f;
    projection.m[0][0] = 3.0f;
    m_renderer->SetViewMatrix(view);
    m_renderer->SetProjectionMatrix(projection);
    const int changes = Device().targetChanges;
    ApplyToGround(*shadow);
    // To texture A, to B for the softening, and back.
    EXPECT_EQ(changes + 3, Device().targetChanges);
    CDXAutoPtrDirect3DSurface8 targetAfter, depthAfter;
    device->GetRenderTarget(targetAfter.Out());
    device->GetDepthStencilSurface(depthAfter.Out());
    EXPECT_EQ(target.Get(), targetAfter.Get());
    EXPECT_EQ(depth.Get(), depthAfter.Get());
    D3DVIEWPORT8 after{};
    device->GetViewport(&after);
    EXPECT_EQ(viewport.X, after.X);
    EXPECT_EQ(viewport.Y, after.Y);
    EXPECT_EQ(viewport.Width, after.Width);
    EXPECT_EQ(viewport.Height, after.Height);
    EXPECT_FLOAT_EQ(viewport.MinZ, after.MinZ);
    EXPECT_FLOAT_EQ(viewport.MaxZ, after.MaxZ);
    D3DMATRIX viewAfter{}, projectionAfter{};
    device->GetTransform(D3DTS_VIEW, &viewAfter);
    device->GetTransform(D3DTS_PROJECTION, &projectionAfter);
    EXPECT_FLOAT_EQ(2.0f, viewAfter.m[3][0]);
    EXPECT_FLOAT_EQ(3.0f, projectionAfter.m[0][0]);
}

// The light's view looks from the light at the caster's centre; up is the world's y axis made square to the
// view, or its z axis where the view runs along y.
TEST_F(SoftShadowTest, TheLightLooksAtTheCasterWithItsUpFromTheWorld)
{
    CSoftWatchedObject* card =
        Object("Card", Node("CardNode", 1, 2, 3), CBaseObject::FLAG_CASTS_SHADOWS, 0xFFFFFFFF, CVector(2, 1, 0.5f, 0));
    World().Update();
    const float s = 0.70710678f;
    const struct
    {
        CVector direction;
        float up[3];
    } cases[] = {{CVector(0, 0, 1, 0), {0, 1, 0}},  {CVector(0, -1, 0, 0), {0, 0, 1}},
                 {CVector(0, 3, 0, 0), {0, 0, 1}},  {CVector(1, 0, 1, 0), {0, 1, 0}},
                 {CVector(0, -1, 1, 0), {0, s, s}}, {CVector(0, 1, 1e-8f, 0), {0, 0, 1}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.direction.x) + ", " + std::to_string(c.direction.y) + ", " +
                     std::to_string(c.direction.z));
        CDirectionalLight* sun = Sun("Sun", c.direction);
        CMatrix4x4 view, projection, texture;
        EXPECT_EQ(static_cast<std::uint32_t>(D3DTTFF_COUNT2),
                  CSoftShadow::_LightProjection(*sun, *card, CMatrix4x4(), view, projection, texture));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.up[i], view.m[i][1], 1e-5f) << i;
        // The caster's centre lies on the view axis, 100 times the direction's length away.
        const float centre[4] = {1, 2, 3, 1};
        float seen[4] = {};
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                seen[j] += centre[k] * view.m[k][j];
        const float length =
            std::sqrt(c.direction.x * c.direction.x + c.direction.y * c.direction.y + c.direction.z * c.direction.z);
        EXPECT_NEAR(0.0f, seen[0], 1e-4f);
        EXPECT_NEAR(0.0f, seen[1], 1e-4f);
        EXPECT_NEAR(100.0f * length, seen[2], 1e-3f * length);
        delete sun;
    }
}

// Camera-space points reach the map: the caster's centre its middle, the edge of its box across the view a
// little inside the map's border, as the map is 1.7021277 times the caster's wider extent.
TEST_F(SoftShadowTest, TheTextureProjectionTakesCameraSpaceIntoTheMap)
{
    CSoftWatchedObject* card =
        Object("Card", Node("CardNode", 1, 2, 7), CBaseObject::FLAG_CASTS_SHADOWS, 0xFFFFFFFF, CVector(2, 1, 0.1f, 0));
    World().Update();
    // A camera moved to (0, 0, -3): camera space is the world moved by 3 along z.
    CMatrix4x4 inverseView;
    inverseView.m[3][2] = -3.0f;
    const auto toMap = [&](const CMatrix4x4& texture, std::uint32_t flags, float x, float y, float z)
    {
        const float p[4] = {x, y, z + 3.0f, 1};
        CMatrix4x4 toTexture;
        toTexture.m[0][0] = 0.5f, toTexture.m[1][1] = -0.5f, toTexture.m[3][0] = 0.5f, toTexture.m[3][1] = 0.5f;
        CMatrix4x4 full;
        CMatrix4x4::Multiply(texture, toTexture, full);
        float q[4] = {};
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                q[j] += p[k] * full.m[k][j];
        if (flags & D3DTTFF_PROJECTED)
            return std::pair<float, float>(q[0] / q[3], q[1] / q[3]);
        return std::pair<float, float>(q[0], q[1]);
    };
    CMatrix4x4 view, projection, texture;
    CDirectionalLight* sun = Sun("Sun", CVector(0, 0, 2, 0));
    const std::uint32_t flags = CSoftShadow::_LightProjection(*sun, *card, inverseView, view, projection, texture);
    EXPECT_EQ(static_cast<std::uint32_t>(D3DTTFF_COUNT2), flags);
    auto uv = toMap(texture, flags, 1, 2, 7);
    EXPECT_NEAR(0.5f, uv.first, 1e-5f);
    EXPECT_NEAR(0.5f, uv.second, 1e-5f);
    // Along x the box reaches 2 of the map's 1.7021277 × 4: u = 0.5 + 2 / 6.808511.
    uv = toMap(texture, flags, 3, 2, 7);
    EXPECT_NEAR(0.5f + 2.0f / 6.808511f, uv.first, 1e-4f);
    // Up in the world is up in the map, whose v runs downwards.
    uv = toMap(texture, flags, 1, 3, 7);
    EXPECT_NEAR(0.5f - 1.0f / 6.808511f, uv.second, 1e-4f);
    EXPECT_FLOAT_EQ(2.0f / 6.808511f, projection.m[0][0]);
    EXPECT_FLOAT_EQ(0.002004008f, projection.m[2][2]);
    EXPECT_FLOAT_EQ(-0.002004008f, projection.m[3][2]);
    EXPECT_FLOAT_EQ(1.0f, projection.m[3][3]);

    // A lamp 4 in front of the card along z: the cone just holds the wider extent.
    auto* lamp = new CPointLight("Lamp", Node("LampNode", 1, 2, 3), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    World().Update();
    const std::uint32_t lampFlags = CSoftShadow::_LightProjection(*lamp, *card, inverseView, view, projection, texture);
    EXPECT_EQ(static_cast<std::uint32_t>(D3DTTFF_COUNT4 | D3DTTFF_PROJECTED), lampFlags);
    uv = toMap(texture, lampFlags, 1, 2, 7);
    EXPECT_NEAR(0.5f, uv.first, 1e-5f);
    EXPECT_NEAR(0.5f, uv.second, 1e-5f);
    const float k = std::cos(0.5f) / std::sin(0.5f);
    EXPECT_NEAR(k, projection.m[0][0], 1e-5f);
    EXPECT_FLOAT_EQ(1.001001f, projection.m[2][2]);
    EXPECT_FLOAT_EQ(1.0f, projection.m[2][3]);
    EXPECT_FLOAT_EQ(-0.1001001f, projection.m[3][2]);
    EXPECT_FLOAT_EQ(0.0f, projection.m[3][3]);
    // A point at the card's depth, 1 to the right: u = 0.5 + k / 8, whatever the depth it is seen at.
    uv = toMap(texture, lampFlags, 2, 2, 7);
    EXPECT_NEAR(0.5f + k / 8.0f, uv.first, 1e-4f);
    uv = toMap(texture, lampFlags, 3, 2, 11);
    EXPECT_NEAR(0.5f + k / 8.0f, uv.first, 1e-4f);
    // The displacement moves the lamp in its node's frame.
    lamp->Displacement(CVector(0, 0, -2, 0));
    CSoftShadow::_LightProjection(*lamp, *card, inverseView, view, projection, texture);
    EXPECT_NEAR(std::cos(1.0f / 3.0f) / std::sin(1.0f / 3.0f), projection.m[0][0], 1e-4f);
}

// A wall behind a card that the camera does not see, lit from the side: the card's shadow falls on the wall
// moved 5 to the right, from x = -11 to -1 and y = -5 to 5 for the sun; the lamp at (-21, 0, -9) throws it
// 1.5 times as large, from x = -13.5 to 1.5.
TEST_F(SoftShadowTest, TheWallIsDarkenedInsideTheSilhouette)
{
    const D3DCOLOR wallColour = 0xFFE0C0A0;
    CSoftWatchedObject* wall = Object("Wall", Node("WallNode", 0, 0, 6), CBaseObject::FLAG_RECEIVES_SHADOWS, wallColour,
                                      CVector(10, 8, 0.1f, 0));
    Object("Card", Node("CardNode", -11, 0, 1), CBaseObject::FLAG_CASTS_SHADOWS, 0xFF2040FF, CVector(5, 5, 0.1f, 0));
    // The box holds the card and not the wall: a shadow whose box meets a receiver darkens it as a modifier of the
    // box tree as well.
    CSoftShadow* shadow = Shadow("Shade", CVector(-11, 0, 1, 1), CVector(6, 6, 1, 0));
    CDirectionalLight* sun = Sun("Sun", CVector(1, 0, 1, 0));
    auto* lamp = new CPointLight("Lamp", Node("LampNode", -21, 0, -9), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    World().Update();
    shadow->Update(nullptr);
    ASSERT_EQ(1u, shadow->_Casters().size());
    m_renderer->AddModifier(shadow);
    const struct
    {
        const char* what;
        CBaseLight* light;
        unsigned intensity, antialiasing;
        std::vector<std::pair<float, float>> inside, outside;
    } cases[] = {
        {"sun", sun, 128, 1, {{-6, 0}, {-3, 3}, {-7, -4}, {-2, -4.5f}}, {{0, 0}, {4, 3}, {-6, 5.5f}, {6, -5}}},
        {"sun, dark", sun, 25, 1, {{-6, 0}, {-3, 3}}, {{0, 0}, {4, 3}}},
        {"sun, 4 samples", sun, 128, 4, {{-6, 0}, {-3, 3}, {-7, -4}}, {{0, 0}, {4, 3}, {-6, 5.5f}}},
        {"sun, 8 samples", sun, 200, 8, {{-6, 0}, {-3, 3}}, {{0, 0}, {4, 3}}},
        {"lamp", lamp, 128, 1, {{-6, 0}, {-4, 2}, {-7, -2}, {0.5f, 0}}, {{3, 0}, {5, 3}, {2.5f, -4}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        while (shadow->LightNumber())
            shadow->RemoveLight(shadow->Light(0));
        shadow->AddLight(c.light);
        shadow->Intensity(c.intensity);
        shadow->Antialiasing(c.antialiasing);
        const std::size_t drawn = wall->records.size();
        const std::vector<D3DCOLOR> pixels = ShadowFrame();
        EXPECT_LT(drawn, wall->records.size());
        bool failed = false;
        for (const auto& p : c.inside)
        {
            const ::testing::AssertionResult ok =
                SoftShaded(PixelAt(pixels, p.first, p.second, 6), wallColour, c.intensity);
            EXPECT_TRUE(ok) << "inside " << p.first << ", " << p.second;
            failed |= !ok;
        }
        for (const auto& p : c.outside)
        {
            const ::testing::AssertionResult ok = SoftShaded(PixelAt(pixels, p.first, p.second, 6), wallColour, 255);
            EXPECT_TRUE(ok) << "outside " << p.first << ", " << p.second;
            failed |= !ok;
        }
        std::string name = std::string("soft-shadow-") + c.what + ".png";
        std::replace(name.begin(), name.end(), ' ', '-');
        name.erase(std::remove(name.begin(), name.end(), ','), name.end());
        KeepPicture(name, 320, 240, pixels, failed);
    }
}

// With four samples the silhouette's edge passes from the shadowed to the lit value over some pixels; with one
// it steps.
TEST_F(SoftShadowTest, WithFourSamplesTheEdgeLiesBetweenShadowAndLight)
{
    const D3DCOLOR wallColour = 0xFFE0E0E0;
    Object("Wall", Node("WallNode", 0, 0, 6), CBaseObject::FLAG_RECEIVES_SHADOWS, wallColour, CVector(10, 8, 0.1f, 0));
    Object("Card", Node("CardNode", -11, 0, 1), CBaseObject::FLAG_CASTS_SHADOWS, 0xFF2040FF, CVector(5, 5, 0.1f, 0));
    CSoftShadow* shadow = Shadow("Shade", CVector(-11, 0, 1, 1), CVector(6, 6, 1, 0));
    shadow->AddLight(Sun("Sun", CVector(1, 0, 1, 0)));
    shadow->Intensity(64);
    World().Update();
    shadow->Update(nullptr);
    m_renderer->AddModifier(shadow);
    // The lower edge at y = -5 on the wall, down the column through x = -3. Each sample's offset lies within the
    // texel it starts from, so the map softens most where the softening quad's half-texel drift across the map
    // carries the samples over into the next texel: here along the lower edge.
    int column = 0, edge = 0;
    ScreenOf(-3, -5, 6, column, edge);
    for (unsigned samples : {4u, 1u})
    {
        SCOPED_TRACE(samples);
        shadow->Antialiasing(samples);
        const std::vector<D3DCOLOR> pixels = ShadowFrame();
        const int dark = static_cast<int>(0xE0 * 64 / 255.0 + 0.5);
        std::string seen;
        int between = 0;
        int last = 0;
        for (int y = edge - 12; y <= edge + 12; ++y)
        {
            const int value = static_cast<int>(pixels[y * 320 + column] & 0xFF);
            seen += std::to_string(value) + " ";
            // From dark to lit without going back.
            EXPECT_FALSE(value + 2 < last || value < dark - 4 || value > 0xE0 + 2) << "row " << y;
            last = value;
            between += value > dark + 4 && value < 0xE0 - 4;
        }
        EXPECT_NEAR(dark, static_cast<int>(pixels[(edge - 12) * 320 + column] & 0xFF), 4) << seen;
        EXPECT_NEAR(0xE0, static_cast<int>(pixels[(edge + 12) * 320 + column] & 0xFF), 4) << seen;
        if (samples == 4)
            EXPECT_GE(between, 1) << seen;
        else
            EXPECT_EQ(0, between) << seen;
        KeepPicture("soft-shadow-edge-" + std::to_string(samples) + ".png", 320, 240, pixels,
                    ::testing::Test::HasFailure());
    }
}
} // namespace
