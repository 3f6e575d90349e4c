// Progressive meshes from the layer's stream form: the levels between the base mesh and the finest, what a
// malformed stream gets, and the memory stream that hands the bytes over. The streams are written here by hand,
// word by word, as PMeshFormat.md lays them out.
#include "DeviceFixture.h"
#include "PngWriter.h"
#include "d3dx8.h"
#include "objidl.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The stream's words, little-endian, as the format's tables list them.
class CPMeshStreamBytes
{
public:
    // Returning the object lets calls chain, as in Float(x).Float(y).Float(z), which writes the
    // words in reading order.
    CPMeshStreamBytes& Word(std::uint32_t word)
    {
        // The lowest byte goes first whatever the host's byte order: 0x534D5056 leaves as 56 50 4D
        // 53, which reads "VPMS" in the stream.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<BYTE>(word >> shift));
        return *this;
    }
    CPMeshStreamBytes& Float(float value)
    {
        std::uint32_t word = 0;
        // The float's bits are copied, not its value converted: 1.0f becomes the word 0x3F800000,
        // and Word then orders its bytes.
        std::memcpy(&word, &value, 4);
        return Word(word);
    }
    CPMeshStreamBytes& Words(std::initializer_list<std::uint32_t> words)
    {
        for (std::uint32_t word : words)
            Word(word);
        return *this;
    }
    std::vector<BYTE> bytes;
};

// The format's example: a square of two faces, and one split off vertex 2 that passes corner 1 of face 1 to the
// new vertex 4 and adds the face (0, 2, 4).
struct SRoof
{
    std::uint32_t magic = 0x534D5056; // "VPMS"
    std::uint32_t version = 1;
    std::uint32_t fvf = D3DFVF_XYZ;
    // Bytes per vertex, three floats of position; it has to agree with fvf, and one of the
    // malformed cases breaks that agreement.
    std::uint32_t size = 12;
    // Counted at the finest level. The base mesh has this many less one for each split: 5 - 1 = 4.
    std::uint32_t vertices = 5;
    std::uint32_t splits = 1;
    std::uint32_t faces = 2;
    // Four words a face: three corners and a fourth word that is 0 here. Vertex 4 may not appear,
    // since only the split adds it.
    std::vector<std::uint32_t> baseFaces = {0, 1, 2, 0, 0, 2, 3, 0};
    std::uint32_t parent = 2;
    // Pairs of a face and one of its corners, 0 to 2. The corner named must hold the parent before
    // the split, as corner 1 of (0, 2, 3) holds vertex 2.
    std::vector<std::uint32_t> moves = {1, 1};
    std::vector<std::uint32_t> added = {0, 2, 4, 0};

    // The header words go out as they stand, while the counts of moves and added faces come from
    // the vectors' lengths. A test can therefore make the header disagree with the body, yet
    // lengthen a list and keep its count right. Five positions and one split record are written
    // whatever the header says. Unchanged, the stream is 39 words, or 156 bytes.
    std::vector<BYTE> Bytes() const
    {
        CPMeshStreamBytes out;
        out.Words({magic, version, fvf, size, vertices, splits, faces});
        const float positions[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 1.5f, 0}};
        for (const auto& position : positions)
            for (float value : position)
                out.Float(value);
        for (std::uint32_t word : baseFaces)
            out.Word(word);
        out.Words({parent, static_cast<std::uint32_t>(moves.size() / 2)});
        for (std::uint32_t word : moves)
            out.Word(word);
        out.Word(static_cast<std::uint32_t>(added.size() / 4));
        for (std::uint32_t word : added)
            out.Word(word);
        return out.bytes;
    }
};

// Gives a new stream holding the bytes, placed at its start; the caller releases it. The write
// leaves the position at the end, so without the seek back a loader would find nothing to read. An
// empty vector gives an empty stream.
IStream* StreamOf(const std::vector<BYTE>& bytes)
{
    IStream* stream = nullptr;
    EXPECT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    ULONG written = 0;
    EXPECT_EQ(S_OK, stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written));
    EXPECT_EQ(bytes.size(), written);
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    return stream;
}

