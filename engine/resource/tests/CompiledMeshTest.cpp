// The compiled mesh: placed copies of plain meshes merged into one buffer pair with ranges ordered by keys.
#include "D3D8Types.h"
#include "EngineState.h"
#include "MeshFixture.h"
#include "MeshSamples.h"
#include "PngWriter.h"
#include "RenderFixture.h"
#include "Resrc3DObject.h"
#include "ResrcCompiledMesh.h"
#include "platform/win32/Messages.h"

#include <cstring>
#include <list>

using namespace NMeshWriter;

namespace
{
// Three position floats and one packed colour, 12 + 4 = 16 bytes. SPlacedVertex must keep this
// exact layout, because the helpers copy raw bytes between the two.
constexpr std::uint32_t kPlacedFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE; // 16 bytes

struct SPlacedVertex
{
    float x, y, z;
    std::uint32_t colour;
    // Exact float comparison is enough here: the tests place vertices with small whole numbers, so
    // moving them loses no precision.
    bool operator==(const SPlacedVertex&) const = default;
};

// A plain mesh of one triangle per attribute record: record r owns face r and vertices 3r to 3r + 2, whose
// indices run backwards so a rebase that forgets an index shows. Vertex i sits at (i, base, 0).
SObject PlacedMesh(unsigned records, std::vector<std::uint32_t> effects, float base)
{
    SObject object;
    object.dataType = 1;
    object.effects = std::move(effects);
    SLevel level;
    level.fvf = kPlacedFvf;
    level.vertexSize = 16;
    level.vertexCount = 3 * records;
    for (unsigned r = 0; r < records; ++r)
    {
        // For r = 1 this appends 5, 4, 3, which index the whole level and not the record's own
        // vertices. A compile must therefore subtract the record's first vertex before adding the
        // new one.
        level.indices.insert(level.indices.end(),
                             {std::uint16_t(3 * r + 2), std::uint16_t(3 * r + 1), std::uint16_t(3 * r)});
        // The values run id, first face, face count, first vertex, vertex count. The id 100 + r
        // appears in no expected range, so a compile that copied it in place of the sort key or
        // position would fail the tests.
        level.attributes.push_back({Tag("ATTR"), {100 + r, r, 1, 3 * r, 3}});
    }
    for (unsigned i = 0; i < level.vertexCount; ++i)
    {
        // The colour carries the source vertex number, so a vertex can still be traced to its
        // origin after it has been moved and reordered.
        const SPlacedVertex v{float(i), base, 0.0f, 0xFF000000u + i};
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v);
        level.vertices.insert(level.vertices.end(), bytes, bytes + 16);
    }
    object.levels.push_back(level);
    return object;
}

// Collects debug text for as long as the object lives. The destructor sets the sink to null and
// does not put back an earlier one, so two of these must not be nested.
class CCapturedDebugOutput : public NWin32::IMessageSink
{
public:
    CCapturedDebugOutput() { NWin32::SetMessageSink(this); }
    ~CCapturedDebugOutput() override { NWin32::SetMessageSink(nullptr); }
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return IDOK; }
    // Texts are joined without a separator; a line break in the result comes from the sender.
    void DebugOutput(std::string_view text) override { lines += text; }
    std::string lines;
};

class CompiledMeshTest : public RenderTest
{
protected:
    // The engine-wide graphics pointer is saved before it is replaced with the fixture's, so that
    // TearDown can put it back for later tests.
    void SetUp() override
    {
        RenderTest::SetUp();
        m_savedGraphics = EngineState().graphics;
        EngineState().graphics = m_graphics;
        m_files = std::make_unique<CArchiveFiles>();
        InitializeDevice();
    }
    // Teardown runs from user to used: the compiled mesh may still hold loaded objects and device
    // buffers, the handles refer to resources from the archive, and the graphics pointer is
    // exchanged only when these are gone.
    void TearDown() override
    {
        m_mesh.reset();
        m_handles.clear();
        m_files.reset();
        EngineState().graphics = m_savedGraphics;
        RenderTest::TearDown();
    }

    // Writes the object into the archive, mounts it again so the new entry can be found, then
    // opens it by name. A test may call this repeatedly, with a different name for each object,
    // and keep the earlier references.
    const CResrcButtler<CResrc3DObject, 1, 0>& Load(const std::string& name, const SObject& object)
    {
        m_files->Add(name, WriteObject(object));
        m_files->Mount();
        m_handles.emplace_back(name.c_str());
        return m_handles.back();
    }

