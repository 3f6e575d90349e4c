// Lightmapped meshes: their coordinate streams through copies, saving and reading, the refusal of elements that
// lack coordinates, the two-stream draw with the chosen level's own stream, and a light map on the screen.
#include "RadMesh.h"
#include "CreationRecords.h"
#include "MeshFamilyFixture.h"
#include "MeshSamples.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace NMeshFamily;
using NObjectsFiles::Effect;
using NObjectsFiles::MeshObject;

// Every test here draws on the resources mounted in SetUp: one mesh with a single level, one whose
// two levels differ in vertex count, and one that a light-mapped mesh must refuse. Rad makes the
// object through its creator, Fill writes known values into each level's stream, and Coords reads
// a stream back as plain numbers, so the tests can compare objects without holding a lock. Each
// test deletes the objects it made.
class RadMeshTest : public MeshFamilyTest
{
protected:
    void SetUp() override
    {
        MeshFamilyTest::SetUp();
        // The quad has four vertices and two faces, the triangle three and one. The differing
        // counts let a test tell from a size or a face total which level was used.
        AddMesh("quad.3do", MeshObject("Quad", {QuadLevel()}));
        AddMesh("two.3do", MeshObject("Two", {QuadLevel(), TriangleLevel()}));
        AddMesh("skinned.3do", NMeshWriter::SampleSkinnedMesh());
        // The base picture on stage 0, the light map by the second coordinates on stage 1.
        AddEffect("rad.fx", Effect("SOL0", {"T0", "T1"},
                                   "pass P0\nrender LIGHTING 0\nrender CULLMODE 1\nrender ZENABLE 0\n"
                                   "texture 0 T0\ntexture 1 T1\n"
                                   "stage 0 COLOROP 2\nstage 0 COLORARG1 2\n"
                                   "stage 1 COLOROP 4\nstage 1 COLORARG1 2\nstage 1 COLORARG2 1\n"
                                   "stage 1 TEXCOORDINDEX 1\n"));
        // A white base picture leaves the product of the two stages equal to the light map, so the
        // colours on the screen come from the map alone.
        AddPicture("white.vyr", 2, 2, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF});
        AddPicture("map.vyr", 2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00});
        Mount();
    }

    // The result is null when the created object is not a CRadMesh, so callers assert on it before
    // use. A resource error leaves as an exception instead. The object hangs under the root.
    CRadMesh* Rad(const char* resource, const char* name = "Wall")
    {
        const NGantrova::SCreateRadMesh record{Root(), resource, name};
        return dynamic_cast<CRadMesh*>(World().CreateObject(name, NGantrova::RTTI_RADMESH, &record));
    }

    // Level l's vertex v gets (l + v / 8, 1 - v / 64): exact in the float text.
    static void Fill(CRadMesh& mesh, float offset = 0.0f)
    {
        for (unsigned level = 0; level < mesh.TextureCoordStreamNumber(); ++level)
        {
            // The pointer is used only between the lock and its unlock, and holds two floats for
            // each vertex of this level.
            float* coords = mesh.LockTextureCoordStream(level);
            for (unsigned v = 0; v < mesh.TextureCoordNumber(level); ++v)
            {
                // Level 1, vertex 2 gets (1.25, 0.96875); with an offset of 0.5 it gets (1.75,
                // 0.96875). The offset moves the first coordinate only.
                coords[2 * v] = float(level) + float(v) / 8 + offset;
                coords[2 * v + 1] = 1.0f - float(v) / 64;
            }
            mesh.UnlockTextureCoordStream(level);
        }
    }
    static std::vector<float> Coords(CRadMesh& mesh, unsigned level)
    {
        const float* coords = mesh.LockTextureCoordStream(level);
        // The numbers are copied out before the unlock, so the vector stays valid afterwards. For
        // two.3do level 0 gives 8 floats and level 1 gives 6.
        std::vector<float> out(coords, coords + 2 * mesh.TextureCoordNumber(level));
        mesh.UnlockTextureCoordStream(level);
        return out;
    }
};

