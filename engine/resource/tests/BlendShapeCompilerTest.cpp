// The blend-shape compiler: a base and targets of plain meshes compiled into a blend-shape 3D object file that
// loads back with the reader's checks, with differences stored sparsely by the threshold rule.
#include "D3D8Types.h"
#include "EngineState.h"
#include "MeshFixture.h"
#include "MeshSamples.h"
#include "Resrc3DObject.h"
#include "ResrcBlendShape.h"
#include "ResrcBlendShapeCompiler.h"
#include "ScratchPad.h"

#include <array>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace NMeshWriter;

namespace
{
// Position, normal, diffuse colour and one two-float texture set: 36 bytes.
constexpr std::uint32_t kBlendFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// Compared with a squared difference; about 1e-10, so a length of about 1e-5. It is given as bits
// because the threshold test needs the exact value, not a rounded decimal.
const float kThreshold = std::bit_cast<float>(0x2EDBE6FEu);

// Laid out in the component order of kBlendFvf, since BlendMesh copies its bytes straight into the
// level.
struct SBlendVertex
{
    float position[3];
    float normal[3];
    std::uint32_t diffuse;
    float uv[2];
};
static_assert(sizeof(SBlendVertex) == 36);

using VertexEdit = std::function<void(unsigned, SBlendVertex&)>;

// A plain mesh of `count` vertices in triangles of three, one attribute record; `edit` moves vertices of a
// target away from the base.
SObject BlendMesh(unsigned count, const VertexEdit& edit = {}, std::vector<std::uint32_t> effects = {0},
                  unsigned levels = 1)
{
    SObject object;
    object.dataType = 1;
    object.name = "Sail";
    object.center = {1, 2, 3, 1};
    object.extent = {4, 5, 6, 0};
    object.effects = std::move(effects);
    SLevel level;
    level.fvf = kBlendFvf;
    level.vertexSize = 36;
    level.vertexCount = count;
    // Vertices left over after the last full triple stay in the buffer without a triangle. A count
    // of 130 gives 43 triangles, up to (126, 127, 128), and vertex 129 belongs to none.
    for (unsigned i = 0; i + 2 < count; i += 3)
        level.indices.insert(level.indices.end(), {std::uint16_t(i), std::uint16_t(i + 1), std::uint16_t(i + 2)});
    // One range over the whole mesh; count / 3 agrees with the number of triangles made above,
    // also when the count is no multiple of three.
    level.attributes = {{Tag("ATTR"), {0, 0, count / 3, 0, count}}};
    for (unsigned i = 0; i < count; ++i)
    {
        // Position, colour and texture vary with the index, so a mix-up of vertices would show in
        // the differences.
        SBlendVertex v{{float(i), 1.0f, -2.0f}, {0, 0, 1}, 0xFA0A8000u + i % 128, {0.5f, float(i) / 4}};
        // A default-constructed function tests false, which leaves the plain base mesh.
        if (edit)
            edit(i, v);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v);
        level.vertices.insert(level.vertices.end(), bytes, bytes + 36);
    }
    // The levels are copies that differ only in param, so an edit shows up in each of them.
    for (unsigned j = 0; j < levels; ++j)
    {
        level.param = j;
        object.levels.push_back(level);
    }
    return object;
}