// A seek by zero from the current place moves nothing and reports where the stream stands.
std::uint64_t PositionOf(IStream* stream)
{
    ULARGE_INTEGER at{};
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &at);
    return at.QuadPart;
}

// Reads the indices of the level the mesh is set to at the moment, three for each of its current
// faces. They are read as 16-bit words, so the mesh must have been loaded without D3DXMESH_32BIT.
std::vector<DWORD> IndicesOf(ID3DXPMesh* mesh)
{
    BYTE* bytes = nullptr;
    EXPECT_EQ(D3D_OK, mesh->LockIndexBuffer(D3DLOCK_READONLY, &bytes));
    std::vector<DWORD> indices;
    for (DWORD i = 0; i < mesh->GetNumFaces() * 3; ++i)
    {
        WORD index = 0;
        std::memcpy(&index, bytes + i * 2, 2);
        indices.push_back(index);
    }
    mesh->UnlockIndexBuffer();
    return indices;
}
} // namespace

TEST_F(CDeviceTest, AProgressiveMeshKeepsItsLevelsBetweenTheBaseMeshAndTheFinest)
{
    std::vector<BYTE> bytes = SRoof().Bytes();
    // Taken before the two extra bytes are added: the load must stop at 156, not at the stream's
    // end of 158.
    const std::size_t meshLength = bytes.size();
    bytes.insert(bytes.end(), {0xAA, 0xBB}); // what follows the mesh in the stream stays for its reader
    IStream* stream = StreamOf(bytes);
    // Neither this pointer nor the count of 7 is a plausible answer, so the null and the zero
    // expected below can only have been written by the load.
    ID3DXBuffer* materials = reinterpret_cast<ID3DXBuffer*>(1);
    DWORD materialCount = 7;
    ID3DXPMesh* mesh = nullptr;
    // In the managed pool, to be drawn (the layer draws from no system-memory buffer).
    ASSERT_EQ(D3D_OK, D3DXLoadPMeshFromStream(stream, D3DXMESH_MANAGED, m_device, &materials, &materialCount, &mesh));
    EXPECT_EQ(meshLength, PositionOf(stream));
    EXPECT_EQ(nullptr, materials);
    EXPECT_EQ(0u, materialCount);
    EXPECT_EQ(D3DFVF_XYZ, mesh->GetFVF());
    // The limits come from the header and the split: 5 vertices less 1 split is 4, and 2 base
    // faces plus the 1 added is 3.
    EXPECT_EQ(4u, mesh->GetMinVertices());
    EXPECT_EQ(5u, mesh->GetMaxVertices());
    EXPECT_EQ(2u, mesh->GetMinFaces());
    EXPECT_EQ(3u, mesh->GetMaxFaces());

    // The split turns face 1 from (0, 2, 3) into (0, 4, 3) by passing its corner 1 from vertex 2
    // to 4, then appends (0, 2, 4).
    const std::vector<DWORD> finest = {0, 1, 2, 0, 4, 3, 0, 2, 4};
    const std::vector<DWORD> base = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(5u, mesh->GetNumVertices()) << "loaded at the finest level";
    EXPECT_EQ(finest, IndicesOf(mesh));
    const struct
    {
        const char* what;
        std::function<HRESULT()> call;
        DWORD vertices;
        // A reference to one of the two lists above, which therefore have to outlive the table.
        const std::vector<DWORD>& indices;
    } steps[] = {
        {"four vertices", [&] { return mesh->SetNumVertices(4); }, 4, base},
        {"five vertices", [&] { return mesh->SetNumVertices(5); }, 5, finest},
        {"no vertex: the base mesh", [&] { return mesh->SetNumVertices(0); }, 4, base},
        {"more than it has: the finest", [&] { return mesh->SetNumVertices(50); }, 5, finest},
        {"two faces", [&] { return mesh->SetNumFaces(2); }, 4, base},
        {"three faces", [&] { return mesh->SetNumFaces(3); }, 5, finest},
        {"one face: the base mesh", [&] { return mesh->SetNumFaces(1); }, 4, base},
        {"a thousand faces", [&] { return mesh->SetNumFaces(1000); }, 5, finest},
    };
    // The steps share one mesh and alternate between the levels, starting from the finest, so each
    // call has to change the level; a call that did nothing would leave the previous step's counts
    // and indices.
    for (const auto& s : steps)
    {
        ASSERT_EQ(D3D_OK, s.call()) << s.what;
        EXPECT_EQ(s.vertices, mesh->GetNumVertices()) << s.what;
        EXPECT_EQ(s.indices.size() / 3, mesh->GetNumFaces()) << s.what;
        EXPECT_EQ(s.indices, IndicesOf(mesh)) << s.what;
    }

    // Drawn flat in white over the window: the roof's tip above the square shows only at the finest level. The
    // projection maps x 0..1 to the window's middle half and y 0..1.5 to rows 56 up to 8.
    const D3DMATRIX identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The last row moves the roof by (-0.5, -0.75, 0.5). The point (0.75, 0.25) lands at clip
    // (0.25, -0.5), which is pixel (1.25 * 32, 1.5 * 32) = (40, 48); z becomes 0.5, inside the
    // depth range.
    const D3DMATRIX projection = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5f, -0.75f, 0.5f, 1};
    m_device->SetTransform(D3DTS_WORLD, &identity);
    m_device->SetTransform(D3DTS_VIEW, &identity);
    m_device->SetTransform(D3DTS_PROJECTION, &projection);
    // The vertices carry neither normal nor colour; unlit, their diffuse colour defaults to white.
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    for (DWORD vertices : {4u, 5u})
    {
        ASSERT_EQ(D3D_OK, mesh->SetNumVertices(vertices));
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
        m_device->BeginScene();
        ASSERT_EQ(D3D_OK, mesh->DrawSubset(0));
        m_device->EndScene();
        if (const char* folder = std::getenv("VENDRAL_FRAME_DIR"))
            NPngWriter::Write(std::string(folder) + "/pmesh_" + std::to_string(vertices) + ".png", kSize, kSize,
                              Frame());
        // (0.75, 0.25) in the square, (0.6, 1.2) in the face the split adds.
        EXPECT_TRUE(PixelNear(40, 48, 0xFFFFFF)) << vertices;
        // Clip (0.1, 0.45) is pixel (35, 17). With four vertices no face reaches it and the clear
        // colour remains.
        EXPECT_TRUE(PixelNear(35, 17, vertices == 5 ? 0xFFFFFF : 0x203040)) << vertices;
    }
    // The device lets go of the buffers the draw may have left bound, so that releasing the mesh
    // can bring its count to zero.
    m_device->SetStreamSource(0, nullptr, 0);
    m_device->SetIndices(nullptr, 0);
    EXPECT_EQ(0u, mesh->Release());
    EXPECT_EQ(0u, stream->Release());
}