TEST_F(RadMeshTest, StreamsFollowTheLevels)
{
    CRadMesh* mesh = Rad("two.3do");
    ASSERT_NE(nullptr, mesh);
    EXPECT_TRUE(mesh->WhoAreYou(NGantrova::RTTI_RADMESH));
    EXPECT_TRUE(mesh->WhoAreYou(NGantrova::RTTI_MESH));
    EXPECT_TRUE(mesh->WhoAreYou(NGantrova::RTTI_3DOBJECT));
    ASSERT_EQ(2u, mesh->TextureCoordStreamNumber());
    EXPECT_EQ(4u, mesh->TextureCoordNumber(0));
    EXPECT_EQ(3u, mesh->TextureCoordNumber(1));
    // Levels 0 and 1 exist, so 2 is the first index past the end; all three calls must reject it
    // by throwing.
    EXPECT_THROW(mesh->LockTextureCoordStream(2), std::out_of_range);
    EXPECT_THROW(mesh->UnlockTextureCoordStream(2), std::out_of_range);
    EXPECT_THROW(mesh->TextureCoordNumber(2), std::out_of_range);
    World().DeleteObject(mesh);
}

TEST_F(RadMeshTest, ACloneOwnsItsCoordinates)
{
    CRadMesh* mesh = Rad("two.3do");
    ASSERT_NE(nullptr, mesh);
    Fill(*mesh);
    auto* copy = dynamic_cast<CRadMesh*>(mesh->Clone(Root(), "Copy", 0));
    ASSERT_NE(nullptr, copy);
    for (unsigned level = 0; level < 2; ++level)
        EXPECT_EQ(Coords(*mesh, level), Coords(*copy, level)) << level;
    // The copy is rewritten only after the two were found equal. With a shared stream, level 1 of
    // the source would now start with 1.5 instead of 1.
    Fill(*copy, 0.5f);
    EXPECT_EQ(0.5f, Coords(*copy, 1)[0] - 1.0f);
    EXPECT_EQ(1.0f, Coords(*mesh, 1)[0]) << "the source keeps its coordinates";
    EXPECT_EQ(0.0f, Coords(*mesh, 0)[0]);
    World().DeleteObject(copy);
    World().DeleteObject(mesh);
}

TEST_F(RadMeshTest, ASavedObjectReadsBackWithEveryStream)
{
    for (const char* resource : {"quad.3do", "two.3do"})
    {
        CRadMesh* mesh = Rad(resource);
        ASSERT_NE(nullptr, mesh);
        Fill(*mesh);
        const std::string text = ObjectsSavedText(*mesh);
        // The streams come after the box and the containers.
        EXPECT_LT(text.find("<EffectContainer"), text.find("<TextureCoordStream")) << text;
        // The coordinates are taken now because the mesh is deleted before its saved text is read
        // back.
        std::vector<std::vector<float>> before;
        for (unsigned level = 0; level < mesh->TextureCoordStreamNumber(); ++level)
            before.push_back(Coords(*mesh, level));
        World().DeleteObject(mesh);

        SObjectsElement element(text);
        auto* read = new CRadMesh(*element.node, Root());
        ASSERT_EQ(before.size(), read->TextureCoordStreamNumber()) << resource;
        for (unsigned level = 0; level < before.size(); ++level)
        {
            const std::vector<float> after = Coords(*read, level);
            // An assertion rather than an expectation: the loop below indexes both vectors by the
            // size of the second.
            ASSERT_EQ(before[level].size(), after.size());
            for (std::size_t i = 0; i < after.size(); ++i)
                EXPECT_NEAR(before[level][i], after[i], 1e-6) << resource << " level " << level << " " << i;
        }
        World().DeleteObject(read);
    }
}