    // Made on first use, so a test that never calls this has no compiled mesh. The name matters:
    // the debug line of CalcSpaceExtends and the copy test both expect it.
    CResrcCompiledMesh& Mesh()
    {
        if (!m_mesh)
            m_mesh = std::make_unique<CResrcCompiledMesh>("harbour props");
        return *m_mesh;
    }

    std::vector<SAttributeRange> Ranges()
    {
        std::vector<SAttributeRange> ranges;
        for (unsigned i = 0; i < Mesh().AttributeRangeNumber(); ++i)
            ranges.push_back(Mesh()._AttributeRange(i));
        return ranges;
    }

    // Reads back with a fixed 16-byte stride, so it fits only meshes compiled to kPlacedFvf with
    // the default stride. After a compile with stride 20 the vertices would come out shifted.
    std::vector<SPlacedVertex> Vertices()
    {
        std::vector<SPlacedVertex> vertices(Mesh().VertexNumber());
        std::memcpy(vertices.data(), Mesh().LockVertexBuffer(), 16 * vertices.size());
        Mesh().UnlockVertexBuffer();
        return vertices;
    }

    std::vector<std::uint16_t> Indices()
    {
        std::vector<std::uint16_t> indices(Mesh().IndexNumber());
        std::memcpy(indices.data(), Mesh().LockIndexBuffer(), 2 * indices.size());
        Mesh().UnlockIndexBuffer();
        return indices;
    }

    CGraphics* m_savedGraphics = nullptr;
    std::unique_ptr<CArchiveFiles> m_files;
    // A list, not a vector: Load hands out references to its elements, and a growing vector would
    // move them and leave those references dangling.
    std::list<CResrcButtler<CResrc3DObject, 1, 0>> m_handles;
    std::unique_ptr<CResrcCompiledMesh> m_mesh;
};

// A caller's sort record: the count, then the keys, in one block.
std::vector<std::uint32_t> SortRecord(std::vector<std::uint32_t> keys)
{
    // Keys {7, 3} become {2, 7, 3}. The count is taken as an argument before the insertion, so it
    // does not count itself.
    keys.insert(keys.begin(), std::uint32_t(keys.size()));
    return keys;
}

// The result points into the vector's storage, so the record must outlive its use. The tests keep
// their records in named locals that last beyond Compile.
const SSortAttributes* AsSort(const std::vector<std::uint32_t>& record)
{
    return reinterpret_cast<const SSortAttributes*>(record.data());
}

bool SameRange(const SAttributeRange& a, const SAttributeRange& b)
{
    return a.attributeId == b.attributeId && a.faceStart == b.faceStart && a.faceCount == b.faceCount &&
           a.vertexStart == b.vertexStart && a.vertexCount == b.vertexCount;
}

void ExpectRanges(const std::vector<SAttributeRange>& wanted, const std::vector<SAttributeRange>& got)
{
    // A fatal assertion leaves only this helper, not the calling test. It is needed here because
    // the loop indexes both vectors by the wanted size.
    ASSERT_EQ(wanted.size(), got.size());
    for (std::size_t i = 0; i < wanted.size(); ++i)
        EXPECT_TRUE(SameRange(wanted[i], got[i]))
            << "range " << i << ": " << got[i].attributeId << " " << got[i].faceStart << "+" << got[i].faceCount << " "
            << got[i].vertexStart << "+" << got[i].vertexCount;
}
using SCreation = CCountingDevice::SBufferCreation;
} // namespace