TEST_F(CDeviceTest, AMalformedProgressiveMeshIsRefusedAndTheStreamStaysWhereItWas)
{
    // Each case changes one thing in an otherwise sound roof, so the refusal can be laid to that
    // change. The last two counts also try the arithmetic: 0x40000000 vertices of 12 bytes are 3 *
    // 2^32 bytes, which is 0 when kept in 32 bits.
    const struct
    {
        const char* what;
        std::function<void(SRoof&)> change;
    } cases[] = {
        {"another magic", [](SRoof& r) { r.magic = 0x534D5057; }},
        {"version 2", [](SRoof& r) { r.version = 2; }},
        {"a size other than the format's", [](SRoof& r) { r.size = 16; }},
        {"a transformed position", [](SRoof& r) { r.fvf = D3DFVF_XYZRHW; }},
        {"two vertices", [](SRoof& r) { r.vertices = 2; }},
        {"more splits than vertices past three", [](SRoof& r) { r.splits = 3; }},
        {"no base face", [](SRoof& r) { r.faces = 0; }},
        {"a base face of a split's vertex", [](SRoof& r) { r.baseFaces[2] = 4; }},
        {"a split off the vertex it adds", [](SRoof& r) { r.parent = 4; }},
        {"a corner that is not the parent's",
         [](SRoof& r) {
             // Corner 0 of face 1 holds vertex 0, while the split's parent is vertex 2.
             r.moves = {1, 0};
         }},
        {"a fourth corner",
         [](SRoof& r) {
             // A face has corners 0 to 2.
             r.moves = {1, 3};
         }},
        {"a corner of a face not yet there",
         [](SRoof& r) {
             // Before the split there are faces 0 and 1; face 2 is the one the split itself adds.
             r.moves = {2, 1};
         }},
        {"the same corner twice",
         [](SRoof& r) {
             r.moves = {1, 1, 1, 1};
         }},
        {"a face of a vertex not yet added",
         [](SRoof& r) {
             // With five vertices in all the indices end at 4.
             r.added = {0, 2, 5, 0};
         }},
        {"more vertices than the stream holds", [](SRoof& r) { r.vertices = 0x40000000; }},
        {"more faces than the stream holds", [](SRoof& r) { r.faces = 0x7FFFFFFF; }},
    };
    // Spans both loops, so the check at the end covers what the refused loads report.
    CLogCapture log;
    for (const auto& c : cases)
    {
        SRoof roof;
        c.change(roof);
        // The mesh begins at byte 3, which tells a loader that returns to where it started from
        // one that rewinds to 0.
        std::vector<BYTE> bytes = {0x11, 0x22, 0x33};
        const std::vector<BYTE> mesh = roof.Bytes();
        bytes.insert(bytes.end(), mesh.begin(), mesh.end());
        IStream* stream = StreamOf(bytes);
        LARGE_INTEGER three{};
        three.QuadPart = 3;
        stream->Seek(three, STREAM_SEEK_SET, nullptr);
        // A marker that is not null: a refused load has to overwrite it with null.
        ID3DXPMesh* loaded = reinterpret_cast<ID3DXPMesh*>(1);
        EXPECT_EQ(D3DXERR_INVALIDDATA,
                  D3DXLoadPMeshFromStream(stream, D3DXMESH_SYSTEMMEM, m_device, nullptr, nullptr, &loaded))
            << c.what;
        EXPECT_EQ(nullptr, loaded) << c.what;
        EXPECT_EQ(3u, PositionOf(stream)) << c.what;
        stream->Release();
    }
    // Every cut of a sound stream is refused, and nothing past the cut is read.
    const std::vector<BYTE> whole = SRoof().Bytes();
    // Runs through the 156 lengths from an empty stream to one a single byte short, so cuts fall
    // inside words as well as between the parts.
    for (std::size_t size = 0; size < whole.size(); ++size)
    {
        IStream* stream = StreamOf(std::vector<BYTE>(whole.begin(), whole.begin() + static_cast<long>(size)));
        ID3DXPMesh* loaded = nullptr;
        ASSERT_EQ(D3DXERR_INVALIDDATA,
                  D3DXLoadPMeshFromStream(stream, D3DXMESH_SYSTEMMEM, m_device, nullptr, nullptr, &loaded))
            << "cut at " << size;
        stream->Release();
    }
    EXPECT_FALSE(log.Lines().empty());
}