TEST_F(RadMeshTest, AnElementWithoutEnoughCoordinatesIsRefused)
{
    // The element names a two-level mesh, so it needs a stream of 4 pairs followed by one of 3
    // pairs.
    const std::string head = "<Object Type=\".?AVCRadMesh@@\" Name=\"Wall\" Resrc3DO=\"two.3do\">\r\n"
                             "<EffectContainer/>\r\n";
    // Four pairs, just what level 0 needs. Cases that start with it get past the first stream and
    // fail on the second.
    const std::string quad = "<TextureCoordStream>0 0\r\n1 0\r\n0 1\r\n1 1\r\n</TextureCoordStream>\r\n";
    const struct
    {
        const char* what;
        std::string body;
    } cases[] = {
        {"one stream for two levels", quad},
        {"no streams", ""},
        {"a stream short of a number", quad + "<TextureCoordStream>0 0\r\n1 0\r\n0\r\n</TextureCoordStream>\r\n"},
        {"a stream with a word", quad + "<TextureCoordStream>0 0\r\n1 x\r\n0 1\r\n</TextureCoordStream>\r\n"},
        {"an empty stream", quad + "<TextureCoordStream/>\r\n"},
    };
    // Counted before any attempt: each refused element must leave the world's object total, the
    // root's children and the loaded resources as they were.
    const unsigned objects = World()._ObjectCount();
    for (const auto& c : cases)
    {
        SObjectsElement element(head + c.body + "</Object>\r\n");
        CRadMesh* made = nullptr;
        // When the constructor throws, the assignment never happens and the pointer keeps its
        // null.
        const SResrcError error = CatchResrcError([&] { made = new CRadMesh(*element.node, Root()); });
        EXPECT_TRUE(error.thrown) << c.what;
        EXPECT_EQ(NGantrova::INVALID_FILE, error.id) << c.what;
        EXPECT_NE(std::string::npos, error.info.find("Object: Wall\n")) << c.what << ": " << error.info;
        EXPECT_EQ(nullptr, made);
        EXPECT_EQ(objects, World()._ObjectCount()) << c.what;
        EXPECT_EQ(nullptr, Root()->FirstObj()) << c.what;
        EXPECT_FALSE(Manager().IsLoaded("two.3do")) << c.what;
    }
    // An element of a resource that holds no plain mesh is refused too.
    SObjectsElement skinned("<Object Type=\".?AVCRadMesh@@\" Name=\"Wall\" Resrc3DO=\"skinned.3do\">\r\n"
                            "<EffectContainer/>\r\n</Object>\r\n");
    const SResrcError other = CatchResrcError([&] { new CRadMesh(*skinned.node, Root()); });
    EXPECT_EQ(NGantrova::INVALID_FILE, other.id);
    // The constructor names the object on a line of its own, while the creator's message for the
    // same refusal ends with the world name.
    EXPECT_EQ("CRadMesh can only be used with meshes !\nObject: Wall\n", other.info);
    EXPECT_EQ(nullptr, Root()->FirstObj());
    EXPECT_FALSE(Manager().IsLoaded("skinned.3do"));
    // Other children before the streams do not count as streams.
    SObjectsElement whole(head + "<AABB/>\r\n" + quad +
                          "<TextureCoordStream>0.5 0.25\r\n1 0\r\n0 1\r\n</TextureCoordStream>\r\n</Object>\r\n");
    // With the box element skipped, the quad's stream goes to level 0 and the second one to level
    // 1, whose first vertex must then be (0.5, 0.25).
    auto* read = new CRadMesh(*whole.node, Root());
    EXPECT_EQ(0.5f, Coords(*read, 1)[0]);
    EXPECT_EQ(0.25f, Coords(*read, 1)[1]);
    World().DeleteObject(read);
}

TEST_F(RadMeshTest, TheCreatorMakesOneOnlyOfAPlainMesh)
{
    CRadMesh* mesh = Rad("quad.3do");
    ASSERT_NE(nullptr, mesh);
    World().DeleteObject(mesh);
    const NGantrova::SCreateRadMesh record{Root(), "skinned.3do", "Wall"};
    const SResrcError error = CatchResrcError([&] { World().CreateObject("Wall", NGantrova::RTTI_RADMESH, &record); });
    EXPECT_EQ(NGantrova::INVALID_FILE, error.id);
    EXPECT_EQ("CRadMesh can only be used with meshes !WorldName: Wall\n", error.info);
    // The loader reads the class's element.
    EXPECT_NE(nullptr, World()._FindLoader(CRadMesh::kTypeText));
}

