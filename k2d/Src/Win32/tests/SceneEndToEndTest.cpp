// Screens that show the engine's 3D world inside their rectangles, drawn by the engine's world manager, camera
// and 3D renderer on the offscreen device between the screen's 2D drawables, and read back.
#include "ScreenFixture.h"

#include "3DScene.h"
#include "ControlRecords.h"
#include "EngineWorld.h"
#include "REAInterpreter.h"
#include "RenderStateSaver.h"
#include "Renderer3D.h"
#include "TextureStageStateSaver.h"
#include "UserRenderFunction.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// Draws the user object's box as one flat quad of its colour, facing the camera, at the depth of its centre.
class CFlatQuad : public NGantrova::CUserRenderFunction
{
public:
    CFlatQuad(const CUser3DObject& object, D3DCOLOR colour) : m_object(object), m_colour(colour) {}
    unsigned Render(const SRenderModifier&) override { return 0; }
    unsigned Render(CBaseLight* const*, unsigned, CFloat) override
    {
        CRenderStateSaver lighting(D3DRS_LIGHTING);
        CRenderStateSaver culling(D3DRS_CULLMODE);
        CRenderStateSaver blending(D3DRS_ALPHABLENDENABLE);
        CTextureStageStateSaver colourOp(0, D3DTSS_COLOROP);
        CTextureStageStateSaver colourArg(0, D3DTSS_COLORARG1);
        lighting.Set(FALSE);
        culling.Set(D3DCULL_NONE);
        blending.Set(FALSE);
        colourOp.Set(D3DTOP_SELECTARG1);
        colourArg.Set(D3DTA_DIFFUSE);
        struct SVertex
        {
            float x, y, z;
            D3DCOLOR colour;
        };
        const SVertex quad[4] = {{-1, -1, 0, m_colour}, {-1, 1, 0, m_colour}, {1, -1, 0, m_colour}, {1, 1, 0, m_colour}};
        const D3DMATRIX& world = m_object.ParentNode()->FinalTrfm();
        IDirect3DDevice8* device = ::NDirectX::dxapD3DD8;
        device->SetTexture(0, nullptr);
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex));
        return 2;
    }

private:
    const CUser3DObject& m_object;
    D3DCOLOR m_colour;
};

// A painted drawable that clears its rectangle to its colour through the device, outside the 2D block, so that
// it shows the viewport the device was left with.
class CDeviceBar : public CPainted
{
public:
    CDeviceBar(const std::string& name, CObject* parent, std::int32_t definitionId)
        : CPainted(name, parent, definitionId)
    {
        m_rawDrawing = 1;
    }
    void OnDraw(CDrawMessage& message) override
    {
        const CScreenPoint& at = message.GetRenderData()->GetOrigin();
        const D3DRECT rect{at.x, at.y, at.x + GetRect().Width(), at.y + GetRect().Height()};
        g_pGraphics->Clear(1, 1, &rect, colour, 1.0f, 0);
    }
};

constexpr D3DCOLOR kBackground = 0x203040;
constexpr D3DCOLOR kBar = 0xF0E020;
constexpr D3DCOLOR kDeviceBar = 0x20E0F0;
constexpr D3DCOLOR kPort = 0xE02020;
constexpr D3DCOLOR kStarboard = 0x20C020;

class SceneEndToEndTest : public ScreenEndToEndTest
{
protected:
    void SetUp() override
    {
        ScreenEndToEndTest::SetUp();
        m_savedInterpreter = EngineState().effectInterpreter;
        EngineState().effectInterpreter = m_interpreter = new CREAInterpreter();
        m_renderer3D = std::make_unique<CRenderer3D>();
        g_pRenderer3D = m_renderer3D.get();
    }
    void TearDown() override
    {
        m_screen.reset();
        g_pRenderer3D = nullptr;
        m_renderer3D.reset();
        delete m_interpreter;
        EngineState().effectInterpreter = m_savedInterpreter;
        ScreenEndToEndTest::TearDown();
    }

