// The 3D scene control on the engine's world manager, with a 3D renderer and a graphics device that write down
// what the control asks of them into the 2D renderer's record, so that the order of both shows.
#include "3DScene.h"

#include "ControlFixture.h"
#include "EngineWorld.h"
#include "Graphics.h"
#include "IGenericException.h"
#include "K2dWorldManager.h"
#include "Renderer3D.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// The text holds X, Y, width, height, MinZ and MaxZ in that order, so a control of 80 x 20 at (5,
// 6) with the full depth range reads "5 6 80 20 0 1". The casts make the integers fit %lu whatever
// integer type the structure uses for them.
std::string ViewportText(const D3DVIEWPORT8& v)
{
    char text[96];
    std::snprintf(text, sizeof text, "%lu %lu %lu %lu %g %g", static_cast<unsigned long>(v.X),
                  static_cast<unsigned long>(v.Y), static_cast<unsigned long>(v.Width),
                  static_cast<unsigned long>(v.Height), double(v.MinZ), double(v.MaxZ));
    return text;
}

// The buffer starts zeroed, so a null object gives the empty string and a render without a camera
// would be written down as "Render " alone.
std::string Name(const IBaseObject* object)
{
    char name[21] = {};
    if (object)
        object->DumpName(name);
    return name;
}

// Stands in for the graphics device. It appends to a list owned by someone else, so that list must
// outlive it, and it remembers the last viewport that was set without a failure, which is what
// GetViewport hands out.
class CRecordingGraphics3D : public CGraphics
{
public:
    explicit CRecordingGraphics3D(std::vector<std::string>& calls) : m_calls(calls) {}
    void Viewport(const D3DVIEWPORT8& viewport) override
    {
        // Written down before the failure is thrown, so a refused call shows in the list as well.
        m_calls.push_back("Viewport " + ViewportText(viewport));
        if (++viewportCalls == failingViewport)
            throw viewportFailure;
        // Not reached when the call throws: a refused viewport leaves the previous one in force.
        current = viewport;
    }
    void GetViewport(D3DVIEWPORT8& viewport) const override
    {
        // A const method can append here because m_calls is a reference: constness covers the
        // reference, not the list behind it.
        m_calls.push_back("GetViewport");
        viewport = current;
    }
    void Clear(unsigned long flags, unsigned long count, const D3DRECT* rects, unsigned long colour, const CFloat& z,
               unsigned long stencil) const override
    {
        char text[96];
        // Clearing only the depth to 1, with no rectangles, is written as "Clear 2 0 null 0 1 0",
        // the text Drawing expects.
        std::snprintf(text, sizeof text, "Clear %lu %lu %s %lu %g %lu", flags, count, rects ? "rects" : "null", colour,
                      double(static_cast<float>(z)), stencil);
        m_calls.push_back(text);
    }

    // The viewport in force before a control draws, and therefore the one it has to put back: "0 0
    // 800 600 0 1".
    D3DVIEWPORT8 current{0, 0, 800, 600, 0.0f, 1.0f};
    // The Viewport call, counted from 1, that throws the failure.
    int viewportCalls = 0;
    // Zero means no failure, since the counter is raised before it is compared and so is at least
    // 1.
    int failingViewport = 0;
    NGantrova::IBaseException* viewportFailure = nullptr;

private:
    std::vector<std::string>& m_calls;
};

