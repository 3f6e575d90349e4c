// The device buffers of mesh levels: made by the first user, freed by the last, placed by the device's vertex
// processing for skinned levels, and drawn.
#include "EngineState.h"
#include "MeshFixture.h"
#include "MeshSamples.h"
#include "PngWriter.h"
#include "RenderFixture.h"
#include "Resrc3DObject.h"
#include "ResrcBspMesh.h"
#include "ResrcMesh.h"
#include "ResrcPMesh.h"
#include "ResrcSkinnedMesh.h"

#include <cstring>

using namespace NMeshWriter;

namespace
{
// Puts the test's graphics object in the engine's global state and loads mesh objects through a
// manager of its own. Each loaded object stays in m_objects until teardown, so a test may keep
// plain pointers to its levels.
class MeshBufferTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        m_savedGraphics = EngineState().graphics;
        EngineState().graphics = m_graphics;
        m_files = std::make_unique<CArchiveFiles>();
    }
    void TearDown() override
    {
        // The order matters: objects go back while their manager still lives, then the manager
        // goes, and only then are the engine's graphics pointer and the base fixture's device
        // undone.
        for (CBaseResrc* object : m_objects)
            m_files->Manager().Release(object);
        m_files.reset();
        EngineState().graphics = m_savedGraphics;
        RenderTest::TearDown();
    }

    // Each call packs and appends a further archive, so a test can load more than once, even under
    // the same name. The reference returned is valid until the object in m_objects is released.
    CResrc3DObject& Load(const std::string& name, const SObject& object)
    {
        m_files->Add(name, WriteObject(object));
        m_files->Mount();
        auto* loaded = static_cast<CResrc3DObject*>(m_files->Manager().GetResource(name.c_str(), 1, nullptr, false));
        m_objects.push_back(loaded);
        return *loaded;
    }

    CGraphics* m_savedGraphics = nullptr;
    // Held by pointer so that TearDown can destroy it before the base teardown runs; a plain
    // member would last until the fixture's destructor.
    std::unique_ptr<CArchiveFiles> m_files;
    std::vector<CBaseResrc*> m_objects;
};

using SCreation = CCountingDevice::SBufferCreation;
} // namespace

TEST_F(MeshBufferTest, TwoUsersShareOneIndexAndOneVertexBuffer)
{
    InitializeDevice();
    CResrcBaseMeshLOD* level = static_cast<CResrcMesh*>(Load("crate.3do", SamplePlainMesh()).MeshData())->LOD(0);
    level->AcquireBuffers();
    level->AcquireBuffers();
    // Two acquires must show one creation in each list. The 12 bytes are six 16-bit indices, two
    // triangles. The outer parentheses keep the commas of the braced list from splitting the
    // macro's arguments.
    EXPECT_EQ((std::vector<SCreation>{{12, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED}}), Device().indexBufferCreations);
    EXPECT_EQ((std::vector<SCreation>{{120, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED}}), Device().vertexBufferCreations);
    EXPECT_EQ(2u, level->UseCount());
    // The first release only lowers the count from 2 to 1, so both buffers must still be there to
    // be read.
    level->ReleaseBuffers();
    EXPECT_FALSE(level->IndexBuffer().IsEmpty());
    EXPECT_FALSE(level->VertexBuffer().IsEmpty());
    // The buffers hold the level's own bytes.
    BYTE* locked = nullptr;
    ASSERT_EQ(D3D_OK, level->VertexBuffer()->Lock(0, 0, &locked, D3DLOCK_READONLY));
    EXPECT_EQ(0, std::memcmp(locked, level->VertexData(), 120));
    level->VertexBuffer()->Unlock();
    ASSERT_EQ(D3D_OK, level->IndexBuffer()->Lock(0, 0, &locked, D3DLOCK_READONLY));
    EXPECT_EQ(0, std::memcmp(locked, level->IndexData(), 12));
    level->IndexBuffer()->Unlock();
    level->ReleaseBuffers();
    EXPECT_TRUE(level->IndexBuffer().IsEmpty());
    EXPECT_TRUE(level->VertexBuffer().IsEmpty());
    EXPECT_EQ(0u, level->UseCount());
}