TEST_F(CompiledMeshTest, SortedKeysOrderTheRangesAcrossMeshes)
{
    const auto& first = Load("a.3do", PlacedMesh(2, {0, 1}, 10.0f));
    const auto& second = Load("b.3do", PlacedMesh(1, {0}, 20.0f));
    // Keys pair with attribute records by position: in the first mesh record 0 gets key 7 and
    // record 1 key 3. Key 3 is used by both meshes, so their faces must meet in one range.
    const auto keysA = SortRecord({7, 3}), keysB = SortRecord({3});
    CMatrix4x4 moved;
    // Row 3 of the matrix holds the translation, so this moves the second mesh by 5 along z.
    moved.m[3][2] = 5.0f;
    Mesh().AddMesh(first, CMatrix4x4(), AsSort(keysA));
    Mesh().AddMesh(second, moved, AsSort(keysB));
    EXPECT_EQ(2u, Mesh()._MeshCount());
    // A stride of 0 means the size of the format, hence the 16 expected below. Compiling also uses
    // up the added entries, which is why the mesh count falls to 0.
    Mesh().Compile(kPlacedFvf, 0, 0);
    EXPECT_TRUE(Mesh().IsCompiled());
    EXPECT_EQ(0u, Mesh()._MeshCount());
    EXPECT_EQ(16u, Mesh().VertexSize());
    EXPECT_EQ(9u, Mesh().VertexNumber());
    EXPECT_EQ(9u, Mesh().IndexNumber());
    // Key 3: a's record 1 (its vertices 3..5), then b's record 0; key 7: a's record 0.
    ExpectRanges({{3, 0, 2, 0, 6}, {7, 2, 1, 6, 3}}, Ranges());
    const std::vector<SPlacedVertex> wanted = {
        {3, 10, 0, 0xFF000003}, {4, 10, 0, 0xFF000004}, {5, 10, 0, 0xFF000005},
        {0, 20, 5, 0xFF000000}, {1, 20, 5, 0xFF000001}, {2, 20, 5, 0xFF000002},
        {0, 10, 0, 0xFF000000}, {1, 10, 0, 0xFF000001}, {2, 10, 0, 0xFF000002},
    };
    EXPECT_EQ(wanted, Vertices());
    // Source indices (5, 4, 3) rebased by 0 - 3, (2, 1, 0) by 3 - 0, (2, 1, 0) by 6 - 0.
    EXPECT_EQ((std::vector<std::uint16_t>{2, 1, 0, 5, 4, 3, 8, 7, 6}), Indices());
    // x over 0..5, y over 10..20, z over 0..5.
    float centre[4], half[4];
    // The sink has to be in place before the call, since CalcSpaceExtends writes its debug line
    // while it runs.
    CCapturedDebugOutput output;
    Mesh().CalcSpaceExtends(centre, half);
    // Centre is (min + max) / 2 and half is (max - min) / 2: for y, (10 + 20) / 2 = 15 and (20 -
    // 10) / 2 = 5. The fourth component is 1 for the centre, a point, and 0 for the half size, a
    // direction.
    EXPECT_EQ((std::vector<float>{2.5f, 15, 2.5f, 1}), std::vector<float>(centre, centre + 4));
    EXPECT_EQ((std::vector<float>{2.5f, 5, 2.5f, 0}), std::vector<float>(half, half + 4));
    EXPECT_EQ("harbour props: 2.5 15 2.5 1 [] 2.5 5 2.5 0\n", output.lines);
}

TEST_F(CompiledMeshTest, UnsortedRecordsTakeTheirOwnPositionAsId)
{
    const auto& sorted = Load("a.3do", PlacedMesh(1, {0}, 0.0f));
    const auto& unsorted = Load("b.3do", PlacedMesh(2, {0, 1}, 1.0f));
    const auto keys = SortRecord({40});
    Mesh().AddMesh(sorted, CMatrix4x4(), AsSort(keys));
    Mesh().AddMesh(unsorted, CMatrix4x4(), nullptr);
    Mesh().Compile(kPlacedFvf, 0, 0);
    // The keyed range takes position 0, so the two unsorted records get ids 1 and 2. Their ids
    // come from the place in the range list, not from the record number or the stored id.
    ExpectRanges({{40, 0, 1, 0, 3}, {1, 1, 1, 3, 3}, {2, 2, 1, 6, 3}}, Ranges());
    EXPECT_EQ((std::vector<std::uint16_t>{2, 1, 0, 5, 4, 3, 8, 7, 6}), Indices());
}

TEST_F(CompiledMeshTest, KeysOfAMismatchedCountStillMakeRangesAndItsFacesGoUnsorted)
{
    // Three keys for an effect table of two: the keys make (empty) ranges, the faces are compiled unsorted.
    const auto& object = Load("a.3do", PlacedMesh(2, {0, 1}, 0.0f));
    const auto keys = SortRecord({9, 4, 6});
    Mesh().AddMesh(object, CMatrix4x4(), AsSort(keys));
    Mesh().Compile(kPlacedFvf, 0, 0);
    // The three keys come first in ascending order with no faces. The two records then follow at
    // positions 3 and 4, so id 4 occurs twice, once as a key and once as a position; an id alone
    // does not identify a range.
    ExpectRanges({{4, 0, 0, 0, 0}, {6, 0, 0, 0, 0}, {9, 0, 0, 0, 0}, {3, 0, 1, 0, 3}, {4, 1, 1, 3, 3}}, Ranges());
}