    // A scene file "<prefix>.xml": a camera "<prefix>Cam" at the origin looking along z and a visible object
    // "<prefix>Thing" 5 ahead of it, 1.5 to the side.
    void WriteScene(const std::string& prefix, float side)
    {
        CTransformationNode* top = CTestEngineWorld::Node(prefix + "Top", Engine().Root());
        CTestEngineWorld::Camera(prefix + "Cam", CTestEngineWorld::Node(prefix + "Eye", top));
        CTestEngineWorld::Thing(prefix + "Thing", CTestEngineWorld::Node(prefix + "Spot", top, side, 0, 5));
        Engine().SaveAndRemove(prefix + ".xml", top);
    }
    static SScreenDrawable SceneControl(const std::string& name, const std::string& scene, const std::string& camera,
                                        std::int32_t x)
    {
        SScreenDrawable control;
        control.className = "C3DScene";
        control.windowName = name;
        control.x = x;
        control.y = 10;
        control.width = 140;
        control.height = 105;
        S3DSceneRecord record;
        record.scene = scene;
        record.camera = camera;
        control.ownData = Write3DSceneRecord(record);
        return control;
    }
    // The background, the two scenes side by side, and after them a bar of the 2D renderer and one cleared by the
    // device, both across the whole screen through both scenes.
    void ShowScreen()
    {
        RegisterPainted();
        ASSERT_TRUE(g_pDrawableFactory->RegisterDrawableClass("CDeviceBar", g_pDrawableFactory->GetFreeClassId(),
                                                              &LoadDrawableInstance<CDeviceBar>,
                                                              &CreateDrawableInstance<CDeviceBar>));
        SScreenDrawable deviceBar = Painted("deviceBar", 0, 40, 0xFF000000u | kDeviceBar, 320, 4);
        deviceBar.className = "CDeviceBar";
        SScreenDrawable screen;
        screen.className = "CScreen";
        screen.windowName = "harbour";
        screen.isScreen = true;
        screen.width = 320;
        screen.height = 200;
        screen.children = {Painted("back", 0, 0, 0xFF000000u | kBackground, 320, 200),
                           SceneControl("port", "port.xml", "portCam", 10),
                           SceneControl("starboard", "star.xml", "starCam", 170),
                           Painted("bar", 0, 100, 0xFF000000u | kBar, 320, 10), deviceBar};
        const std::vector<std::uint8_t> bytes = WriteScreenFile(screen);
        m_folder.Write("harbour.screen", std::string(bytes.begin(), bytes.end()));
        m_screen.reset(g_pDrawableFactory->LoadScreenFile("harbour.screen", nullptr));
        ASSERT_NE(nullptr, m_screen);
        m_screen->Create();
        for (auto [name, colour] : {std::pair{"portThing", kPort}, std::pair{"starThing", kStarboard}})
        {
            auto* thing = Engine().Find<CUser3DObject>(name, NGantrova::RTTI_VISIBLE3DOBJECT);
            ASSERT_NE(nullptr, thing) << name;
            m_quads.push_back(std::make_unique<CFlatQuad>(*thing, 0xFF000000u | colour));
            thing->RenderFunction(m_quads.back().get());
        }
    }
    // How many pixels of the colour lie in the rectangle.
    int Count(D3DCOLOR colour, int left, int top, int right, int bottom) const
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += Px(x, y) == colour ? 1 : 0;
        return count;
    }

    CTestEngineWorld& Engine() { return *m_engine; }

    std::unique_ptr<CRenderer3D> m_renderer3D;
    CREAInterpreter* m_interpreter = nullptr;
    CREAInterpreter* m_savedInterpreter = nullptr;
    std::unique_ptr<CDrawable> m_screen;
    std::vector<std::unique_ptr<CFlatQuad>> m_quads;
};
} // namespace

TEST_F(SceneEndToEndTest, TwoScenesShowTheirOwnObjectsBetweenTheBackgroundAndTheBarDrawnAfterThem)
{
    WriteScene("port", -1.5f);
    WriteScene("star", 1.5f);
    ShowScreen();
    struct SCase
    {
        const char* what;
        bool starboardCamera;
    };
    for (const SCase& c : {SCase{"both cameras", true}, SCase{"the starboard camera gone", false}})
    {
        if (!c.starboardCamera)
            Engine().World().DeleteObject(Engine().Find("starCam", NGantrova::RTTI_CAMERA));
        Frame();
        Grab();
        // The port scene: its object on the left of its rectangle, the other scene's object hidden, the background
        // kept around it (only the depth was cleared there).
        EXPECT_GT(Count(kPort, 10, 10, 80, 100), 200) << c.what;
        EXPECT_EQ(0, Count(kPort, 80, 10, 150, 100)) << c.what;
        EXPECT_EQ(0, Count(kStarboard, 0, 0, 160, 200)) << c.what;
        EXPECT_EQ(kBackground, Px(12, 12)) << c.what;
        EXPECT_EQ(kBackground, Px(145, 95)) << c.what;
        EXPECT_EQ(kBackground, Px(5, 50)) << c.what << ": outside the rectangles";
        if (c.starboardCamera)
        {
            EXPECT_GT(Count(kStarboard, 240, 10, 310, 100), 200) << c.what;
            EXPECT_EQ(0, Count(kStarboard, 170, 10, 240, 100)) << c.what;
            EXPECT_EQ(0, Count(kPort, 160, 0, 320, 200)) << c.what << ": the port scene is hidden there";
        }
        else
        {
            EXPECT_EQ(0, Count(kStarboard, 0, 0, 320, 200)) << c.what;
            EXPECT_EQ(0, Count(kPort, 160, 0, 320, 200)) << c.what;
            EXPECT_EQ(kBackground, Px(250, 60)) << c.what << ": nothing drawn there";
        }
        // The bar drawn after the scenes reaches across the whole screen, inside their rectangles and outside.
        EXPECT_EQ(320 * 10, Count(kBar, 0, 100, 320, 110)) << c.what;
        EXPECT_EQ(320 * 4, Count(kDeviceBar, 0, 40, 320, 44)) << c.what << ": the viewport was given back";
        EXPECT_EQ(kBackground, Px(160, 111)) << c.what;
        Keep(c.starboardCamera ? "scenes_both_cameras" : "scenes_one_camera");
    }
}