// Writes down the projection it is given and the camera it renders from, with the visible objects of the world
// that are shown at that moment.
class CRecordingRenderer3D : public CRenderer3D
{
public:
    explicit CRecordingRenderer3D(std::vector<std::string>& calls) : m_calls(calls) {}
    void SetProjectionMatrix(const CMatrix4x4& matrix) override
    {
        m_calls.push_back("Projection");
        // A copy is kept, because the matrix behind the reference need not outlive the call.
        projections.push_back(matrix);
    }
    void Render(CCamera* camera) override
    {
        // Visibility is read during the call, not afterwards, because it may differ once the
        // control has finished drawing. With aThing shown and bThing hidden the entry is "Render
        // aCam aThing".
        std::string shown;
        for (const CVisible3DObject* object : watched)
            if (object->IsVisible())
                shown += " " + Name(object);
        m_calls.push_back("Render " + Name(camera) + shown);
        if (failure)
        {
            // The failure is taken out before it is thrown, so it hits a single Render and a later
            // draw works again unless the test sets it anew.
            NGantrova::IBaseException* thrown = failure;
            failure = nullptr;
            throw thrown;
        }
    }

    std::vector<CMatrix4x4> projections;
    // Objects outside this list never appear in a Render entry. While it is empty the entry holds
    // the camera's name alone.
    std::vector<const CVisible3DObject*> watched;
    NGantrova::IBaseException* failure = nullptr;

private:
    std::vector<std::string>& m_calls;
};

// Puts a test world, the two recorders and a new world manager behind the engine's globals for
// each test. Controls are loaded from bytes built in memory, and scene files are written with the
// test world itself, so that a control reads back what the engine saved.
class C3DSceneTest : public ControlFixture
{
protected:
    // The world and the recorders are in place before the world manager is created and
    // initialised. If Init fails, the assertion ends the set-up and the test body is not run.
    void SetUp() override
    {
        ControlFixture::SetUp();
        m_engine = std::make_unique<CTestEngineWorld>();
        g_pGraphics = &m_graphics;
        g_pRenderer3D = &m_renderer3D;
        g_pK2dWorldManager = new CK2dWorldManager;
        ASSERT_TRUE(g_pK2dWorldManager->Init());
    }
    void TearDown() override
    {
        // Taken down in the reverse order: the world manager goes while the world and both
        // recorders can still be reached. The controls are locals of the test bodies and are gone
        // by now.
        delete g_pK2dWorldManager;
        g_pK2dWorldManager = nullptr;
        g_pRenderer3D = nullptr;
        g_pGraphics = nullptr;
        m_engine.reset();
        ControlFixture::TearDown();
    }

    CWatchedWorld& World() const { return m_engine->World(); }