TEST_F(CompiledMeshTest, KeysBeyondTheAttributeRecordsMakeEmptyRanges)
{
    // An effect table of three but only two attribute records: key 2 has no record to append.
    const auto& object = Load("a.3do", PlacedMesh(2, {0, 1, 2}, 0.0f));
    const auto keys = SortRecord({5, 1, 8});
    Mesh().AddMesh(object, CMatrix4x4(), AsSort(keys));
    Mesh().Compile(kPlacedFvf, 0, 0);
    // Key 1 belongs to record 1 and key 5 to record 0, so record 1 is drawn first. The empty range
    // for key 8 starts where the data written so far ends, at face 2 and vertex 6.
    ExpectRanges({{1, 0, 1, 0, 3}, {5, 1, 1, 3, 3}, {8, 2, 0, 6, 0}}, Ranges());
    EXPECT_EQ(6u, Mesh().VertexNumber());
}

// The box bounds what the ranges draw: a level vertex that no record names stays out of the buffer's used part
// and out of the box.
TEST_F(CompiledMeshTest, TheBoxBoundsTheVerticesTheRangesDraw)
{
    SObject object = PlacedMesh(1, {0}, 7.0f);
    SLevel& level = object.levels[0];
    // The vertex continues the row at x = 3, outside the 0..2 that the record draws, so counting
    // it would change the box.
    const SPlacedVertex unused{3, 7, 0, 0xFF000003};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&unused);
    level.vertices.insert(level.vertices.end(), bytes, bytes + 16);
    level.vertexCount = 4;
    const auto& loaded = Load("a.3do", object);
    CMatrix4x4 moved;
    moved.m[3][0] = 100.0f;
    Mesh().AddMesh(loaded, moved, nullptr);
    Mesh().Compile(kPlacedFvf, 0, 0);
    // The count follows the level's four vertices although the only range covers three, so
    // VertexNumber is no measure of what is drawn.
    EXPECT_EQ(4u, Mesh().VertexNumber());
    // x over 100..102, y at 7, z at 0.
    float centre[4], half[4];
    CCapturedDebugOutput output;
    Mesh().CalcSpaceExtends(centre, half);
    // Drawn x runs from 100 to 102, giving centre 101 and half 1. With the unused vertex at 103
    // they would be 101.5 and 1.5.
    EXPECT_EQ((std::vector<float>{101, 7, 0, 1}), std::vector<float>(centre, centre + 4));
    EXPECT_EQ((std::vector<float>{1, 0, 0, 0}), std::vector<float>(half, half + 4));
}

TEST_F(CompiledMeshTest, SingleRangeFlagCoversEverything)
{
    const auto& a = Load("a.3do", PlacedMesh(2, {0, 1}, 0.0f));
    const auto& b = Load("b.3do", PlacedMesh(3, {0, 1, 2}, 1.0f));
    Mesh().AddMesh(a, CMatrix4x4(), nullptr);
    Mesh().AddMesh(b, CMatrix4x4(), nullptr);
    // The flag replaces the five separate ranges with one under id 0: 2 + 3 faces and 6 + 9
    // vertices.
    Mesh().Compile(kPlacedFvf, 0, CResrcCompiledMesh::COMPILE_SINGLE_RANGE);
    ExpectRanges({{0, 0, 5, 0, 15}}, Ranges());
}

