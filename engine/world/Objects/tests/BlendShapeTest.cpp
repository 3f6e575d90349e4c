// Blend shapes: the weights and their checks, the blending of positions, normals, colours and texture
// coordinates block by block, the draws, the snapshot file and what the blend-shape compiler writes.
#include "BlendShape.h"
#include "CreationRecords.h"
#include "RenderModifier.h"
#include "Resrc3DObject.h"
#include "ResrcBlendShape.h"
#include "ResrcBlendShapeCompiler.h"
#include "ResrcBlendShapeLOD.h"
#include "ResrcMesh.h"
#include "ResrcMeshLOD.h"
#include "ResrcObjectFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using NObjectsFiles::Effect;
using NObjectsFiles::kLitPass;
using NObjectsFiles::PutFloat;

// Position, normal, diffuse colour and one pair of texture coordinates: 36 bytes.
constexpr std::uint32_t kBlendFvf = 0x002 | 0x010 | 0x040 | 0x100;
// Position 12 + normal 12 + colour 4 + texture pair 8. The byte writer and ReadVertex both rely on
// these sizes, so a change to the vertex format has to reach all three.
constexpr std::uint32_t kBlendStride = 36;
// Gives two full blocks of 128 and a last one of 44, so a partial block is tested too. It is also
// divisible by 3, which makes 100 triangles that share no vertex.
constexpr unsigned kBlendVertices = 300;

struct SBlendVertex
{
    std::array<float, 3> position;
    std::array<float, 3> normal;
    std::uint32_t diffuse;
    std::array<float, 2> texture;
};

SBlendVertex BaseVertex(unsigned v)
{
    // The position's x is the vertex number, so a vertex blended from the wrong place shows up.
    // The colour's low byte runs from 0 to 15 and its third byte is 0xF0, so adding kDiffuseOffset
    // wraps below zero for every sixteenth vertex and past 0xFF for all of them.
    return {{float(v), float(v % 7), 0.5f}, {0, 0, 1}, 0x80F01000u + v % 16, {0.25f, 0.75f}};
}

// Target 0 moves every vertex by offsets of its own in all four elements; target 1 moves the texture
// coordinates of the first vertex of each block only.
std::array<float, 3> PositionOffset(unsigned v)
{
    // Every component is a multiple of 1/8, so weights of 1 and 0.5 give exact floats and the
    // tests can compare with ==.
    return {0.5f + v, -2.0f, 0.125f * float(v % 8)};
}
constexpr std::uint32_t kDiffuseOffset = 0x012020FF; // bytes −1, +0x20, +0x20, +1

NMeshWriter::Bytes BlendVertexBytes(const std::vector<SBlendVertex>& vertices)
{
    // Fields are written one by one and the colour low byte first, so the bytes follow the file
    // layout and not the compiler's layout of the struct.
    NMeshWriter::Bytes out;
    for (const SBlendVertex& v : vertices)
    {
        for (float f : v.position)
            PutFloat(out, f);
        for (float f : v.normal)
            PutFloat(out, f);
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(v.diffuse >> shift));
        for (float f : v.texture)
            PutFloat(out, f);
    }
    return out;
}