// Copies the bytes because the address need not be aligned for a 32-bit read.
std::uint32_t WordOf(const std::uint8_t* at)
{
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// What one target changes in one batch. The arrays run parallel to vertices: entry k of each
// belongs to the vertex named by vertices[k]. An array whose flag is not set stays empty.
struct SReadSection
{
    std::uint32_t flags = 0;
    std::vector<std::uint8_t> vertices;
    std::vector<std::array<float, 4>> positions, normals;
    std::vector<std::uint32_t> diffuse, specular;
    std::vector<std::array<float, 2>> texture;
};

// Walks a blend data block as the file layout has it; the block's offset in the image fixes the padding.
std::vector<std::vector<SReadSection>> ReadBlock(const std::uint8_t* image, std::size_t offset)
{
    const std::uint8_t* block = image + offset;
    // The block's head takes 24 bytes, with the batch and target counts in its third and fourth
    // words.
    const std::uint32_t batches = WordOf(block + 8), targets = WordOf(block + 12);
    std::size_t at = offset + 24;
    // Rounds the offset up to a multiple of the alignment. It counts from the start of the image,
    // not of the block: 47 becomes 48 for an alignment of 16, and 48 stays.
    const auto pad = [&](unsigned alignment) { at = (at + alignment - 1) / alignment * alignment; };
    std::vector<std::vector<SReadSection>> result;
    for (std::uint32_t b = 0; b < batches; ++b)
    {
        // Steps over the one word that precedes the sections of a batch.
        at += 4;
        std::vector<SReadSection>& batch = result.emplace_back();
        for (std::uint32_t t = 0; t < targets; ++t)
        {
            SReadSection& s = batch.emplace_back();
            // A section's head has 16 bytes, with the flags in its third word and the number of
            // listed vertices in its fourth.
            s.flags = WordOf(image + at + 8);
            const std::uint32_t moved = WordOf(image + at + 12);
            at += 16;
            // Vertex numbers take one byte each and count from the start of their batch, so
            // whatever follows usually needs padding.
            s.vertices.assign(image + at, image + at + moved);
            at += moved;
            if (s.flags & 1)
            {
                // Arrays of four floats start on a multiple of 16. Three vertex numbers ending at
                // offset 47 put the positions at 48, and those end at 96.
                pad(16);
                s.positions.resize(moved);
                std::memcpy(s.positions.data(), image + at, 16 * moved);
                at += 16 * moved;
            }
            if (s.flags & 2)
            {
                pad(16);
                s.normals.resize(moved);
                std::memcpy(s.normals.data(), image + at, 16 * moved);
                at += 16 * moved;
            }
            if (s.flags & 4)
            {
                // Colours and texture pairs are aligned to 8 only. Using 16 here would shift
                // everything read after this point.
                pad(8);
                s.diffuse.resize(moved);
                std::memcpy(s.diffuse.data(), image + at, 4 * moved);
                at += 4 * moved;
            }
            if (s.flags & 8)
            {
                pad(8);
                s.specular.resize(moved);
                std::memcpy(s.specular.data(), image + at, 4 * moved);
                at += 4 * moved;
            }
            if (s.flags & 0x10)
            {
                pad(8);
                s.texture.resize(moved);
                std::memcpy(s.texture.data(), image + at, 8 * moved);
                at += 8 * moved;
            }
        }
    }
    return result;
}

// Each test adds meshes to an archive, mounts it and feeds the compiler by file name. The engine's
// scratch pad is replaced by the fixture's own, so a test can check that a compile gives back what
// it took.
class BlendShapeCompilerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedPad = EngineState().scratchPad;
        EngineState().scratchPad = &m_pad;
        m_files = std::make_unique<CArchiveFiles>();
        m_compiler = std::make_unique<CResrcBlendShapeCompiler>("sail shapes");
    }
    void TearDown() override
    {
        // The compiler and the loaded objects let go of their resources first, as the deleter
        // below needs a living manager. The engine gets its own pad back last, when nothing of the
        // test is left to use the other.
        m_compiler.reset();
        m_loaded.clear();
        m_files.reset();
        EngineState().scratchPad = m_savedPad;
    }

    void Add(const std::string& name, const SObject& object) { m_files->Add(name, WriteObject(object)); }

    // Compiles, saves into the archive folder and loads the file back as a 3D object.
    CResrc3DObject* CompileAndLoad(unsigned flags)
    {
        // The compiled bytes take the full way through a file and the archive, so the object is
        // checked by the same reader as any other mesh. The second name, shape.3do, is the one the
        // manager looks up.
        m_compiler->Compile(flags);
        const std::string path = (m_files->Folder() / "compiled.3do").string();
        m_compiler->Save(path.c_str());
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        m_files->Add("shape.3do", Bytes(bytes.begin(), bytes.end()));
        // Tests have mounted their sources before; mounting again brings in the file just added.
        m_files->Mount();
        auto* object = static_cast<CResrc3DObject*>(m_files->Manager().GetResource("shape.3do", 1, nullptr, false));
        // Held until TearDown, so the pointer returned to the test stays valid for its whole
        // length.
        m_loaded.emplace_back(object);
        return object;
    }

    // Finds the blend data of one level inside the loaded image and hands ReadBlock its offset,
    // which the padding depends on.
    std::vector<std::vector<SReadSection>> LoadedBlock(const CResrc3DObject& object, unsigned level = 0)
    {
        auto* mesh = dynamic_cast<CResrcBlendShape*>(object.MeshData());
        EXPECT_NE(nullptr, mesh);
        const auto* lod = static_cast<const CResrcBlendShapeLOD*>(mesh->LOD(level));
        // The header begins after the two tag words, so the image starts eight bytes before it.
        const auto* image = object.Header() - 8;
        const auto* block = static_cast<const std::uint8_t*>(lod->BlendData());
        return ReadBlock(image, static_cast<std::size_t>(block - image));
    }

    // Loaded objects belong to the manager: they are released to it, not deleted.
    struct SLoadedRelease
    {
        void operator()(CResrc3DObject* o) const { CResrcManager::EngineManager()->Release(o); }
    };

    CScratchPad m_pad{64};
    CScratchPad* m_savedPad = nullptr;
    std::unique_ptr<CArchiveFiles> m_files;
    std::unique_ptr<CResrcBlendShapeCompiler> m_compiler;
    std::vector<std::unique_ptr<CResrc3DObject, SLoadedRelease>> m_loaded;
};
} // namespace