TEST_F(CompiledMeshTest, RefusalsCarryTheirTexts)
{
    const auto& object = Load("a.3do", PlacedMesh(1, {0}, 0.0f));
    // No meshes at all, then a second compile after the first.
    SResrcError error = CatchResrcError([&] { Mesh().Compile(kPlacedFvf, 0, 0); });
    EXPECT_EQ(NGantrova::INVALIDPARAM, error.id);
    EXPECT_EQ("Unable to compile. Meshcount is ZERO\n", error.info);
    Mesh().AddMesh(object, CMatrix4x4(), nullptr);
    Mesh().Compile(kPlacedFvf, 0, 0);
    error = CatchResrcError([&] { Mesh().AddMesh(object, CMatrix4x4(), nullptr); });
    EXPECT_EQ(NGantrova::INVALID_OPERATION, error.id);
    EXPECT_EQ("Adding meshes to CompiledMesh objects that already have been compiled is unsupported.\n\n", error.info);
    // The first compile emptied the entry list, so the second fails with the same zero-count text
    // as a mesh that never had entries.
    error = CatchResrcError([&] { Mesh().Compile(kPlacedFvf, 0, 0); });
    EXPECT_EQ(NGantrova::INVALIDPARAM, error.id);
    EXPECT_EQ("Unable to compile. Meshcount is ZERO\n", error.info);
    // A refused compile also ends the compiled state that the earlier, successful one had set.
    EXPECT_FALSE(Mesh().IsCompiled());
    // The index equals the count, the first value past the end, so this checks the boundary itself
    // whatever the count is now.
    error = CatchResrcError([&] { Mesh()._AttributeRange(Mesh().AttributeRangeNumber()); });
    EXPECT_EQ(NGantrova::INDEX_OUT_OF_RANGE, error.id);
}

TEST_F(CompiledMeshTest, OnlyPlainMeshesWithVerticesAreTaken)
{
    const auto& skinned = Load("sailor.3do", SampleSkinnedMesh());
    SResrcError error = CatchResrcError([&] { Mesh().AddMesh(skinned, CMatrix4x4(), nullptr); });
    EXPECT_EQ(NGantrova::INVALID_FORMAT, error.id);
    EXPECT_EQ("Invalid meshtype. Only simple meshes are supported\n", error.info);
    EXPECT_EQ(0u, Mesh()._MeshCount());
    // An empty handle is refused, not followed.
    error = CatchResrcError([&] { Mesh().AddMesh(CResrcButtler<CResrc3DObject, 1, 0>(), CMatrix4x4(), nullptr); });
    EXPECT_EQ(NGantrova::INVALIDPARAM, error.id);
    EXPECT_EQ(0u, Mesh()._MeshCount());

    // A mesh without vertices passes AddMesh, unlike the skinned one; the totals are checked only
    // in Compile. That refusal keeps the entry and comes before an index buffer is created.
    const auto& empty = Load("empty.3do", PlacedMesh(0, {}, 0.0f));
    Mesh().AddMesh(empty, CMatrix4x4(), nullptr);
    error = CatchResrcError([&] { Mesh().Compile(kPlacedFvf, 0, 0); });
    EXPECT_EQ(NGantrova::INVALIDPARAM, error.id);
    EXPECT_EQ("Vertexcount or indexcount equals ZERO. Compiled mesh is emty.\n", error.info);
    EXPECT_EQ(1u, Mesh()._MeshCount());
    EXPECT_TRUE(Device().indexBufferCreations.empty());
}

TEST_F(CompiledMeshTest, MoreVerticesThanSixteenBitIndicesReachAreRefused)
{
    // 65,537 vertices would wrap the rebased indices; nothing is made and the entries stay.
    SObject big = PlacedMesh(1, {0}, 0.0f);
    // Only the level grows; its single record still names three vertices. The limit thus applies
    // to the vertex total, not to the vertices that are drawn.
    big.levels[0].vertexCount = 65537;
    big.levels[0].vertices.resize(16 * 65537);
    const auto& object = Load("big.3do", big);
    Mesh().AddMesh(object, CMatrix4x4(), nullptr);
    const SResrcError error = CatchResrcError([&] { Mesh().Compile(kPlacedFvf, 0, 0); });
    EXPECT_EQ(NGantrova::INVALIDPARAM, error.id);
    EXPECT_NE(std::string::npos, error.info.find("65537")) << error.info;
    EXPECT_TRUE(Device().indexBufferCreations.empty());
    EXPECT_TRUE(Device().vertexBufferCreations.empty());
    EXPECT_EQ(1u, Mesh()._MeshCount());
    EXPECT_FALSE(Mesh().IsCompiled());

    // 65,536 still fits.
    Mesh().Clear();
    big.levels[0].vertexCount = 65536;
    big.levels[0].vertices.resize(16 * 65536);
    Mesh().AddMesh(Load("fits.3do", big), CMatrix4x4(), nullptr);
    Mesh().Compile(kPlacedFvf, 0, 0);
    EXPECT_EQ(65536u, Mesh().VertexNumber());
}