TEST_F(RadMeshTest, TheLitDrawBindsTheChosenLevelsStream)
{
    CRadMesh* mesh = Rad("two.3do");
    ASSERT_NE(nullptr, mesh);
    mesh->EffectContainer(0)->Effect("rad.fx");
    ASSERT_NE(0u, CRadMesh::_VertexShader());
    const struct
    {
        float detail;
        UINT bytes;
        // A detail of 0 or 0.25 draws level 0: 4 vertices of 8 bytes and 2 faces. A detail of 1
        // draws level 1: 3 vertices, 24 bytes and 1 face.
        unsigned faces;
    } cases[] = {{0.0f, 4 * 8, 2}, {1.0f, 3 * 8, 1}, {0.25f, 4 * 8, 2}};
    for (const auto& c : cases)
    {
        // The device's records are emptied so that what is examined below comes from this draw
        // alone.
        Device().streamBindings.clear();
        Device().vertexShaders.clear();
        EXPECT_EQ(c.faces, mesh->_Render(NoLights(), c.detail)) << c.detail;
        const CCountingDevice::SStreamBinding* second = nullptr;
        for (const auto& binding : Device().streamBindings)
            if (binding.stream == 1 && binding.buffer)
                second = &binding;
        ASSERT_NE(nullptr, second) << c.detail;
        EXPECT_EQ(8u, second->stride);
        D3DVERTEXBUFFER_DESC desc{};
        ASSERT_EQ(D3D_OK, second->buffer->GetDesc(&desc));
        EXPECT_EQ(c.bytes, desc.Size) << c.detail;
        ASSERT_FALSE(Device().vertexShaders.empty());
        EXPECT_EQ(CRadMesh::_VertexShader(), Device().vertexShaders.front());
    }
    // The object's own detail factor does not choose the level.
    mesh->_DetailFactor(1.0f);
    // Two faces mean level 0, chosen by the argument of 0; had the factor of 1 set above decided,
    // the triangle's single face would be counted.
    EXPECT_EQ(2u, mesh->_Render(NoLights(), 0.0f));
    World().DeleteObject(mesh);
}

TEST_F(RadMeshTest, TheLightMapColoursTheQuadQuarterByQuarter)
{
    CRadMesh* mesh = Rad("quad.3do");
    ASSERT_NE(nullptr, mesh);
    mesh->EffectContainer(0)->Effect("rad.fx");
    mesh->EffectContainer(0)->Texture("white.vyr", 0);
    mesh->EffectContainer(0)->Texture("map.vyr", 1);
    // The light map's coordinates run as the base picture's: (0, 0) at the top left.
    float* coords = mesh->LockTextureCoordStream(0);
    // One pair for each vertex of the quad, in vertex order, so the whole map spans it once.
    const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    std::memcpy(coords, uv, sizeof uv);
    mesh->UnlockTextureCoordStream(0);
    Clear();
    EXPECT_EQ(2u, mesh->_Render(NoLights(), 0.0f));
    const struct
    {
        int x, y;
        D3DCOLOR colour;
    } quarters[] = {{80, 60, 0xFF0000}, {240, 60, 0x00FF00}, {80, 180, 0x0000FF}, {240, 180, 0xFFFF00}};
    bool failed = false;
    for (const auto& q : quarters)
    {
        // The mask drops the top byte, which the expected colours leave at zero.
        const D3DCOLOR drawn = BackBufferPixel(q.x, q.y) & 0xFFFFFF;
        EXPECT_TRUE(Near(drawn, q.colour, 2)) << q.x << "," << q.y << ": " << std::hex << drawn;
        // Gathered over all four points, so a single wrong quarter marks the kept frame as failed.
        failed |= !Near(drawn, q.colour, 2);
    }
    KeepFrame("rad-mesh-light-map.png", failed);
    World().DeleteObject(mesh);
}
} // namespace