TEST_F(BlendShapeCompilerTest, HeadAndEffectTableAreWritten)
{
    // The effect values are out of order on purpose, so the table checked below cannot pass as a
    // plain copy of them.
    Add("base.3do", BlendMesh(6, {}, {2, 0, 1}));
    Add("target.3do", BlendMesh(6, [](unsigned, SBlendVertex& v) { v.position[0] += 1; }));
    m_files->Mount();
    m_compiler->SetBaseMesh("base.3do");
    m_compiler->AddBlendShape("target.3do");
    // Until SetName is called, the name comes from the base mesh.
    EXPECT_STREQ("Sail", m_compiler->ObjectName());
    m_compiler->SetName("abcdefghijklmnopqrstuvwxy");
    // The name field has 20 bytes, the last one for the terminating zero, so 19 of the 25 letters
    // remain.
    EXPECT_STREQ("abcdefghijklmnopqrs", m_compiler->ObjectName());
    m_compiler->Compile(CResrcBlendShapeCompiler::BLEND_POSITIONS);
    const std::uint8_t* out = m_compiler->Output().Data();
    EXPECT_EQ(Tag(" 3DO"), WordOf(out));
    EXPECT_EQ(Tag("2.00"), WordOf(out + 4));
    EXPECT_EQ(0u, WordOf(out + 8));
    // The mesh type; DeltasReadBackAsTargetMinusBase gets the same 6 from MeshType() after
    // loading.
    EXPECT_EQ(6u, WordOf(out + 12));
    const float box[8] = {1, 2, 3, 1, 4, 5, 6, 0};
    // Centre and extent of the base, eight floats in the 32 bytes from offset 16.
    EXPECT_EQ(0, std::memcmp(box, out + 16, 32));
    // Three effects; the name follows at 52 and the table at 72. The table ends at 84, which
    // rounds up to 96 for the chunk.
    EXPECT_EQ(3u, WordOf(out + 48));
    EXPECT_EQ(std::string("abcdefghijklmnopqrs\0", 20), std::string(reinterpret_cast<const char*>(out + 52), 20));
    // Value 0 sits at slot 1, value 1 at slot 2, value 2 at slot 0.
    EXPECT_EQ(1u, WordOf(out + 72));
    EXPECT_EQ(2u, WordOf(out + 76));
    EXPECT_EQ(0u, WordOf(out + 80));
    // Padded to 16, then the chunk head.
    EXPECT_EQ(Tag("BMES"), WordOf(out + 96));
    EXPECT_EQ(Tag("1.00"), WordOf(out + 100));
    EXPECT_EQ(1u, WordOf(out + 108));
    EXPECT_EQ(1u, WordOf(out + 112));
    // Base and target were released with the compile.
    EXPECT_EQ(nullptr, m_compiler->BaseMesh());
    EXPECT_EQ(0u, m_compiler->BlendShapeCount());
    // The manager no longer has the base, so the compiler held the last reference to it.
    EXPECT_FALSE(m_files->Manager().IsLoaded("base.3do"));
}