TEST_F(CompiledMeshTest, FormatsOutsideTheConverterAndShortStridesAreRefused)
{
    const auto& object = Load("a.3do", PlacedMesh(1, {0}, 0.0f));
    Mesh().AddMesh(object, CMatrix4x4(), nullptr);
    SResrcError error = CatchResrcError([&] { Mesh().Compile(D3DFVF_XYZ | D3DFVF_PSIZE, 0, 0); });
    EXPECT_EQ(NGantrova::INVALID_FORMAT, error.id);
    // Stride 12 is shorter than the 16 bytes of the format. Neither refusal uses up the entry, so
    // the compile with stride 20 below works without another AddMesh.
    error = CatchResrcError([&] { Mesh().Compile(kPlacedFvf, 12, 0); });
    EXPECT_EQ(NGantrova::INVALIDPARAM, error.id);
    EXPECT_FALSE(Mesh().IsCompiled());
    EXPECT_EQ(1u, Mesh()._MeshCount());
    // A wider stride than the format is fine.
    Mesh().Compile(kPlacedFvf, 20, 0);
    EXPECT_EQ(20u, Mesh().VertexSize());
    // Three vertices at the wider stride of 20 take 60 bytes, so the buffer is sized by the
    // requested stride and not by the format.
    EXPECT_EQ((std::vector<SCreation>{{60, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED}}), Device().vertexBufferCreations);
}

TEST_F(CompiledMeshTest, BuffersArePlacedByFlagAndSurviveAReset)
{
    const auto& object = Load("a.3do", PlacedMesh(2, {0, 1}, 0.0f));
    Mesh().AddMesh(object, CMatrix4x4(), nullptr);
    Mesh().Compile(kPlacedFvf, 0, CResrcCompiledMesh::COMPILE_SOFTWARE_PROCESSING);
    const DWORD usage = D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING;
    // Six 16-bit indices take 12 bytes and six 16-byte vertices take 96. The processing flag must
    // reach both buffers.
    EXPECT_EQ((std::vector<SCreation>{{12, usage, D3DPOOL_MANAGED}}), Device().indexBufferCreations);
    EXPECT_EQ((std::vector<SCreation>{{96, usage, D3DPOOL_MANAGED}}), Device().vertexBufferCreations);
    const std::vector<SPlacedVertex> before = Vertices();
    // The runtime keeps a system memory copy of managed buffers, so their contents outlive a
    // device reset without being filled again.
    m_graphics->Reset(Windowed());
    EXPECT_EQ(1, Device().resets);
    EXPECT_EQ(before, Vertices());
    EXPECT_EQ((std::vector<std::uint16_t>{2, 1, 0, 5, 4, 3}), Indices());

    // Clear empties everything; a new fill compiles again.
    Mesh().Clear();
    EXPECT_FALSE(Mesh().IsCompiled());
    EXPECT_EQ(0u, Mesh().AttributeRangeNumber());
    EXPECT_EQ(0u, Mesh().VertexNumber());
    Mesh().AddMesh(object, CMatrix4x4(), nullptr);
    Mesh().Compile(kPlacedFvf, 0, 0);
    EXPECT_EQ(2u, Mesh().AttributeRangeNumber());
}