NMeshWriter::SObject BlendObject()
{
    NMeshWriter::SObject object;
    object.dataType = 6;
    object.name = "Sail";
    object.center = {0, 0, 0, 1};
    object.extent = {300, 10, 10, 0};
    object.effects = {21};
    // Has to match the number of sections put in each batch below.
    object.targetCount = 2;
    NMeshWriter::SLevel level;
    level.fvf = kBlendFvf;
    level.vertexSize = kBlendStride;
    level.vertexCount = kBlendVertices;
    std::vector<SBlendVertex> vertices;
    for (unsigned v = 0; v < kBlendVertices; ++v)
        vertices.push_back(BaseVertex(v));
    level.vertices = BlendVertexBytes(vertices);
    // f runs from 0 to 297 in steps of 3; the f + 2 bound keeps the last triangle inside the
    // vertices.
    for (unsigned f = 0; f + 2 < kBlendVertices; f += 3)
        level.indices.insert(level.indices.end(),
                             {std::uint16_t(f), std::uint16_t(f + 1), std::uint16_t(f + 2)});
    // Effect 21, as in object.effects, then first face 0, 100 faces, first vertex 0 and 300
    // vertices: one range over the whole level, which is why the draw test expects a single draw.
    level.attributes = {{NMeshWriter::Tag("ATTR"), {21, 0, kBlendVertices / 3, 0, kBlendVertices}}};
    // Blocks start at 0, 128 and 256 and hold 128, 128 and 44 vertices.
    for (unsigned first = 0; first < kBlendVertices; first += 128)
    {
        const unsigned m = std::min(128u, kBlendVertices - first);
        NMeshWriter::SBlendSection all;
        all.flags = 0x1F;
        NMeshWriter::SBlendSection one;
        one.flags = 0x10;
        // Vertex numbers count from the start of the block, so this 0 means vertex 0, 128 or 256
        // of the level, depending on the batch.
        one.vertices = {0};
        one.texture = {{1.0f, -1.0f}};
        for (unsigned i = 0; i < m; ++i)
        {
            // The block-relative number is at most 127 and fits a byte; first + i would not.
            all.vertices.push_back(static_cast<std::uint8_t>(i));
            all.positions.push_back(PositionOffset(first + i));
            all.normals.push_back({1, 1, 1});
            all.diffuse.push_back(kDiffuseOffset);
            // The flags name all five elements, so the section carries a specular entry for each
            // vertex, although the vertex format has no specular colour.
            all.specular.push_back(0);
            all.texture.push_back({0.5f, 0.5f});
        }
        // The place in the list is the target number: all becomes target 0 and one becomes target
        // 1.
        level.blend.batches.push_back({{all, one}, {}});
    }
    object.levels = {level};
    return object;
}

// A plain mesh of four vertices of positions only, one triangle.
NMeshWriter::SObject PlainQuad(const char* name, float lift)
{
    NMeshWriter::SObject object;
    object.dataType = 1;
    object.name = name;
    object.center = {0, 0, 0, 1};
    object.extent = {1, 1, 1, 0};
    object.effects = {21};
    NMeshWriter::SLevel level;
    level.fvf = 0x002;
    level.vertexSize = 12;
    level.vertexCount = 4;
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (unsigned v = 0; v < 4; ++v)
    {
        PutFloat(level.vertices, corners[v][0]);
        // Only vertex 3's y and vertex 1's z depend on lift. With lift 1 they are 2 and 2, with −3
        // they are −2 and −6; vertices 0 and 2 are the same in all three quads.
        PutFloat(level.vertices, corners[v][1] + (v == 3 ? lift : 0.0f));
        PutFloat(level.vertices, v == 1 ? 2 * lift : 0.0f);
    }
    // Two triangles that share the edge between vertices 1 and 2, matching the face count of 2 in
    // the attribute range.
    level.indices = {0, 1, 2, 2, 1, 3};
    level.attributes = {{NMeshWriter::Tag("ATTR"), {21, 0, 2, 0, 4}}};
    object.levels = {level};
    return object;
}

SBlendVertex ReadVertex(const std::uint8_t* at)
{
    // Copied with memcpy because the pointer goes into a plain byte buffer; the offsets 0, 12, 24
    // and 28 are those BlendVertexBytes writes.
    SBlendVertex v;
    std::memcpy(v.position.data(), at, 12);
    std::memcpy(v.normal.data(), at + 12, 12);
    std::memcpy(&v.diffuse, at + 24, 4);
    std::memcpy(v.texture.data(), at + 28, 8);
    return v;
}

class BlendShapeTest : public ResrcObjectTest
{
protected:
    void SetUp() override
    {
        ResrcObjectTest::SetUp();
        // All files are added before Mount; a test that adds another one later mounts again before
        // opening it.
        AddMesh("sail.3do", BlendObject());
        AddMesh("flat.3do", PlainQuad("Flat", 0));
        AddMesh("up.3do", PlainQuad("Up", 1));
        AddMesh("down.3do", PlainQuad("Down", -3));
        AddEffect("lit.fx", Effect("SOL0", {}, kLitPass));
        Mount();
    }