    // A scene file "<prefix>.xml": a node with a visible object "<prefix>Thing" and a camera "<prefix>Cam".
    void WriteScene(const std::string& prefix)
    {
        // For the prefix "yard" this builds yardTop with yardThing and yardEye below it, and
        // yardCam below yardEye at (0, 0, -5), then saves the lot as yard.xml.
        CTransformationNode* top = CTestEngineWorld::Node(prefix + "Top", m_engine->Root());
        CTestEngineWorld::Thing(prefix + "Thing", top);
        CTestEngineWorld::Camera(prefix + "Cam", CTestEngineWorld::Node(prefix + "Eye", top, 0, 0, -5));
        // The nodes leave the world once they are saved, so whatever a test finds under these
        // names later came from the file.
        m_engine->SaveAndRemove(prefix + ".xml", top);
    }
    // The bytes of a whole control: the common part with its size, then the 3D scene's own record.
    // The size argument only fills the record's size word, which lets a test write a wrong one.
    static std::vector<std::uint8_t> SceneBytes(const std::string& scene, const std::string& camera,
                                                std::uint32_t size = 524, std::int32_t width = 80,
                                                std::int32_t height = 20)
    {
        S3DSceneRecord record;
        record.size = size;
        record.scene = scene;
        record.camera = camera;
        return Record(Write3DSceneRecord(record), 13, width, height);
    }
    // Null when the control refuses the bytes. The control has no parent, so the returned pointer
    // is its sole owner.
    std::unique_ptr<C3DScene> Load(const std::vector<std::uint8_t>& bytes, const std::string& name = "scene")
    {
        CMemoryChunkStream stream(bytes);
        return std::unique_ptr<C3DScene>(static_cast<C3DScene*>(C3DScene::LoadInstance(name, nullptr, &stream)));
    }
    // The control drawn at the origin; the calls of both renderers and the device from there on.
    std::vector<std::string> Draw3D(C3DScene& scene, std::int32_t x, std::int32_t y)
    {
        // Emptied first, so the result holds this one draw. A test that compares two draws has to
        // join the two results itself.
        m_renderer.calls.clear();
        CRenderData context(&m_renderer, &m_renderer3D, nullptr, x, y);
        CDrawMessage message(MSG_DRAW, &context);
        // If the draw throws, the return below is not reached; such tests read m_renderer.calls
        // directly.
        scene.HandleMessage(message);
        return m_renderer.calls;
    }
    // The camera's projection for the near distance 0.1, by element.
    static std::vector<float> ProjectionOf(const CCamera& camera)
    {
        // The results are compared float by float without a tolerance, so the near distance here
        // has to be exactly the one the control uses.
        CMatrix4x4 projection;
        camera.Frustum()->ProjectionMatrix(projection, 0.1f);
        return Elements(projection);
    }
    // Flattens the matrix row by row into a vector, which can be compared with == and is printed
    // element by element when a test fails.
    static std::vector<float> Elements(const CMatrix4x4& m)
    {
        std::vector<float> elements;
        for (const auto& row : m.m)
            elements.insert(elements.end(), std::begin(row), std::end(row));
        return elements;
    }
    // The full sequence of one draw: read the old viewport, set the control's own, clear the
    // depth, set the projection, render, put the old viewport back. The last entry is taken from
    // the device's current viewport, which is the same before a draw and after one that restored
    // it, so it does not matter which side of a comparison is evaluated first.
    std::vector<std::string> Drawing(const std::string& viewport, const std::string& render) const
    {
        return {"GetViewport", "Viewport " + viewport, "Clear 2 0 null 0 1 0", "Projection", "Render " + render,
                "Viewport " + ViewportText(m_graphics.current)};
    }

    std::unique_ptr<CTestEngineWorld> m_engine;
    // Both recorders write into the 2D renderer's list. That list belongs to the base class and is
    // therefore built before these members and destroyed after them.
    CRecordingGraphics3D m_graphics{m_renderer.calls};
    CRecordingRenderer3D m_renderer3D{m_renderer.calls};
};
} // namespace

TEST_F(C3DSceneTest, ARecordWithoutSceneNameLoadsNothingAndDrawsOnceItsCameraExists)
{
    std::unique_ptr<C3DScene> scene = Load(SceneBytes("", "lateCam"));
    ASSERT_NE(nullptr, scene);
    EXPECT_TRUE(scene->IsRawDrawing());
    EXPECT_TRUE(scene->IsFactoryCreated());
    EXPECT_EQ("lateCam", scene->GetCameraName());
    // With an empty scene name the world is neither asked to load nor to update.
    EXPECT_TRUE(World().calls.empty());
    EXPECT_TRUE(g_pK2dWorldManager->GetSceneBases().empty());

    // The old viewport is read before the camera is looked for, so this one call remains even when
    // nothing is drawn.
    EXPECT_EQ(std::vector<std::string>{"GetViewport"}, Draw3D(*scene, 5, 6)) << "no camera yet: nothing drawn";
    EXPECT_EQ(nullptr, scene->GetCamera());

    // Added after the control was loaded: the camera is looked up by name when drawing, and a
    // failed search is not final.
    CCamera* camera = CTestEngineWorld::Camera("lateCam", m_engine->Root());
    EXPECT_EQ(Drawing("5 6 80 20 0 1", "lateCam"), Draw3D(*scene, 5, 6));
    EXPECT_EQ(camera, scene->GetCamera());
    // One projection after two draws, as the first draw stopped before setting it.
    ASSERT_EQ(1u, m_renderer3D.projections.size());
    EXPECT_EQ(ProjectionOf(*camera), Elements(m_renderer3D.projections[0]));
}