// 16-bit indices reach 65,536 vertices: one more needs D3DXMESH_32BIT.
TEST_F(CDeviceTest, AProgressiveMeshBeyondSixteenBitIndicesNeedsWideIndices)
{
    CPMeshStreamBytes out;
    // 65,537 vertices, the last with index 0x10000, one more than a 16-bit index can hold.
    const std::uint32_t vertices = 0x10001;
    // No splits and one face, so the stream ends after the base face and the base mesh is also the
    // finest level.
    out.Words({0x534D5056, 1, D3DFVF_XYZ, 12, vertices, 0, 1});
    for (std::uint32_t v = 0; v < vertices; ++v)
        out.Float(static_cast<float>(v)).Float(0.0f).Float(0.0f);
    // The face uses the last vertex, so its index would come out as 0 if it were cut to 16 bits.
    out.Words({0, 1, 0x10000, 0});
    CLogCapture log;
    // The same bytes are loaded twice from fresh streams; the wide-index option is the difference
    // that decides the result.
    for (const DWORD options : {DWORD{D3DXMESH_SYSTEMMEM}, DWORD{D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT}})
    {
        IStream* stream = StreamOf(out.bytes);
        ID3DXPMesh* loaded = nullptr;
        const HRESULT result = D3DXLoadPMeshFromStream(stream, options, m_device, nullptr, nullptr, &loaded);
        if (options & D3DXMESH_32BIT)
        {
            ASSERT_EQ(D3D_OK, result);
            EXPECT_EQ(vertices, loaded->GetNumVertices());
            EXPECT_EQ(0u, loaded->Release());
        }
        else
        {
            EXPECT_EQ(D3DXERR_INVALIDDATA, result);
            EXPECT_EQ(nullptr, loaded);
        }
        stream->Release();
    }
}