    CBlendShape* Shape(const char* resource = "sail.3do", const char* name = "Sail")
    {
        const NGantrova::SCreateBlendShape record{Root(), resource};
        // The cast gives null when no blend shape was made, so callers can assert on the result.
        // On success every effect container gets the lit effect, which the drawing test needs.
        auto* shape = dynamic_cast<CBlendShape*>(World().CreateObject(name, NGantrova::RTTI_BLENDSHAPE, &record));
        if (shape)
            for (unsigned i = 0; i < shape->EffectContainerNumber(); ++i)
                shape->EffectContainer(i)->Effect("lit.fx");
        return shape;
    }
    // The blended vertices of the first level.
    static std::vector<std::uint8_t> Blended(const CBlendShape& shape)
    {
        const auto* level = static_cast<const CResrcBlendShapeLOD*>(shape.BlendData()->LOD(0));
        std::vector<std::uint8_t> out(std::size_t(level->VertexNumber()) * level->VertexSize());
        // The buffer starts as a copy of the unblended vertices, so whatever _Blend leaves alone
        // reads as its base value and the level's own data is not written.
        std::memcpy(out.data(), level->VertexData(), out.size());
        shape._Blend(*level, out.data());
        return out;
    }
};

TEST_F(BlendShapeTest, WeightsAreSetBySelectorAndTargetsAreChecked)
{
    CBlendShape* shape = Shape();
    ASSERT_NE(nullptr, shape);
    EXPECT_TRUE(shape->WhoAreYou(NGantrova::RTTI_BLENDSHAPE));
    EXPECT_TRUE(shape->WhoAreYou(NGantrova::RTTI_3DOBJECT));
    ASSERT_EQ(2u, shape->TargetNumber());
    // 0x5 is 1 | 4, so only the position and diffuse weights of target 1 change.
    EXPECT_EQ(1u, shape->SetWeights(1, 0x5, 0.5f));
    struct SCase
    {
        unsigned element;
        float weight;
    } cases[] = {{1, 0.5f}, {2, 0}, {4, 0.5f}, {8, 0}, {16, 0}, {3, 0}, {0, 0}, {32, 0}};
    // A selector must name exactly one element to read a weight. 3 gives 0 although element 1
    // holds 0.5, and 0 and 32, which name no element, give 0 as well.
    for (const SCase& c : cases)
        EXPECT_EQ(c.weight, shape->Weight(1, c.element)) << c.element;
    EXPECT_EQ(0.5f, shape->Weight(1));
    shape->SetWeight(0, 0.25f);
    // SetWeight takes no selector and sets all five elements of the target.
    for (unsigned element : {1u, 2u, 4u, 8u, 16u})
        EXPECT_EQ(0.25f, shape->Weight(0, element)) << element;

    // A target past the last is refused and changes nothing.
    const std::vector<std::function<void()>> refused = {
        [&] { shape->SetWeights(2, 0x1F, 1.0f); }, [&] { shape->SetWeight(7, 1.0f); },
        [&] { shape->Weight(2, 1); },              [&] { shape->Weight(0xFFFFFFFFu); }};
    // With two targets, 2 is the first bad number. 0xFFFFFFFF would slip through a check that adds
    // 1 before comparing.
    for (const auto& action : refused)
    {
        const SResrcError error = CatchResrcError(action);
        EXPECT_TRUE(error.thrown);
        EXPECT_EQ(NGantrova::INDEX_OUT_OF_RANGE, error.id);
    }
    EXPECT_EQ(0.25f, shape->Weight(0));
    EXPECT_EQ(0.5f, shape->Weight(1, 4));
}