TEST_F(C3DSceneTest, TheSameSceneNamedByTwoControlsIsLoadedOnceAndEachLoadUpdatesTheWorldAfterIt)
{
    WriteScene("yard");
    // Drops what building the scene file may have written down, so only the two loads count.
    World().calls.clear();
    std::unique_ptr<C3DScene> first = Load(SceneBytes("yard.xml", "yardCam"), "first");
    std::unique_ptr<C3DScene> second = Load(SceneBytes("yard.xml", "yardCam"), "second");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_TRUE(first->IsRawDrawing());
    // The second control finds the scene already loaded and skips LoadScene, yet it still updates
    // the world.
    EXPECT_EQ((std::vector<std::string>{"LoadScene yard.xml", "Update", "Update"}), World().calls);
    ASSERT_EQ(1u, g_pK2dWorldManager->GetSceneBases().size());
    // The loaded scene hangs below a node named after the camera, here "yardCam" plus "_base".
    auto* base = m_engine->Find<CTransformationNode>("yardCam_base", NGantrova::RTTI_TRANSFORMATIONNODE);
    ASSERT_NE(nullptr, base);
    EXPECT_NE(nullptr, m_engine->Find("yardThing", NGantrova::RTTI_VISIBLE3DOBJECT));
    EXPECT_TRUE(
        m_engine->Find<CBaseObject>("yardThing", NGantrova::RTTI_VISIBLE3DOBJECT)->IsChildOf(base));
}

TEST_F(C3DSceneTest, ACameraThatIsNotInTheWorldDrawsNothing)
{
    WriteScene("dock");
    std::unique_ptr<C3DScene> scene = Load(SceneBytes("dock.xml", "noSuchCam"));
    ASSERT_NE(nullptr, scene);
    const D3DVIEWPORT8 before = m_graphics.current;
    // The scene itself loaded, but the control names a camera that it does not contain. The draw
    // ends after reading the viewport, so there is nothing to restore.
    EXPECT_EQ(std::vector<std::string>{"GetViewport"}, Draw3D(*scene, 10, 10));
    EXPECT_EQ(ViewportText(before), ViewportText(m_graphics.current));
    EXPECT_TRUE(m_renderer3D.projections.empty());
}

TEST_F(C3DSceneTest, TwoControlsRenderOneAfterTheOtherEachIntoItsOwnRectangle)
{
    WriteScene("a");
    WriteScene("b");
    std::unique_ptr<C3DScene> left = Load(SceneBytes("a.xml", "aCam", 524, 100, 80), "left");
    std::unique_ptr<C3DScene> right = Load(SceneBytes("b.xml", "bCam", 524, 60, 40), "right");
    ASSERT_NE(nullptr, left);
    ASSERT_NE(nullptr, right);
    auto* a = m_engine->Find<CVisible3DObject>("aThing", NGantrova::RTTI_VISIBLE3DOBJECT);
    auto* b = m_engine->Find<CVisible3DObject>("bThing", NGantrova::RTTI_VISIBLE3DOBJECT);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // Both things are watched during both draws, so an object of the other scene that stayed
    // visible would show up in the Render entry and break the comparison.
    m_renderer3D.watched = {a, b};

    // Kept in a variable of its own, because the next Draw3D empties the shared list.
    std::vector<std::string> calls = Draw3D(*left, 10, 20);
    const std::vector<std::string> rightCalls = Draw3D(*right, 150, 20);
    calls.insert(calls.end(), rightCalls.begin(), rightCalls.end());
    std::vector<std::string> expected = Drawing("10 20 100 80 0 1", "aCam aThing");
    const std::vector<std::string> second = Drawing("150 20 60 40 0 1", "bCam bThing");
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(expected, calls) << "each scene renders alone, in its own viewport over its own cleared depth";
    ASSERT_EQ(2u, m_renderer3D.projections.size());
    EXPECT_EQ(ProjectionOf(*m_engine->Find<CCamera>("aCam", NGantrova::RTTI_CAMERA)), Elements(m_renderer3D.projections[0]));
    EXPECT_EQ(ProjectionOf(*m_engine->Find<CCamera>("bCam", NGantrova::RTTI_CAMERA)), Elements(m_renderer3D.projections[1]));
}