TEST_F(BlendShapeCompilerTest, DeltasReadBackAsTargetMinusBase)
{
    // Vertex 1 moves and turns, vertex 2 changes colour (a byte 10 over 250 stores 16), vertex 4 its texture.
    Add("base.3do", BlendMesh(6,
                              [](unsigned i, SBlendVertex& v)
                              {
                                  if (i == 2)
                                      v.diffuse = 0x000000FAu;
                              }));
    Add("target.3do", BlendMesh(6,
                                [](unsigned i, SBlendVertex& v)
                                {
                                    if (i == 1)
                                    {
                                        v.position[0] += 0.5f;
                                        v.position[2] -= 3.0f;
                                        v.normal[0] = 1;
                                        v.normal[2] = 0;
                                    }
                                    // Colours are subtracted byte by byte without a borrow: the
                                    // top byte gives 1 - 0 = 1 and the lowest 10 - 250 + 256 = 16,
                                    // so 0x01000010 is stored. Subtracting whole words would give
                                    // 0x00FFFF10.
                                    if (i == 2)
                                        v.diffuse = 0x0100000Au;
                                    if (i == 4)
                                        v.uv[1] += 2.0f;
                                }));
    m_files->Mount();
    m_compiler->SetBaseMesh("base.3do");
    m_compiler->AddBlendShape("target.3do");
    // 0x1F asks for all five parts: positions, normals, diffuse, specular and texture.
    const CResrc3DObject* loaded = CompileAndLoad(0x1F);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(6u, loaded->MeshType());
    const auto* mesh = dynamic_cast<CResrcBlendShape*>(loaded->MeshData());
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(1u, mesh->BlendShapeNumber());
    const auto block = LoadedBlock(*loaded);
    ASSERT_EQ(1u, block.size());
    ASSERT_EQ(1u, block[0].size());
    const SReadSection& s = block[0][0];
    // No specular colour in the format: that part is dropped.
    EXPECT_EQ(0x17u, s.flags);
    // One list serves all parts, so a vertex is in it when any of its components changed.
    EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 4}), s.vertices);
    ASSERT_EQ(3u, s.positions.size());
    EXPECT_EQ((std::array<float, 4>{0.5f, 0, -3.0f, 0}), s.positions[0]);
    // Vertex 2 changed only its colour, yet it has a position entry, which is zero. Each part
    // needs an entry per listed vertex to stay parallel to the list.
    EXPECT_EQ((std::array<float, 4>{0, 0, 0, 0}), s.positions[1]);
    // The normal turns from (0, 0, 1) to (1, 0, 0), a difference of (1, 0, -1).
    EXPECT_EQ((std::array<float, 4>{1, 0, -1, 0}), s.normals[0]);
    EXPECT_EQ(0u, s.diffuse[0]);
    EXPECT_EQ(0x01000010u, s.diffuse[1]);
    // Vertex 4 is third in the list, so its texture shift of 2 is at index 2.
    EXPECT_EQ((std::array<float, 2>{0, 2.0f}), s.texture[2]);
    EXPECT_EQ((std::array<float, 2>{0, 0}), s.texture[0]);
}

TEST_F(BlendShapeCompilerTest, ATargetEqualToTheBaseStillLoads)
{
    Add("base.3do", BlendMesh(9));
    m_files->Mount();
    m_compiler->SetBaseMesh("base.3do");
    // The same file may serve as base and target; all differences are then zero.
    m_compiler->AddBlendShape("base.3do");
    const CResrc3DObject* loaded = CompileAndLoad(0x1F);
    ASSERT_NE(nullptr, loaded);
    const auto block = LoadedBlock(*loaded);
    ASSERT_EQ(1u, block.size());
    ASSERT_EQ(1u, block[0].size());
    // The section is still there with its head, but it has no flags and lists no vertices, so the
    // reader must accept an empty one.
    EXPECT_EQ(0u, block[0][0].flags);
    EXPECT_TRUE(block[0][0].vertices.empty());
}