TEST_F(BlendShapeTest, EachWeightMovesItsElementByItsShareOfTheOffsets)
{
    CBlendShape* shape = Shape();
    struct SCase
    {
        const char* what;
        std::array<float, 5> weights;
    } cases[] = {
        {"none", {0, 0, 0, 0, 0}},
        {"negligible", {0.001f, -0.001f, 0.001f, 0.001f, 0.001f}},
        {"just enough", {0.0011f, 0, 0, 0, 0}},
        {"positions", {1, 0, 0, 0, 0}},
        {"half positions", {0.5f, 0, 0, 0, 0}},
        {"diffuse", {0, 0, 1, 0, 0}},
        {"normals and texture", {0, 0.5f, 0, 0, 2}},
    };
    for (const SCase& c : cases)
    {
        // All five weights are set for each case, so nothing carries over from the case before.
        // Target 1 keeps its initial weights of 0 and adds nothing.
        for (unsigned e = 0; e < 5; ++e)
            shape->SetWeights(0, 1u << e, c.weights[e]);
        // The comparison is strict: 0.001f on every element still leaves the vertices untouched,
        // while a single 0.0011f is enough to blend. fabs makes −0.001f negligible too.
        const bool active = std::any_of(c.weights.begin(), c.weights.end(), [](float w) { return std::fabs(w) > 0.001f; });
        const std::vector<std::uint8_t> blended = Blended(*shape);
        for (unsigned v = 0; v < kBlendVertices; ++v)
        {
            const SBlendVertex base = BaseVertex(v);
            const SBlendVertex got = ReadVertex(&blended[std::size_t(v) * kBlendStride]);
            const std::array<float, 3> offset = PositionOffset(v);
            for (unsigned i = 0; i < 3; ++i)
            {
                // Compared exactly, so the expected value is computed as base plus weight times
                // offset. For half positions, vertex 10 has x = 10 + 0.5 × 10.5 = 15.25 and y = 3
                // − 1 = 2.
                const float position = active ? base.position[i] + c.weights[0] * offset[i] : base.position[i];
                // Blended normals are not brought back to unit length: (0, 0, 1) at weight 0.5
                // becomes (0.5, 0.5, 1.5).
                const float normal = active ? base.normal[i] + c.weights[1] * 1.0f : base.normal[i];
                ASSERT_EQ(position, got.position[i]) << c.what << " vertex " << v << " axis " << i;
                ASSERT_EQ(normal, got.normal[i]) << c.what << " vertex " << v;
            }
            std::uint32_t diffuse = base.diffuse;
            if (active && c.weights[2] == 1)
            {
                diffuse = 0;
                for (int shift = 0; shift < 32; shift += 8)
                {
                    // The cast to int8_t makes the offset byte signed, so 0xFF subtracts 1. Each
                    // byte then wraps by itself without carrying into the next: 0x80F01001 becomes
                    // 0x81103000.
                    const int b = int((base.diffuse >> shift) & 0xFF) + std::int8_t(kDiffuseOffset >> shift);
                    diffuse |= std::uint32_t(b & 0xFF) << shift;
                }
            }
            ASSERT_EQ(diffuse, got.diffuse) << c.what << " vertex " << v;
            ASSERT_EQ(active ? 0.25f + c.weights[4] * 0.5f : 0.25f, got.texture[0]) << c.what << " vertex " << v;
        }
    }
    // Both wraps in vertex 0's colour 0x80F01000: 0x00 − 1 gives 0xFF, 0xF0 + 0x20 gives 0x10.
    shape->SetWeights(0, 0x1F, 0);
    shape->SetWeights(0, 4, 1);
    EXPECT_EQ(0x811030FFu, ReadVertex(Blended(*shape).data()).diffuse);
}

TEST_F(BlendShapeTest, EveryBlockMovesItsOwnVerticesAndTargetsAdd)
{
    CBlendShape* shape = Shape();
    shape->SetWeights(1, CBlendShape::ELEMENT_TEXTURE, 1.0f);
    const std::vector<std::uint8_t> blended = Blended(*shape);
    // Target 1 moves the first vertex of each block of 128: 0, 128 and 256.
    for (unsigned v = 0; v < kBlendVertices; ++v)
    {
        const SBlendVertex got = ReadVertex(&blended[std::size_t(v) * kBlendStride]);
        // Texture coordinates here start at (0.25, 0.75) and target 1 adds (1, −1), giving (1.25,
        // −0.25) for these three vertices and no change for the rest.
        const bool first = v % 128 == 0;
        EXPECT_EQ(first ? 1.25f : 0.25f, got.texture[0]) << v;
        EXPECT_EQ(first ? -0.25f : 0.75f, got.texture[1]) << v;
    }
    shape->SetWeights(0, CBlendShape::ELEMENT_TEXTURE, 1.0f);
    // Vertex 256 is moved by both targets: 0.25 + 1 + 0.5 = 1.75. Vertex 299 below is moved by
    // target 0 alone, to 0.75.
    const SBlendVertex both = ReadVertex(&Blended(*shape)[256 * kBlendStride]);
    EXPECT_EQ(1.75f, both.texture[0]);
    const SBlendVertex last = ReadVertex(&Blended(*shape)[299 * kBlendStride]);
    EXPECT_EQ(0.75f, last.texture[0]) << "the last block's 44 vertices are blended too";
}