TEST_F(C3DSceneTest, TheViewportComesBackWhenAnEngineCallThrows)
{
    WriteScene("ship");
    std::unique_ptr<C3DScene> scene = Load(SceneBytes("ship.xml", "shipCam"));
    ASSERT_NE(nullptr, scene);
    const std::string before = ViewportText(m_graphics.current);
    // Made by the engine's own error factory, so that it can be released through Delete as real
    // failures are.
    NGantrova::IGenericException* failure = m_engine->Errors().CreateGenericException(NGantrova::INVALIDPARAM, "x", 1);
    m_renderer3D.failure = failure;
    NGantrova::IBaseException* caught = nullptr;
    try
    {
        Draw3D(*scene, 4, 4);
    }
    catch (NGantrova::IBaseException* exception)
    {
        caught = exception;
    }
    // Both sides are compared as base pointers: the very same object has to arrive, not a
    // replacement for it.
    EXPECT_EQ(static_cast<NGantrova::IBaseException*>(failure), caught) << "the engine's failure goes on";
    // Whoever catches the exception owns it and has to release it.
    if (caught)
        caught->Delete();
    EXPECT_EQ(before, ViewportText(m_graphics.current));
    // The restore is the last call even though Render threw before it. The list is read here
    // directly since Draw3D never returned it.
    EXPECT_EQ("Viewport " + before, m_renderer.calls.back());
}

TEST_F(C3DSceneTest, AFailureWhileGivingTheViewportBackGoesOnUnlessAnEarlierOneTravels)
{
    WriteScene("keel");
    std::unique_ptr<C3DScene> scene = Load(SceneBytes("keel.xml", "keelCam"));
    ASSERT_NE(nullptr, scene);
    // Both exceptions live on the stack and count their deletions here, which shows whether a
    // dropped failure was released.
    int deletes = 0;
    CRecordingException restore;
    restore.deletes = &deletes;
    CRecordingException render;
    render.deletes = &deletes;
    struct SCase
    {
        // In the first row the render succeeds, so the restore's failure reaches the caller
        // undeleted. In the second the render's failure is already travelling; it goes on, and the
        // restore's is deleted once.
        const char* what;
        CRecordingException* renderFailure;
        CRecordingException* expected;
        int deletes;
    };
    for (const SCase& c : {SCase{"the restore alone fails", nullptr, &restore, 0},
                           SCase{"the render fails first", &render, &render, 1}})
    {
        // The count runs on across draws, so it starts anew for each case. The first Viewport call
        // of a draw sets the control's rectangle and the second is the restore, which is the one
        // made to fail.
        m_graphics.viewportCalls = 0;
        m_graphics.failingViewport = 2;
        m_graphics.viewportFailure = &restore;
        m_renderer3D.failure = c.renderFailure;
        deletes = 0;
        NGantrova::IBaseException* caught = nullptr;
        try
        {
            Draw3D(*scene, 1, 1);
        }
        catch (NGantrova::IBaseException* exception)
        {
            caught = exception;
        }
        EXPECT_EQ(static_cast<NGantrova::IBaseException*>(c.expected), caught) << c.what;
        EXPECT_EQ(c.deletes, deletes) << c.what << ": the restore's failure is given back when it is dropped";
    }
}