TEST_F(MeshBufferTest, FailedCreationLeavesTheLevelUnused)
{
    InitializeDevice();
    CResrcBaseMeshLOD* level = static_cast<CResrcMesh*>(Load("crate.3do", SamplePlainMesh()).MeshData())->LOD(0);
    // Round 0 refuses the index buffer and round 1 the vertex buffer. Whichever buffer is made
    // first, one round fails after the other buffer exists, and that one must be given up again. A
    // counter of 1 refuses a single creation, so the acquire after the loop succeeds.
    for (int which = 0; which < 2; ++which)
    {
        (which ? Device().failVertexBuffers : Device().failIndexBuffers) = 1;
        SResrcError error;
        // CatchResrcError keeps only the info text, and this check needs the caller stack, so the
        // exception is caught here. It arrives as a pointer and must be freed with Delete.
        try
        {
            level->AcquireBuffers();
        }
        catch (CBaseException* e)
        {
            error.thrown = dynamic_cast<CHRException*>(e) != nullptr;
            error.info = e->CallerStackText();
            e->Delete();
        }
        EXPECT_TRUE(error.thrown) << which;
        EXPECT_NE(std::string::npos, error.info.find("ResrcBaseMeshLOD")) << error.info;
        EXPECT_EQ(0u, level->UseCount());
        EXPECT_TRUE(level->IndexBuffer().IsEmpty());
        EXPECT_TRUE(level->VertexBuffer().IsEmpty());
    }
    level->AcquireBuffers();
    EXPECT_EQ(1u, level->UseCount());
    EXPECT_FALSE(level->IndexBuffer().IsEmpty());
    EXPECT_FALSE(level->VertexBuffer().IsEmpty());
    level->ReleaseBuffers();
}

TEST_F(MeshBufferTest, SkinnedLevelFollowsTheDevicesVertexProcessing)
{
    // With no refusal the device processes vertices in hardware and the level's buffers are
    // managed. With the first creation refused it comes up with software processing, and the
    // buffers go to system memory with the matching usage flag.
    struct SCase
    {
        int failCreations;
        bool hardware;
        DWORD usage;
        D3DPOOL pool;
    } cases[] = {{0, true, 0, D3DPOOL_MANAGED}, {1, false, D3DUSAGE_SOFTWAREPROCESSING, D3DPOOL_SYSTEMMEM}};
    for (const SCase& c : cases)
    {
        // Only the second round gets here. It needs a new graphics object, because the first
        // already has its device. The objects are released before the old graphics goes, and the
        // list is cleared so that TearDown does not release them twice.
        if (m_graphics->Initialized())
        {
            for (CBaseResrc* object : m_objects)
                m_files->Manager().Release(object);
            m_objects.clear();
            delete m_graphics;
            m_graphics = new CTestGraphics();
            EngineState().graphics = m_graphics;
            IDirect3D8* real = RenderDirect3D();
            // The extra reference keeps the real interface alive while the scripted wrapper takes
            // its place and passes calls on to it.
            real->AddRef();
            m_d3d = new CScriptedDirect3D(real);
            AdoptRenderDirect3D(m_d3d);
        }
        // Set before InitializeDevice, since the refusal has to be waiting when the device is
        // created.
        m_d3d->failCreations = c.failCreations;
        InitializeDevice();
        EXPECT_EQ(c.hardware, m_graphics->_HardwareVertexProcessing() != FALSE);
        auto* skinned = static_cast<CResrcSkinnedMesh*>(Load("sailor.3do", SampleSkinnedMesh()).MeshData());
        CResrcBaseMeshLOD* level = skinned->LOD(0);
        level->AcquireBuffers();
        EXPECT_EQ((std::vector<SCreation>{{6, c.usage, c.pool}}), Device().indexBufferCreations);
        EXPECT_EQ((std::vector<SCreation>{{36, c.usage, c.pool}}), Device().vertexBufferCreations);
        level->ReleaseBuffers();
    }
}

TEST_F(MeshBufferTest, BuffersSurviveAReset)
{
    InitializeDevice();
    CResrcBaseMeshLOD* level = static_cast<CResrcMesh*>(Load("crate.3do", SamplePlainMesh()).MeshData())->LOD(0);
    level->AcquireBuffers();
    // The level stays acquired across the reset. Direct3D keeps managed resources through a reset,
    // so the same buffer must still lock and hold the level's bytes.
    m_graphics->Reset(Windowed());
    EXPECT_EQ(1, Device().resets);
    BYTE* locked = nullptr;
    ASSERT_EQ(D3D_OK, level->VertexBuffer()->Lock(0, 0, &locked, D3DLOCK_READONLY));
    EXPECT_EQ(0, std::memcmp(locked, level->VertexData(), 120));
    level->VertexBuffer()->Unlock();
    level->ReleaseBuffers();
}