// One stream is followed through writing, a gap, reading and seeking; the later numbers depend on
// the earlier steps, which leave it seven bytes long.
TEST(MemoryStreamTest, TheStreamGrowsAsItIsWrittenAndReadsWhatItHolds)
{
    IStream* stream = nullptr;
    int block = 0;
    EXPECT_EQ(E_INVALIDARG, CreateStreamOnHGlobal(&block, TRUE, &stream)) << "a block of the caller's";
    EXPECT_EQ(nullptr, stream);
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    const BYTE text[] = {'a', 'b', 'c', 'd'};
    ASSERT_EQ(S_OK, stream->Write(text, 4, nullptr));
    LARGE_INTEGER move{};
    // Two bytes past the four written. The next byte goes to offset 6, which makes the length 7
    // and leaves offsets 4 and 5 as a gap.
    move.QuadPart = 6;
    ULARGE_INTEGER at{};
    ASSERT_EQ(S_OK, stream->Seek(move, STREAM_SEEK_SET, &at));
    EXPECT_EQ(6u, at.QuadPart) << "past the end is a place to write";
    ASSERT_EQ(S_OK, stream->Write(text, 1, nullptr));
    // Seven back from an end at 7 is the start; this also proves the length.
    move.QuadPart = -7;
    ASSERT_EQ(S_OK, stream->Seek(move, STREAM_SEEK_END, &at));
    EXPECT_EQ(0u, at.QuadPart);
    BYTE read[10] = {};
    ULONG count = 0;
    // Ten bytes are asked for and seven exist: a short read still succeeds, and the count tells
    // how much came.
    ASSERT_EQ(S_OK, stream->Read(read, sizeof read, &count));
    EXPECT_EQ(7u, count);
    EXPECT_EQ(0, std::memcmp(read, "abcd\0\0a", 7)) << "the gap reads as zeros";
    ASSERT_EQ(S_OK, stream->Read(read, sizeof read, &count));
    EXPECT_EQ(0u, count) << "the end is no error";
    // 7 - 8 would be offset -1.
    move.QuadPart = -8;
    EXPECT_EQ(STG_E_INVALIDFUNCTION, stream->Seek(move, STREAM_SEEK_END, nullptr)) << "before the start";
    // The origins are 0 to 2, so 3 names none.
    EXPECT_EQ(STG_E_INVALIDFUNCTION, stream->Seek(LARGE_INTEGER{}, 3, nullptr));
    IUnknown* same = nullptr;
    ASSERT_EQ(S_OK, stream->QueryInterface(IID_IStream, reinterpret_cast<void**>(&same)));
    // The query added a reference, so this release leaves 1, and the one below leaves 0.
    EXPECT_EQ(2u, same->Release() + 1);
    EXPECT_EQ(0u, stream->Release());
}