TEST_F(BlendShapeTest, TheLitDrawBlendsIntoTheLevelAndDrawsRangeByContainer)
{
    CBlendShape* shape = Shape();
    // A shape has no current level until its first draw picks one.
    EXPECT_EQ(nullptr, shape->CurrentLOD());
    shape->SetWeight(0, 1.0f);
    scratchvector<CBaseLight*> none;
    Device().indexedDraws.clear();
    EXPECT_EQ(100u, shape->_Render(none, CFloat(0.7f)));
    const std::vector<CCountingDevice::SIndexedDraw> one{{0, 300, 0, 100}};
    EXPECT_EQ(one, Device().indexedDraws);
    ASSERT_NE(nullptr, shape->CurrentLOD());
    EXPECT_EQ(1u, shape->CurrentLOD()->UseCount());
    // The device buffer holds the blended vertices.
    BYTE* data = nullptr;
    ASSERT_EQ(D3D_OK, shape->CurrentLOD()->VertexBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY));
    // Copied before Unlock, since the locked pointer is not valid afterwards.
    const std::vector<std::uint8_t> device(data, data + kBlendVertices * kBlendStride);
    shape->CurrentLOD()->VertexBuffer()->Unlock();
    EXPECT_EQ(Blended(*shape), device);
    EXPECT_EQ(100u, shape->_Render(none, CFloat(0)));
    // Drawing again with the same level does not count a second use; the shape holds it once.
    EXPECT_EQ(1u, shape->CurrentLOD()->UseCount());

    SRenderModifier modifier{};
    Device().indexedDraws.clear();
    // The overload that takes a render modifier submits no faces for a blend shape.
    EXPECT_EQ(0u, shape->_Render(modifier));
    EXPECT_TRUE(Device().indexedDraws.empty());

    auto* clone = dynamic_cast<CBlendShape*>(shape->Clone(Root(), "Copy", 0));
    ASSERT_NE(nullptr, clone);
    // The clone takes over the weights but not the current level, as it has not been drawn.
    EXPECT_EQ(1.0f, clone->Weight(0, CBlendShape::ELEMENT_NORMAL));
    EXPECT_EQ(nullptr, clone->CurrentLOD());
    // Fetched before the shape is deleted. The count then falls to 0 because the shape gives up
    // its one use and the undrawn clone holds none.
    CResrcBlendShapeLOD* level = shape->CurrentLOD();
    World().DeleteObject(shape);
    EXPECT_EQ(0u, level->UseCount());
}

TEST_F(BlendShapeTest, ASnapshotLoadsAsAPlainMeshOfTheBlendedVertices)
{
    CBlendShape* shape = Shape();
    shape->SetWeights(0, CBlendShape::ELEMENT_POSITION | CBlendShape::ELEMENT_DIFFUSE, 0.5f);
    const std::string path = (Files().Folder() / "snapshot.3do").string();
    shape->Snapshot(path.c_str());
    std::ifstream in(path, std::ios::binary);
    const NMeshWriter::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The written file goes back in under another name, and the second Mount makes it loadable
    // like any other resource.
    Files().Add("snap.3do", bytes);
    Mount();
    C3DObject::CResrcHandle loaded("snap.3do");
    ASSERT_TRUE(loaded);
    // Type 1 is the plain mesh type PlainQuad uses, not the 6 of the blend object the snapshot was
    // taken from.
    EXPECT_EQ(1u, loaded->MeshType());
    EXPECT_EQ(std::string("Sail"), loaded->ObjectName());
    EXPECT_EQ(1u, loaded->EffectNumber());
    auto* mesh = dynamic_cast<CResrcMesh*>(loaded->MeshData());
    ASSERT_NE(nullptr, mesh);
    ASSERT_EQ(1u, mesh->LODNumber());
    const auto* level = static_cast<const CResrcMeshLOD*>(mesh->LOD(0));
    EXPECT_EQ(kBlendVertices, level->VertexNumber());
    EXPECT_EQ(kBlendFvf, level->FVF());
    ASSERT_EQ(1u, level->AttributeRangeNumber());
    EXPECT_EQ(100u, level->AttributeRange(0)->faceCount);
    const std::vector<std::uint8_t> blended = Blended(*shape);
    const auto* vertices = static_cast<const std::uint8_t*>(level->VertexData());
    EXPECT_TRUE(std::equal(blended.begin(), blended.end(), vertices));
    // Shows that the weights really moved something; otherwise the comparison above would also
    // pass for a snapshot of the unblended vertices.
    EXPECT_NE(0, std::memcmp(vertices, BlendObject().levels[0].vertices.data(), blended.size()));
}