TEST_F(C3DSceneTest, ASceneTheWorldCannotReadFailsTheLoadAndLeavesNoBase)
{
    WriteScene("good");
    // The sound file is put aside and a cut-off one takes its name, so the same scene name first
    // fails and later succeeds.
    std::rename("good.xml", "kept.xml");
    WriteFile("good.xml", "<?xml version=\"1.0\"?>\r\n<GantrovaScene Version=\"2.00\">\r\n<Obj");
    struct SCase
    {
        const char* file;
        const char* what;
    };
    for (const SCase& c : {SCase{"missing.xml", "a missing file"}, SCase{"good.xml", "a truncated file"}})
    {
        World().calls.clear();
        EXPECT_EQ(nullptr, Load(SceneBytes(c.file, "goodCam"))) << c.what;
        // The world was asked for the file, but the Update that follows a successful load is
        // missing.
        EXPECT_EQ(std::vector<std::string>{std::string("LoadScene ") + c.file}, World().calls)
            << c.what << ": no update after a failed load";
        EXPECT_EQ(nullptr, m_engine->Find("goodCam_base", NGantrova::RTTI_TRANSFORMATIONNODE)) << c.what;
        EXPECT_TRUE(g_pK2dWorldManager->GetSceneBases().empty()) << c.what;
    }
    // With the sound file back under its name the load succeeds, so an earlier failure is not
    // remembered against the name.
    std::rename("kept.xml", "good.xml");
    std::unique_ptr<C3DScene> scene = Load(SceneBytes("good.xml", "goodCam"));
    ASSERT_NE(nullptr, scene) << "the file is tried again";
    EXPECT_NE(nullptr, m_engine->Find("goodCam", NGantrova::RTTI_CAMERA));
}

TEST_F(C3DSceneTest, AScreenWhoseSceneCannotBeReadGivesNoScreenAndThrowsNothing)
{
    SScreenDrawable screen;
    screen.className = "CScreen";
    screen.windowName = "yard";
    screen.isScreen = true;
    screen.width = 320;
    screen.height = 200;
    SScreenDrawable control;
    control.className = "C3DScene";
    control.windowName = "view";
    control.width = 100;
    control.height = 80;
    S3DSceneRecord record;
    record.scene = "hull.xml";
    record.camera = "hullCam";
    control.ownData = Write3DSceneRecord(record);
    screen.children = {control};
    const std::vector<std::uint8_t> bytes = WriteScreenFile(screen);
    WriteFile("yard.screen", std::string(bytes.begin(), bytes.end()));

    // hull.xml does not exist yet. The child's failed load makes the whole screen null, and an
    // exception escaping from here would fail the test.
    EXPECT_EQ(nullptr, g_pDrawableFactory->LoadScreenFile("yard.screen", nullptr));
    EXPECT_TRUE(g_pK2dWorldManager->GetSceneBases().empty());
    // Only the scene file is new; the screen file stays as it was, so the missing scene alone
    // caused the refusal.
    WriteScene("hull");
    std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->LoadScreenFile("yard.screen", nullptr));
    ASSERT_NE(nullptr, loaded);
    // The list of children may be null, so it is checked before its front is taken. A null result
    // then fails the assertion below instead of crashing.
    auto* view = dynamic_cast<C3DScene*>(loaded->GetChildren() ? loaded->GetChildren()->front() : nullptr);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ("hullCam", view->GetCameraName());
    EXPECT_NE(nullptr, m_engine->Find("hullCam_base", NGantrova::RTTI_TRANSFORMATIONNODE));
}

TEST_F(C3DSceneTest, RecordsOfTheWrongSizeStillLoadAndShortOnesAreRefused)
{
    // 520 in place of the 524 that SceneBytes writes by default. The names are still read in full.
    std::unique_ptr<C3DScene> odd = Load(SceneBytes("", "cam", 520));
    ASSERT_NE(nullptr, odd) << "a wrong size word only gives a trace";
    EXPECT_EQ("cam", odd->GetCameraName());
    std::vector<std::uint8_t> bytes = SceneBytes("", "cam");
    // A single byte less makes the stream end inside the record, and that does fail the load.
    bytes.resize(bytes.size() - 1);
    EXPECT_EQ(nullptr, Load(bytes));
}