TEST_F(BlendShapeCompilerTest, TwoTargetsOfTwoBatchesGiveTwoSectionsEach)
{
    // 130 vertices need two batches, 128 and 2, because a batch holds at most 128 here. The two
    // levels check that each gets a block of its own.
    Add("base.3do", BlendMesh(130, {}, {0}, 2));
    Add("up.3do", BlendMesh(
                      130, [](unsigned, SBlendVertex& v) { v.position[1] += 1; }, {0}, 2));
    Add("last.3do", BlendMesh(
                        130,
                        [](unsigned i, SBlendVertex& v)
                        {
                            // Only the last vertex moves, so this target has nothing to store in
                            // the first batch.
                            if (i == 129)
                                v.position[1] += 1;
                        },
                        {0}, 2));
    m_files->Mount();
    m_compiler->SetBaseMesh("base.3do");
    m_compiler->AddBlendShape("up.3do");
    m_compiler->AddBlendShape("last.3do");
    const CResrc3DObject* loaded = CompileAndLoad(CResrcBlendShapeCompiler::BLEND_POSITIONS);
    ASSERT_NE(nullptr, loaded);
    for (unsigned level = 0; level < 2; ++level)
    {
        const auto block = LoadedBlock(*loaded, level);
        ASSERT_EQ(2u, block.size());
        for (const auto& batch : block)
            ASSERT_EQ(2u, batch.size());
        // The first index is the batch and the second the target: all vertices of up.3do moved,
        // 128 in one batch and 2 in the other.
        EXPECT_EQ(128u, block[0][0].vertices.size());
        EXPECT_EQ(2u, block[1][0].vertices.size());
        EXPECT_EQ(0u, block[0][1].flags);
        // Vertex 129 is number 1 of the second batch, as 129 - 128 = 1.
        EXPECT_EQ((std::vector<std::uint8_t>{1}), block[1][1].vertices);
        EXPECT_EQ((std::array<float, 4>{0, 1, 0, 0}), block[1][1].positions[0]);
    }
}

TEST_F(BlendShapeCompilerTest, TheThresholdListsAndDropsAsTheRuleSays)
{
    // d * d is exactly the threshold: it reaches it but is not above it.
    const float d = std::bit_cast<float>(0x3727C5ACu);
    // The test stands on this equality; were the product rounded differently, vertex 3 would no
    // longer lie exactly on the edge.
    ASSERT_EQ(kThreshold, d * d);
    // With x at 0 in the base, the difference is exactly d. Added to a base x of 3, so small a
    // value would be rounded.
    Add("base.3do", BlendMesh(6, [](unsigned, SBlendVertex& v) { v.position[0] = 0; }));
    // Only vertex 3 differs, and its squared difference does not exceed the threshold, so the
    // whole part is dropped.
    Add("edge.3do", BlendMesh(6, [&](unsigned i, SBlendVertex& v) { v.position[0] = i == 3 ? d : 0; }));
    // Vertex 5 moves by 1, well above the threshold, which keeps the part. Vertex 3 is then listed
    // as well, since reaching the threshold is enough for that.
    Add("both.3do", BlendMesh(6, [&](unsigned i, SBlendVertex& v) { v.position[0] = i == 3 ? d : i == 5 ? 1 : 0; }));
    m_files->Mount();
    m_compiler->SetBaseMesh("base.3do");
    m_compiler->AddBlendShape("edge.3do");
    m_compiler->AddBlendShape("both.3do");
    const CResrc3DObject* loaded = CompileAndLoad(CResrcBlendShapeCompiler::BLEND_POSITIONS);
    ASSERT_NE(nullptr, loaded);
    const auto block = LoadedBlock(*loaded);
    ASSERT_EQ(1u, block.size());
    EXPECT_EQ(0u, block[0][0].flags);
    EXPECT_TRUE(block[0][0].vertices.empty());
    EXPECT_EQ(1u, block[0][1].flags);
    EXPECT_EQ((std::vector<std::uint8_t>{3, 5}), block[0][1].vertices);
    // The small difference is stored as it is, not rounded to zero.
    EXPECT_EQ(d, block[0][1].positions[0][0]);
}