TEST_F(CompiledMeshTest, ACopySharesBuffersAndObjects)
{
    const auto& object = Load("a.3do", PlacedMesh(1, {0}, 0.0f));
    // The loaded object already has holders, so the checks below compare against this starting
    // count and not against fixed numbers.
    const unsigned held = object->RefCount();
    Mesh().AddMesh(object, CMatrix4x4(), nullptr);
    EXPECT_EQ(held + 1, object->RefCount());
    {
        CResrcCompiledMesh copy(Mesh());
        EXPECT_EQ(held + 2, object->RefCount());
        EXPECT_STREQ("harbour props", copy.ResrcName());
        // The text is equal but the pointers differ: the copy owns its name, so it stays valid
        // when the source mesh goes away.
        EXPECT_NE(Mesh().ResrcName(), copy.ResrcName());
    }
    EXPECT_EQ(held + 1, object->RefCount());
    Mesh().Compile(kPlacedFvf, 0, 0);
    // Compiling copies the geometry into the buffers and drops the reference that AddMesh took,
    // which brings the count back to the start.
    EXPECT_EQ(held, object->RefCount());
    IDirect3DVertexBuffer8* vertices = Mesh()._VertexBuffer().Get();
    IDirect3DIndexBuffer8* indices = Mesh()._IndexBuffer().Get();
    // Release returns the count that remains, so adding and releasing once reads the current count
    // without changing it.
    const ULONG vertexRefs = (vertices->AddRef(), vertices->Release());
    const ULONG indexRefs = (indices->AddRef(), indices->Release());
    {
        CResrcCompiledMesh copy(Mesh());
        EXPECT_EQ(vertices, copy.VertexBuffer().Get());
        EXPECT_EQ(vertexRefs + 1, (vertices->AddRef(), vertices->Release()));
        EXPECT_EQ(indexRefs + 1, (indices->AddRef(), indices->Release()));
        CResrcCompiledMesh assigned("other");
        assigned = copy;
        // One reference belongs to the copy and one to the assigned mesh. Both end with the block,
        // and the checks after it expect the starting counts again.
        EXPECT_EQ(indexRefs + 2, (indices->AddRef(), indices->Release()));
        EXPECT_EQ(Mesh().AttributeRangeNumber(), assigned.AttributeRangeNumber());
        EXPECT_EQ(Mesh().VertexNumber(), assigned.VertexNumber());
    }
    EXPECT_EQ(vertexRefs, (vertices->AddRef(), vertices->Release()));
    EXPECT_EQ(indexRefs, (indices->AddRef(), indices->Release()));
}

TEST_F(CompiledMeshTest, TheManagerMakesOneUnderAName)
{
    auto* made = static_cast<CResrcCompiledMesh*>(m_files->Manager().GetResource("props", 19, nullptr, true));
    ASSERT_NE(nullptr, made);
    EXPECT_STREQ("props", made->ResrcName());
    EXPECT_FALSE(made->IsCompiled());
    EXPECT_EQ(0u, made->_MeshCount());
    // The lowest flag bit is set on a freshly made resource and stays set until Ping clears it.
    EXPECT_EQ(1u, made->_Flags() & 1u);
    made->Ping();
    EXPECT_EQ(0u, made->_Flags() & 1u);
    // This mesh belongs to the manager and not to the fixture's m_mesh, so the test has to hand it
    // back itself.
    m_files->Manager().Release(made);
}