TEST_F(C3DSceneTest, SaveWritesBothNamesAndCopyToCopiesThem)
{
    std::unique_ptr<C3DScene> scene = Load(SceneBytes("", std::string(300, 'c')));
    ASSERT_NE(nullptr, scene);
    // Of the 300 characters 263 survive: the field has 264 bytes and the last one stays zero.
    EXPECT_EQ(std::string(263, 'c'), scene->GetCameraName()) << "the field keeps its zero";
    scene->SetSceneName("fleet.xml");
    CMemoryChunkStream out;
    ASSERT_TRUE(scene->Save(out));
    // The control's own record is the last 524 bytes of what Save writes, after the common part.
    const std::vector<std::uint8_t> own(out.Bytes().end() - 524, out.Bytes().end());
    S3DSceneRecord record;
    record.scene = "fleet.xml";
    record.camera = std::string(263, 'c');
    // Compared byte for byte with a freshly built record, so leftovers behind the end of a name
    // would show as well.
    EXPECT_EQ(Write3DSceneRecord(record), own);

    C3DScene copy("copy", nullptr, -1);
    scene->CopyTo(&copy);
    EXPECT_EQ("fleet.xml", copy.GetSceneName());
    EXPECT_EQ(std::string(263, 'c'), copy.GetCameraName());
    // A stream that refuses to write has to turn into a false result.
    out.failWrites = true;
    EXPECT_FALSE(scene->Save(out));
}

TEST_F(C3DSceneTest, TheFactoryMakesTheControlUnderItsNameAndIdReadyForRawDrawing)
{
    std::string name;
    ASSERT_TRUE(g_pDrawableFactory->GetClassNameById(14, name));
    EXPECT_EQ("C3DScene", name);
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("C3DScene", "made", nullptr));
    // The cast checks the real class behind the factory's base pointer, not only the name it
    // reports.
    ASSERT_NE(nullptr, dynamic_cast<C3DScene*>(made.get()));
    EXPECT_EQ("C3DScene", made->GetClassName());
    EXPECT_TRUE(made->IsRawDrawing());
    EXPECT_TRUE(made->IsFactoryCreated());
}

TEST_F(C3DSceneTest, TheWindowManagerClosesThe2DBlockAroundTheControl)
{
    CTestEngineWorld::Camera("frameCam", m_engine->Root());
    auto* screen = new CDrawable("screen", nullptr, -1);
    // Only the screen is owned here; the drawables below are handed to it as their parent and must
    // not be deleted separately.
    std::unique_ptr<CDrawable> owner(screen);
    screen->SetSize(800, 600);
    // One plain drawable on each side of the 3D control, so there is 2D work both before and after
    // it.
    new CDrawable("before", screen, -1);
    CDrawable* scene = g_pDrawableFactory->CreateDrawable("C3DScene", "view", screen);
    static_cast<C3DScene*>(scene)->SetCameraName("frameCam");
    scene->SetPosition(30, 40);
    scene->SetSize(64, 48);
    new CDrawable("after", screen, -1);
    screen->Create();
    g_pWindowManager->UpdateFrame();
    // Emptied between the update and the drawing, so only the calls of Frame are compared.
    m_renderer.calls.clear();
    g_pWindowManager->Frame();
    const std::vector<std::string> kept =
        Only(m_renderer.calls, {"Begin", "End", "GetViewport", "Viewport", "Clear", "Projection", "Render"});
    // The first 2D block is ended before the control touches the device, and a second one begins
    // only after the old viewport is back. The control's rectangle is its position on the screen,
    // (30, 40), with its size of 64 x 48.
    std::vector<std::string> expected = {"Begin", "End"};
    const std::vector<std::string> drawing = Drawing("30 40 64 48 0 1", "frameCam");
    expected.insert(expected.end(), drawing.begin(), drawing.end());
    expected.insert(expected.end(), {"Begin", "End"});
    EXPECT_EQ(expected, kept);
}