TEST_F(BlendShapeTest, TheCompilersFileBlendsToEachTargetAtWeightOne)
{
    CResrcBlendShapeCompiler compiler("compiler");
    compiler.SetName("Morph");
    compiler.SetBaseMesh("flat.3do");
    // The order of the AddBlendShape calls gives the target numbers: up is target 0 and down is
    // target 1.
    compiler.AddBlendShape("up.3do");
    compiler.AddBlendShape("down.3do");
    compiler.Compile(CResrcBlendShapeCompiler::BLEND_POSITIONS);
    const std::string path = (Files().Folder() / "morph-compiled.3do").string();
    compiler.Save(path.c_str());
    std::ifstream in(path, std::ios::binary);
    Files().Add("morph.3do", NMeshWriter::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    Mount();
    CBlendShape* shape = Shape("morph.3do", "Morph");
    ASSERT_NE(nullptr, shape);
    ASSERT_EQ(2u, shape->TargetNumber());
    struct SCase
    {
        float up, down;
        const char* target;
    } cases[] = {{0, 0, "flat.3do"}, {1, 0, "up.3do"}, {0, 1, "down.3do"}};
    // At zero weights the result must be the base mesh, and with one target at 1 it must be that
    // target's mesh. Both weights are set each time so the previous case does not linger.
    for (const SCase& c : cases)
    {
        shape->SetWeight(0, c.up);
        shape->SetWeight(1, c.down);
        const std::vector<std::uint8_t> blended = Blended(*shape);
        C3DObject::CResrcHandle target(c.target);
        const auto* level = static_cast<CResrcMesh*>(target->MeshData())->LOD(0);
        // Must hold before the loop, which reads both buffers over the same length: 4 vertices of
        // 12 bytes, or 12 floats.
        ASSERT_EQ(blended.size(), std::size_t(level->VertexNumber()) * level->VertexSize()) << c.target;
        for (std::size_t i = 0; i < blended.size(); i += 4)
        {
            float a, b;
            std::memcpy(&a, &blended[i], 4);
            std::memcpy(&b, static_cast<const std::uint8_t*>(level->VertexData()) + i, 4);
            // A small tolerance, because adding a stored difference back to the base can round.
            EXPECT_NEAR(b, a, 1e-6f) << c.target << " float " << i / 4;
        }
    }
}

TEST_F(BlendShapeTest, TheCreatorsMakeBlendShapesOfBlendFilesOnly)
{
    // Counted before the refused creation, so the later comparison shows that no half-made object
    // stays in the world.
    const unsigned objects = World()._ObjectCount();
    const NGantrova::SCreateBlendShape plain{Root(), "flat.3do"};
    const SResrcError refused =
        CatchResrcError([&] { World().CreateObject("Plain", NGantrova::RTTI_BLENDSHAPE, &plain); });
    EXPECT_TRUE(refused.thrown);
    EXPECT_EQ(NGantrova::INVALID_FILE, refused.id);
    EXPECT_EQ(std::string::npos, refused.info.find("data type")) << refused.info;
    EXPECT_EQ(objects, World()._ObjectCount());
    CBlendShape* byResource = Shape();
    char name[32] = {};
    byResource->DumpName(name);
    EXPECT_STREQ("Sail", name) << "creator 35 names the object after its resource";
    // The general 3D object creator is given the blend file here and must still make a
    // CBlendShape, so the file's content decides the class.
    const NGantrova::SCreate3DObject record{Root(), "sail.3do", "Named"};
    EXPECT_NE(nullptr, dynamic_cast<CBlendShape*>(World().CreateObject("Named", NGantrova::RTTI_3DOBJECT, &record)));
}
} // namespace