TEST_F(CompiledMeshTest, TwoPlacedQuadsDrawFromOneBufferPair)
{
    // A red quad of pre-transformed vertices, placed twice by two moves in screen space.
    SObject quad;
    quad.dataType = 1;
    quad.effects = {0};
    SLevel level;
    level.fvf = kScreenFvf;
    level.vertexSize = 20;
    level.vertexCount = 4;
    const float corners[4][2] = {{0, 0}, {60, 0}, {0, 60}, {60, 60}};
    for (const auto& c : corners)
    {
        // Screen x and y, a depth of 0.5 that passes against the depth buffer cleared to 1.0, and
        // a reciprocal w of 1. With the colour appended this makes the 20 bytes of vertexSize.
        const float v[4] = {c[0], c[1], 0.5f, 1.0f};
        const std::uint32_t colour = 0xFFFF0000;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(v);
        level.vertices.insert(level.vertices.end(), bytes, bytes + 16);
        const auto* colourBytes = reinterpret_cast<const std::uint8_t*>(&colour);
        level.vertices.insert(level.vertices.end(), colourBytes, colourBytes + 4);
    }
    level.indices = {0, 1, 2, 2, 1, 3};
    level.attributes = {{Tag("ATTR"), {0, 0, 2, 0, 4}}};
    quad.levels.push_back(level);
    const auto& object = Load("quad.3do", quad);
    CMatrix4x4 left, right;
    // The 60-pixel quad lands at x 20..80, y 30..90 for the left copy and at x 200..260, y
    // 150..210 for the right one.
    left.m[3][0] = 20.0f;
    left.m[3][1] = 30.0f;
    right.m[3][0] = 200.0f;
    right.m[3][1] = 150.0f;
    Mesh().AddMesh(object, left, nullptr);
    Mesh().AddMesh(object, right, nullptr);
    Mesh().Compile(kScreenFvf, 0, 0);
    ASSERT_EQ(2u, Mesh().AttributeRangeNumber());

    IDirect3DDevice8* device = RenderDevice();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(D3D_OK, device->BeginScene());
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Culling is off so that the winding of the two triangles cannot hide either of them.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetVertexShader(Mesh().FVF());
    device->SetStreamSource(0, Mesh().VertexBuffer(), Mesh().VertexSize());
    // The base vertex index stays 0 because Compile has already rebased the indices to the merged
    // vertex buffer.
    device->SetIndices(Mesh().IndexBuffer(), 0);
    // Forgets earlier draws, so that the count checked after the scene covers only the loop below.
    Device().draws.clear();
    for (unsigned i = 0; i < Mesh().AttributeRangeNumber(); ++i)
    {
        const SAttributeRange& range = Mesh()._AttributeRange(i);
        // Ranges count faces while the call wants a first index, three per triangle: the second
        // quad starts at face 2 and so at index 6.
        ASSERT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, range.vertexStart, range.vertexCount,
                                                       3 * range.faceStart, range.faceCount));
    }
    ASSERT_EQ(D3D_OK, device->EndScene());
    EXPECT_EQ(2u, Device().draws.size());
    // The first two points lie inside the left and right quads. The others lie near two corners of
    // the frame and between the quads, where the black of the clear must remain.
    struct SProbe
    {
        int x, y;
        D3DCOLOR colour;
    } probes[] = {{50, 60, 0xFFFF0000},
                  {230, 180, 0xFFFF0000},
                  {10, 10, 0xFF000000},
                  {150, 120, 0xFF000000},
                  {300, 230, 0xFF000000}};
    bool matched = true;
    for (const SProbe& p : probes)
    {
        // Alpha is forced to opaque before the comparison, so only the colour channels are tested.
        const D3DCOLOR pixel = BackBufferPixel(p.x, p.y) | 0xFF000000;
        EXPECT_EQ(p.colour, pixel) << p.x << "," << p.y;
        matched = matched && pixel == p.colour;
    }
    // The frame is saved as a picture only when a probe failed. The bytes go out in the order
    // blue, green, red, with alpha fixed at 0xFF.
    if (!matched)
    {
        std::vector<std::uint8_t> frame;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
            {
                const D3DCOLOR c = BackBufferPixel(x, y);
                frame.insert(frame.end(), {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), 0xFF});
            }
        NPngWriter::Write((m_files->Folder().parent_path() / "vendral-compiled-mesh.png").string(), 320, 240, frame);
    }
    // The device holds references to bound buffers; unbinding them lets the buffers go when
    // TearDown drops the mesh.
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
}

TEST_F(CompiledMeshTest, RecordsSharingVerticesGetRoomForEachCopy)
{
    // Two records over the same three vertices: each is appended with its own copy, so the buffer needs six
    // vertices where the level holds three, and nothing is written past it.
    SObject shared = PlacedMesh(1, {0, 1}, 0.0f);
    // The second record's indices run forwards where the first's run backwards, so the two copies
    // can be told apart in the merged index buffer.
    shared.levels[0].indices = {2, 1, 0, 0, 1, 2};
    shared.levels[0].attributes = {{Tag("ATTR"), {0, 0, 1, 0, 3}}, {Tag("ATTR"), {1, 1, 1, 0, 3}}};
    const auto& object = Load("shared.3do", shared);
    Mesh().AddMesh(object, CMatrix4x4(), nullptr);
    Mesh().AddMesh(object, CMatrix4x4(), nullptr);
    Mesh().Compile(kPlacedFvf, 0, 0);
    EXPECT_EQ(12u, Mesh().VertexNumber());
    EXPECT_EQ(12u, Mesh().IndexNumber());
    EXPECT_EQ((std::vector<SCreation>{{12 * 16, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED}}), Device().vertexBufferCreations);
    ExpectRanges({{0, 0, 1, 0, 3}, {1, 1, 1, 3, 3}, {2, 2, 1, 6, 3}, {3, 3, 1, 9, 3}}, Ranges());
    // The four copies start at vertices 0, 3, 6 and 9. The second record's 0, 1, 2 becomes 3, 4, 5
    // in the first placement and 9, 10, 11 in the second.
    EXPECT_EQ((std::vector<std::uint16_t>{2, 1, 0, 3, 4, 5, 8, 7, 6, 9, 10, 11}), Indices());
    const std::vector<SPlacedVertex> vertices = Vertices();
    // Each group of three repeats the source x values 0, 1, 2, so vertex 7 must have x = 1. A copy
    // that was skipped or overwritten would break the pattern.
    for (unsigned i = 0; i < 12; ++i)
        EXPECT_EQ(float(i % 3), vertices[i].x) << i;
}