TEST_F(MeshBufferTest, BspLevelMakesOnlyAVertexBuffer)
{
    InitializeDevice();
    CResrcBspMeshLOD* level = static_cast<CResrcBspMesh*>(Load("mast.3do", SampleBspMesh()).MeshData())->LOD(0);
    // The BSP level counts its users as well: two calls make one buffer of 72 bytes, and only the
    // second release frees it.
    level->CreateVertexBuffer();
    level->CreateVertexBuffer();
    EXPECT_TRUE(Device().indexBufferCreations.empty());
    EXPECT_EQ((std::vector<SCreation>{{72, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED}}), Device().vertexBufferCreations);
    level->ReleaseVertexBuffer();
    EXPECT_FALSE(level->VertexBuffer().IsEmpty());
    level->ReleaseVertexBuffer();
    EXPECT_TRUE(level->VertexBuffer().IsEmpty());

    // A refused creation must not count as a use, or the single release at the end would leave the
    // buffer alive.
    Device().failVertexBuffers = 1;
    EXPECT_TRUE(CatchResrcError([&] { level->CreateVertexBuffer(); }).thrown);
    EXPECT_EQ(0u, level->UseCount());
    EXPECT_TRUE(level->VertexBuffer().IsEmpty());
    level->CreateVertexBuffer();
    EXPECT_FALSE(level->VertexBuffer().IsEmpty());
    level->ReleaseVertexBuffer();
}

TEST_F(MeshBufferTest, LevelDrawsItsRangesFromItsBuffers)
{
    InitializeDevice();
    CResrc3DObject& object = Load("crate.3do", SamplePlainMesh());
    auto* level = static_cast<CResrcMeshLOD*>(static_cast<CResrcMesh*>(object.MeshData())->LOD(0));
    level->AcquireBuffers();
    IDirect3DDevice8* device = RenderDevice();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(D3D_OK, device->BeginScene());
    // Lighting is on by default and would compute the colours from lights and material, while the
    // probes expect plain red and green. Without culling, the winding of the faces does not
    // matter.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetVertexShader(level->FVF());
    device->SetStreamSource(0, level->VertexBuffer(), level->VertexSize());
    device->SetIndices(level->IndexBuffer(), 0);
    // Drops earlier draws, so the count checked after the scene covers this loop alone.
    Device().draws.clear();
    for (unsigned i = 0; i < level->AttributeRangeNumber(); ++i)
    {
        const SAttributeRange* range = level->AttributeRange(i);
        EXPECT_EQ(i, object.EffectIndex(range->attributeId));
        // Ranges count in faces but the device wants a start index, hence the factor 3: a range
        // starting at face 1 begins at index 3.
        ASSERT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, range->vertexStart, range->vertexCount,
                                                       3 * range->faceStart, range->faceCount));
    }
    ASSERT_EQ(D3D_OK, device->EndScene());
    EXPECT_EQ(2u, Device().draws.size());
    // One point lies in each range's triangle, red on the left and green on the right. The other
    // two must still show the black of the clear, so a triangle that is too large or misplaced is
    // noticed.
    struct SProbe
    {
        int x, y;
        D3DCOLOR colour;
    } probes[] = {{40, 60, 0xFFFF0000}, {280, 60, 0xFF00FF00}, {160, 220, 0xFF000000}, {100, 180, 0xFF000000}};
    bool matched = true;
    for (const SProbe& p : probes)
    {
        // Alpha is forced to opaque, so only the colour channels are compared.
        const D3DCOLOR pixel = BackBufferPixel(p.x, p.y) | 0xFF000000;
        EXPECT_EQ(p.colour, pixel) << p.x << "," << p.y;
        matched = matched && pixel == p.colour;
    }
    if (!matched)
    {
        std::vector<std::uint8_t> frame;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
            {
                const D3DCOLOR c = BackBufferPixel(x, y);
                frame.insert(frame.end(), {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), 0xFF});
            }
        // On a mismatch the frame is kept as a picture beside the test's folder, not in it. Its
        // pixels are stored blue first: 0xFFFF0000 becomes 00 00 FF FF.
        NPngWriter::Write((m_files->Folder().parent_path() / "vendral-mesh-ranges.png").string(), 320, 240, frame);
    }
    // The device holds references to the bound buffers, so they are unbound before the level
    // releases its own.
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    level->ReleaseBuffers();
}