TEST_F(BlendShapeCompilerTest, RefusalsCarryTheirTexts)
{
    // Each mesh below misses the base in one respect: short.3do in its vertex count, flat.3do in
    // its number of levels, sailor.3do in its kind.
    Add("base.3do", BlendMesh(6, {}, {0}, 2));
    Add("short.3do", BlendMesh(3, {}, {0}, 2));
    Add("flat.3do", BlendMesh(6, {}, {0}, 1));
    Add("sailor.3do", SampleSkinnedMesh());
    m_files->Mount();
    // The pad's fill before any compile; each failed compile has to come back to it.
    const std::size_t level = m_pad.Used();
    // A compile without a base fails but does not close the compiler: sources can still be set
    // afterwards.
    SResrcError error = CatchResrcError([&] { m_compiler->Compile(1); });
    EXPECT_EQ(NGantrova::INVALIDPARAM, error.id);
    EXPECT_EQ("A basemesh is required for blendshape generation.\n", error.info);
    m_compiler->SetBaseMesh("base.3do");
    CResrc3DObject* base = m_compiler->BaseMesh();
    // A skinned mesh is turned down without an exception, and the base set before stays in place.
    m_compiler->SetBaseMesh("sailor.3do");
    EXPECT_EQ(base, m_compiler->BaseMesh());
    m_compiler->AddBlendShape("sailor.3do");
    EXPECT_EQ(0u, m_compiler->BlendShapeCount());
    // The missing targets are reported before any output is written. This failure, too, leaves the
    // compiler open, as short.3do can still be added below.
    error = CatchResrcError([&] { m_compiler->Compile(1); });
    EXPECT_EQ("No blendshapes.\n", error.info);
    EXPECT_EQ(0u, m_compiler->Output().Size());

    {
        // A compiler of its own, because a compile that fails on its sources takes no new ones,
        // and the fixture's compiler is still needed.
        CResrcBlendShapeCompiler flat("flat shapes");
        flat.SetBaseMesh("base.3do");
        flat.AddBlendShape("flat.3do");
        error = CatchResrcError([&] { flat.Compile(1); });
        EXPECT_EQ(NGantrova::INVALIDPARAM, error.id);
        EXPECT_EQ("Blendshape flat.3do has 1 levels of detail where the basemesh has 2.\n", error.info);
        EXPECT_EQ(level, m_pad.Used());
    }

    // It has two levels like the base, so the check of the levels passes and the vertex count is
    // what fails.
    m_compiler->AddBlendShape("short.3do");
    error = CatchResrcError([&] { m_compiler->Compile(1); });
    EXPECT_EQ(NGantrova::INVALIDPARAM, error.id);
    EXPECT_EQ("Vertexcount of blendshape short.3dodoes not match!.\nBasemesh: 6\nBlendshape: 3\n", error.info);
    EXPECT_EQ(level, m_pad.Used());
    // The failed compile keeps its sources but refuses new ones.
    EXPECT_EQ(base, m_compiler->BaseMesh());
    error = CatchResrcError([&] { m_compiler->AddBlendShape("base.3do"); });
    EXPECT_EQ("Blendshape already compiled!\n", error.info);
    error = CatchResrcError([&] { m_compiler->SetBaseMesh("base.3do"); });
    EXPECT_EQ("Blendshape already compiled!\n", error.info);
}

TEST_F(BlendShapeCompilerTest, ASecondCompileFindsNoBaseAndThePadIsBack)
{
    Add("base.3do", BlendMesh(6));
    m_files->Mount();
    m_compiler->SetBaseMesh("base.3do");
    m_compiler->AddBlendShape("base.3do");
    // Read after the sources are set, so the comparison covers the compile alone.
    const unsigned level = m_pad.Used();
    m_compiler->Compile(0x1F);
    EXPECT_EQ(level, m_pad.Used());
    const std::uint32_t size = m_compiler->Output().Size();
    // The first compile released the base, so the second stops at the check for one. The output of
    // the first is left untouched, as the size below shows.
    const SResrcError error = CatchResrcError([&] { m_compiler->Compile(0x1F); });
    EXPECT_EQ("A basemesh is required for blendshape generation.\n", error.info);
    EXPECT_EQ(size, m_compiler->Output().Size());
}

TEST_F(BlendShapeCompilerTest, TheManagerMakesOneUnderAName)
{
    // Type 20 makes the manager create a compiler under the given name, with no file of that name
    // in the archive.
    auto* made = static_cast<CResrcBlendShapeCompiler*>(m_files->Manager().GetResource("sail", 20, nullptr, true));
    ASSERT_NE(nullptr, made);
    EXPECT_STREQ("sail", made->ResrcName());
    // The resource name and the object name are separate: the latter is empty until a base mesh or
    // SetName provides one.
    EXPECT_STREQ("", made->ObjectName());
    m_files->Manager().Release(made);
}