// A file of data type 3 loads on the device and holds its progressive mesh between the sample's two ends: its base
// mesh of 4 vertices and 2 faces, its finest level of 6 vertices and 4 faces (MeshSamples.h lists them).
TEST_F(MeshBufferTest, AProgressiveMeshLoadsAndHoldsItsMeshAtBothEndsOfItsRange)
{
    InitializeDevice();
    CResrc3DObject& object = Load("rock.3do", SampleProgressiveMesh());
    EXPECT_EQ(3u, object.MeshType());
    auto* data = dynamic_cast<CResrcPMesh*>(object.MeshData());
    ASSERT_NE(nullptr, data);
    ID3DXPMesh* mesh = data->PMesh().Get();
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(4u, mesh->GetMinVertices());
    EXPECT_EQ(6u, mesh->GetMaxVertices());
    EXPECT_EQ(2u, mesh->GetMinFaces());
    EXPECT_EQ(4u, mesh->GetMaxFaces());
    // Copies the indices of the current level only, three for each face it has now. EXPECT is used
    // because ASSERT cannot return from a lambda that yields a value.
    const auto indices = [&]
    {
        BYTE* bytes = nullptr;
        EXPECT_EQ(D3D_OK, mesh->LockIndexBuffer(D3DLOCK_READONLY, &bytes));
        std::vector<WORD> read(mesh->GetNumFaces() * 3);
        std::memcpy(read.data(), bytes, read.size() * 2);
        mesh->UnlockIndexBuffer();
        return read;
    };
    // The steps run in order on one mesh, down, up and down again. Going to three faces merges
    // vertex 5 into 0: face 5,1,2 becomes 0,1,2 and face 5,0,3 collapses. Going on to the base
    // merges 4 into 2: 0,4,3 becomes 0,2,3 and 0,2,4 collapses. Asking for one face succeeds but
    // stops at the base mesh's two.
    const struct
    {
        const char* what;
        bool byFaces;
        DWORD count;
        DWORD vertices;
        std::vector<WORD> indices;
    } levels[] = {
        {"as loaded, the finest", false, 6, 6, {5, 1, 2, 0, 4, 3, 0, 2, 4, 5, 0, 3}},
        {"the base mesh", false, 4, 4, {0, 1, 2, 0, 2, 3}},
        {"three faces", true, 3, 5, {0, 1, 2, 0, 4, 3, 0, 2, 4}},
        {"the finest again", true, 4, 6, {5, 1, 2, 0, 4, 3, 0, 2, 4, 5, 0, 3}},
        {"below the base mesh", true, 1, 4, {0, 1, 2, 0, 2, 3}},
    };
    for (const auto& l : levels)
    {
        ASSERT_EQ(D3D_OK, l.byFaces ? mesh->SetNumFaces(l.count) : mesh->SetNumVertices(l.count)) << l.what;
        EXPECT_EQ(l.vertices, mesh->GetNumVertices()) << l.what;
        EXPECT_EQ(l.indices.size() / 3, mesh->GetNumFaces()) << l.what;
        EXPECT_EQ(l.indices, indices()) << l.what;
    }
    // The vertices are the stream's, the finest level's six in order.
    BYTE* vertices = nullptr;
    ASSERT_EQ(D3D_OK, mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices));
    float last[3] = {};
    // The loop left the mesh at its 4-vertex base, yet the buffer still holds all six vertices.
    // The sixth starts at 5 * 12 = 60 bytes.
    std::memcpy(last, vertices + 5 * 12, 12);
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(-0.5f, last[0]);
    EXPECT_EQ(0.0f, last[1]);
}

TEST_F(MeshBufferTest, AProgressiveMeshTheLayerRefusesArrivesWithTheReadersPositionAndTheFile)
{
    InitializeDevice();
    SObject broken = SampleProgressiveMesh();
    // Only the first split's moves differ from the sample that loads in the test above, so the
    // refusal comes from them.
    broken.progressive->splits[0].moves = {{1, 0}};
    m_files->Add("broken.3do", WriteObject(broken));
    m_files->Mount();
    // Load is not used because the request throws, which leaves no object to keep for teardown.
    // The error must carry both the DirectX result and the file's name.
    const SResrcError error = CatchResrcError([&] { m_files->Manager().GetResource("broken.3do", 1, nullptr, false); });
    EXPECT_EQ(static_cast<long>(D3DXERR_INVALIDDATA), error.result);
    EXPECT_NE(std::string::npos, error.info.find("File: broken.3do\n")) << error.info;
    EXPECT_FALSE(m_files->Manager().IsLoaded("broken.3do"));
}
