// The 3D object reader: the layout of every chunk, the checks it makes and the files it refuses.
#include "MeshFixture.h"
#include "MeshSamples.h"
#include "Resrc3DObject.h"
#include "ResrcBlendShape.h"
#include "ResrcBspMesh.h"
#include "ResrcMesh.h"
#include "ResrcPMesh.h"
#include "ResrcSkinnedMesh.h"
#include "ResrcUser.h"

#include <cstring>
#include <stdexcept>

using namespace NMeshWriter;

namespace
{
// The object read straight from exactly the file's bytes, as the fuzz target reads it.
struct SDirectRead
{
    // Takes its own copy of the file, so a test can pass the temporary that WriteObject returns.
    explicit SDirectRead(const Bytes& file) : bytes(file) {}
    // The object's pointers lead into this copy, so it is declared before object and destroyed
    // after it.
    Bytes bytes;
    // Stays null when the constructor throws, because the assignment is then never reached.
    std::unique_ptr<CResrc3DObject> object;
    // Where the cursor stood when the constructor finished; it stays 0 after a refusal. When it
    // equals bytes.size(), the reader has taken in the whole file.
    std::size_t offset = 0;

    // Builds the object inside CatchResrcError, so a refusal comes back as a value whose thrown
    // and id can be checked instead of ending the test.
    SResrcError Read()
    {
        return CatchResrcError(
            [&]
            {
                CByteReader cursor(bytes.data(), bytes.size());
                object = std::make_unique<CResrc3DObject>("direct.3do", cursor);
                offset = cursor.Offset();
            });
    }
};

std::size_t OffsetIn(const CResrc3DObject& object, const void* at)
{
    // Header points just past the 8 bytes of tag and version, so 8 is taken off to get back to the
    // file's first byte. The centre, 8 bytes into the header, comes out as 16. The pointer must
    // lie in the same image as the header, or the subtraction means nothing.
    return static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - (object.Header() - 8));
}

class MeshReaderTest : public ::testing::Test
{
protected:
    // Mounts the file and asks the manager for it.
    CResrc3DObject* Load(const std::string& name, const Bytes& bytes)
    {
        m_files.Add(name, bytes);
        m_files.Mount();
        // The cast relies on type 1 being the 3D object. The caller holds one reference and must
        // give it back with Release, which also lets the file's mapping go.
        return static_cast<CResrc3DObject*>(m_files.Manager().GetResource(name.c_str(), 1, nullptr, false));
    }

    // Asks for the file as Load does, but hands back the error. In these tests id 4 marks a broken
    // layout, 3 a wrong version and -1 a failure that carries a system result.
    SResrcError LoadError(const std::string& name, const Bytes& bytes)
    {
        m_files.Add(name, bytes);
        m_files.Mount();
        return CatchResrcError([&] { m_files.Manager().GetResource(name.c_str(), 1, nullptr, false); });
    }

    CArchiveFiles m_files;
};
} // namespace

TEST_F(MeshReaderTest, TagAndVersionAreWordsOfReversedCharacters)
{
    Bytes file = WriteObject(SamplePlainMesh());
    // The good file's first 8 bytes are pinned before the cases overwrite them; otherwise a change
    // in the writer could make the cases fail for another reason.
    ASSERT_EQ((Bytes{0x4F, 0x44, 0x33, 0x20, 0x30, 0x30, 0x2E, 0x32}), Bytes(file.begin(), file.begin() + 8));
    CResrc3DObject* object = Load("good.3do", file);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(1u, object->MeshType());
    m_files.Manager().Release(object);

    struct SCase
    {
        const char* name;
        // Replaces the start of the file: 4 bytes for the tag alone, or 8 for a good tag followed
        // by a version that differs from the good one in its first byte.
        Bytes head;
        long id;
    } cases[] = {
        {"forward.3do", {0x20, 0x33, 0x44, 0x4F}, 4},
        {"version.3do", {0x4F, 0x44, 0x33, 0x20, 0x31, 0x30, 0x2E, 0x32}, 3},
    };
    for (const SCase& c : cases)
    {
        Bytes broken = file;
        std::copy(c.head.begin(), c.head.end(), broken.begin());
        const SResrcError error = LoadError(c.name, broken);
        EXPECT_EQ(c.id, error.id) << c.name;
        EXPECT_NE(std::string::npos, error.info.find(std::string("File: ") + c.name + "\n")) << error.info;
        // A refused file must leave nothing behind, neither an entry in the manager nor a mapping
        // in the archive.
        EXPECT_FALSE(m_files.Manager().IsLoaded(c.name));
        EXPECT_FALSE(m_files.Mapped(c.name));
    }
}

// An unknown type is no error: the header is read and the type kept, but the object has no mesh
// data and no collision geometry. Code that takes any 3D object must therefore test MeshData for
// null.
TEST_F(MeshReaderTest, UnknownDataTypeLoadsWithoutMeshData)
{
    SObject odd = SamplePlainMesh();
    odd.dataType = 7;
    CResrc3DObject* object = Load("odd.3do", WriteObject(odd));
    EXPECT_EQ(7u, object->MeshType());
    EXPECT_EQ(nullptr, object->MeshData());
    EXPECT_FALSE(object->CollisionTriangles());
    m_files.Manager().Release(object);
}

TEST_F(MeshReaderTest, IndexBlockIsPaddedToAnEvenCount)
{
    // The level starts after 72 header bytes, 8 of the effect table and 16 of the chunk head: offset 96.
    struct SCase
    {
        std::vector<std::uint16_t> indices;
        // The 28 is the level's own head, so the indices start at 124. Three indices take 6 bytes
        // and end at 130, and 2 bytes of padding bring the vertices to 132. Six indices take 12
        // bytes and end at 136, where the vertices follow at once.
        std::size_t vertexOffset;
    } cases[] = {{{0, 1, 2}, 96 + 28 + 6 + 2}, {{0, 1, 2, 3, 4, 5}, 96 + 28 + 12}};
    for (const SCase& c : cases)
    {
        SObject mesh = SamplePlainMesh();
        mesh.levels[0].indices = c.indices;
        // The sample's second record covers the second face, which the level of three indices does
        // not have; keeping it would get that file refused. The level of six shows that a face
        // without a record is accepted.
        mesh.levels[0].attributes.resize(1);
        SDirectRead read(WriteObject(mesh));
        ASSERT_FALSE(read.Read().thrown);
        const CResrcBaseMeshLOD* level = static_cast<CResrcMesh*>(read.object->MeshData())->LOD(0);
        EXPECT_EQ(96u + 28, OffsetIn(*read.object, level->IndexData()));
        EXPECT_EQ(c.vertexOffset, OffsetIn(*read.object, level->VertexData()));
        // The cursor must end exactly at the end of the file, so a wrong padding rule cannot hide
        // behind left-over bytes.
        EXPECT_EQ(read.bytes.size(), read.offset);
    }
}

// The header and the table of two effects take 80 bytes and the chunk head 16, so the file ends at
// 96 and so must the cursor. A mesh with no levels is valid; it has no last level to give
// collision triangles from.
TEST_F(MeshReaderTest, MeshWithoutLevelsReadsNothingPastItsHead)
{
    SObject mesh = SamplePlainMesh();
    mesh.levels.clear();
    SDirectRead read(WriteObject(mesh));
    ASSERT_EQ(80u + 16, read.bytes.size());
    ASSERT_FALSE(read.Read().thrown);
    EXPECT_EQ(80u + 16, read.offset);
    EXPECT_EQ(0u, static_cast<CResrcMesh*>(read.object->MeshData())->LODNumber());
    EXPECT_FALSE(read.object->CollisionTriangles());
}

TEST_F(MeshReaderTest, BoneNamesArePackedAndThenPadded)
{
    // The chunk starts at 80; its head and bone count end at 100.
    struct SCase
    {
        std::vector<std::string> names;
        // Names start at 100, are stored with their terminators, and are padded until the offset
        // is a multiple of 16. A and BC take 2 + 3 bytes and end at 105, so the matrices start at
        // 112. Eleven characters end exactly at 112 and need no padding; twelve end at 113 and
        // push the matrices to 128. Even an empty list is padded, from 100 to 112.
        std::size_t matrices;
    } cases[] = {{{"A", "BC"}, 112}, {{}, 112}, {{"ABCDEFGHIJK"}, 112}, {{"ABCDEFGHIJKL"}, 128}};
    for (const SCase& c : cases)
    {
        SObject skinned = SampleSkinnedMesh();
        skinned.bones.clear();
        for (const std::string& name : c.names)
            skinned.bones.push_back({name, {}});
        // The sample's first fragment refers to bones, and those indices would be out of range
        // once the bone list is replaced. One fragment over one face and three vertices, with no
        // bones, stays valid for every list here.
        skinned.levels[0].fragments = {SFragment{Tag("FRAG"), {0, 0, 1, 0, 3}, {}}};
        SDirectRead read(WriteObject(skinned));
        ASSERT_FALSE(read.Read().thrown) << c.names.size();
        auto* mesh = static_cast<CResrcSkinnedMesh*>(read.object->MeshData());
        ASSERT_EQ(c.names.size(), mesh->BoneNumber());
        // Only the address is used, because with an empty list there is no matrix there to read.
        EXPECT_EQ(c.matrices, OffsetIn(*read.object, mesh->BoneMatrix(0)));
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_STREQ(c.names[i].c_str(), mesh->BoneName(static_cast<unsigned>(i)));
    }
    SDirectRead two(WriteObject(SampleSkinnedMesh()));
    ASSERT_FALSE(two.Read().thrown);
    auto* mesh = static_cast<CResrcSkinnedMesh*>(two.object->MeshData());
    EXPECT_EQ(100u, OffsetIn(*two.object, mesh->BoneName(0)));
    // The second name follows the first one's terminator directly: the padding comes once, after
    // the last name, and not between names.
    EXPECT_EQ(102u, OffsetIn(*two.object, mesh->BoneName(1)));
    EXPECT_EQ(3.0f, mesh->BoneMatrix(1)->m[3][0]);
}

// The tag of the second record is not compared, so a foreign word there still loads, while the
// same word in the first record is refused with id 4. Skinned fragments differ: the refusal cases
// below include a wrong tag on the second one.
TEST_F(MeshReaderTest, OnlyTheFirstAttributeRecordIsTagged)
{
    SObject mesh = SamplePlainMesh();
    mesh.levels[0].attributes[1].tag = Tag("XXXX");
    SDirectRead read(WriteObject(mesh));
    EXPECT_FALSE(read.Read().thrown);
    mesh = SamplePlainMesh();
    mesh.levels[0].attributes[0].tag = Tag("XXXX");
    SDirectRead first(WriteObject(mesh));
    EXPECT_EQ(4, first.Read().id);
}

TEST_F(MeshReaderTest, BspLeafEndsWhenItsFacesAreCovered)
{
    SObject bsp = SampleBspMesh();
    // The level claims far more faces than its leaf holds. The reader must find the end of the
    // block by walking it, not from this count, which serves only as an upper limit.
    bsp.bspLevels[0].faceCount = 100;
    SDirectRead read(WriteObject(bsp));
    ASSERT_FALSE(read.Read().thrown);
    CResrcBspMeshLOD* level = static_cast<CResrcBspMesh*>(read.object->MeshData())->LOD(0);
    // A node, then a leaf of -5 with groups of 2 and 3 faces: the block ends after the second group.
    EXPECT_EQ(24u + 4 + (4 + 12) + (4 + 18), level->BspDataSize());
    const auto* block = static_cast<const std::uint8_t*>(level->BspData());
    // The first two words of the root node, then the word that opens the leaf at byte 24.
    std::int32_t words[3];
    std::memcpy(words, block, 8);
    std::memcpy(words + 2, block + 24, 4);
    // Children are byte offsets from the start of the block. Here one leads to the leaf at 24, and
    // the 0 stands for no child: followed as an offset, it would lead back to the root.
    EXPECT_EQ(24, words[0]);
    EXPECT_EQ(0, words[1]);
    // A negative word marks a leaf and gives its face count with the sign turned, so this leaf
    // ends once its groups have covered 5 faces.
    EXPECT_EQ(-5, words[2]);
    // Taken from the level's head, 100 faces of 3 indices, although the leaf holds only 5 faces.
    EXPECT_EQ(300u, level->IndexNumber());
    EXPECT_EQ(6u, level->VertexNumber());
    EXPECT_EQ(6u * 12, level->VertexDataSize());
    EXPECT_EQ(12u, level->VertexSize());
    EXPECT_EQ(0x11u, level->BspParam1());
    EXPECT_EQ(0x22u, level->BspParam2());
    EXPECT_EQ(0x002u, level->FVF());
    // The block follows the 6 vertices of 12 bytes directly, with no padding between them.
    EXPECT_EQ(OffsetIn(*read.object, level->VertexData()) + 72, OffsetIn(*read.object, level->BspData()));
}

// Nodes may share a child: only a child that leads back onto its own path is refused, and the shared leaf's
// faces count once against the level's.
TEST_F(MeshReaderTest, BspNodesMayShareASubtree)
{
    SObject both = SampleBspMesh();
    // Both children of the root now lead to the same leaf.
    both.bspLevels[0].records[0].back = 1;
    SObject diamond = SampleBspMesh();
    SBspRecord inner;
    inner.front = 2;
    // The list on the right is built, with its copy of the leaf, before the old records are
    // replaced. The root then leads to the inner node and to the leaf, and the inner node leads to
    // the same leaf.
    diamond.bspLevels[0].records = {SBspRecord{}, inner, diamond.bspLevels[0].records[1]};
    diamond.bspLevels[0].records[0].front = 1;
    diamond.bspLevels[0].records[0].back = 2;
    for (const SObject& object : {both, diamond})
    {
        SDirectRead read(WriteObject(object));
        const SResrcError error = read.Read();
        EXPECT_FALSE(error.thrown) << error.info;
        ASSERT_NE(nullptr, read.object);
        // 15 indices are 5 faces, exactly what the leaf holds. Counted once for each path, the
        // leaf would come to 10 faces and the file would be refused.
        EXPECT_EQ(15u, static_cast<CResrcBspMesh*>(read.object->MeshData())->LOD(0)->IndexNumber());
    }
}

TEST_F(MeshReaderTest, BlendBatchesOf128WithEmptySections)
{
    SDirectRead read(WriteObject(SampleBlendShape()));
    ASSERT_FALSE(read.Read().thrown);
    auto* blend = static_cast<CResrcBlendShape*>(read.object->MeshData());
    EXPECT_EQ(2u, blend->BlendShapeNumber());
    const auto* block = static_cast<const std::uint8_t*>(static_cast<CResrcBlendShapeLOD*>(blend->LOD(0))->BlendData());
    // Copies the word out of the byte block, which avoids reading bytes through a pointer of
    // another type.
    auto word = [](const std::uint8_t* at)
    {
        std::uint32_t w;
        std::memcpy(&w, at, 4);
        return w;
    };
    EXPECT_EQ(2u, word(block + 8));
    EXPECT_EQ(2u, word(block + 12));
    // A batch opens with its own length, counted from that length word, so adding it to the first
    // batch at 24 gives the start of the second.
    const std::uint8_t* second = block + 24 + word(block + 24);
    // The sections start after the batch's 4-byte length, and each of the two read here gives its
    // own length in its first word.
    const std::uint8_t* bend = second + 4;
    const std::uint8_t* still = bend + word(bend);
    EXPECT_EQ(2u, word(bend + 12));
    EXPECT_EQ(0u, word(still + 8));
    EXPECT_EQ(0u, word(still + 12));
    // A section without vertices still has its head of 16 bytes. It must be present, because the
    // next section or batch is found by adding up lengths.
    EXPECT_EQ(16u, word(still));
    // The lengths must agree at every level: the end of the last section is also the end of its
    // batch and, on the next line, of the whole block.
    EXPECT_EQ(second + word(second), still + 16);
    EXPECT_EQ(block + word(block), still + 16);
}

TEST_F(MeshReaderTest, RangeCheckedAccessorsThrowOutOfRange)
{
    SDirectRead mesh(WriteObject(SamplePlainMesh(2)));
    ASSERT_FALSE(mesh.Read().thrown);
    auto* plain = static_cast<CResrcMesh*>(mesh.object->MeshData());
    // Index 1 is the last of the two levels, so the next index up is the first that must throw.
    EXPECT_NO_THROW(plain->LOD(1));
    try
    {
        plain->LOD(2);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        // The text counts as well as the type: it must name the vector whose range was exceeded.
        EXPECT_NE(std::string::npos, std::string(e.what()).find("vector"));
    }

    SDirectRead skin(WriteObject(SampleSkinnedMesh()));
    ASSERT_FALSE(skin.Read().thrown);
    auto* level = static_cast<CResrcSkinnedMeshLOD*>(static_cast<CResrcSkinnedMesh*>(skin.object->MeshData())->LOD(0));
    EXPECT_EQ(3u, level->FragmentBoneNumber(0));
    // A fragment without bones is in range and answers 0; only an index past the fragments throws.
    EXPECT_EQ(0u, level->FragmentBoneNumber(1));
    EXPECT_THROW(level->FragmentBoneNumber(2), std::out_of_range);
    EXPECT_THROW(level->FragmentRange(2), std::out_of_range);
    EXPECT_THROW(static_cast<CResrcSkinnedMesh*>(skin.object->MeshData())->BoneName(2), std::out_of_range);
    EXPECT_EQ(2u, level->AttributeRangeNumber());

    SDirectRead bsp(WriteObject(SampleBspMesh()));
    ASSERT_FALSE(bsp.Read().thrown);
    EXPECT_THROW(static_cast<CResrcBspMesh*>(bsp.object->MeshData())->LOD(1), std::out_of_range);
}

TEST_F(MeshReaderTest, HeaderFieldsPointIntoTheHeader)
{
    SObject mesh = SamplePlainMesh();
    mesh.flags = 1;
    mesh.center = {1.5f, -2, 3, 1};
    mesh.extent = {4, 5, 6, 0};
    CResrc3DObject* object = Load("crate.3do", WriteObject(mesh));
    EXPECT_EQ(1u, object->Flags());
    EXPECT_EQ(0, object->IsSuspended());
    // The file's flags word is 1 but this stays 0, so the two accessors must not be taken for one
    // another.
    EXPECT_EQ(0u, object->_Flags());
    EXPECT_EQ(8u + 8, OffsetIn(*object, object->Center()));
    EXPECT_EQ(8u + 24, OffsetIn(*object, object->SpcExt()));
    // The centre and the extent take 16 bytes each, from 8 to 40 in the header. The name starts at
    // 44 and has 20 bytes, which brings the header to 64 and, with tag and version, to 72.
    EXPECT_EQ(8u + 44, OffsetIn(*object, object->ObjectName()));
    EXPECT_EQ(1.5f, object->Center()[0]);
    EXPECT_EQ(6.0f, object->SpcExt()[2]);
    EXPECT_STREQ("Crate", object->ObjectName());
    EXPECT_EQ(2u, object->EffectNumber());
    EXPECT_EQ(0u, object->EffectIndex(21));
    EXPECT_EQ(1u, object->EffectIndex(22));
    // An id that is not in the table gives 0, the same answer as the first effect, so a caller
    // cannot tell the two apart by the result.
    EXPECT_EQ(0u, object->EffectIndex(99));
    const NGantrova::IResrc3DObject* asInterface = object;
    // The interface must reach the very same mesh data as the class does.
    EXPECT_EQ(object->MeshData(), asInterface->MeshData());
    m_files.Manager().Release(object);
}

TEST_F(MeshReaderTest, TwoSpellingsShareOneResourceOverOneMapping)
{
    m_files.Add("Ships/Hull.3do", WriteObject(SamplePlainMesh()));
    m_files.Mount();
    CResrcManager& manager = m_files.Manager();
    CBaseResrc* first = manager.GetResource("Ships\\Hull.3do", 1, nullptr, false);
    // Differs from the request before it both in its slash and in its letter case.
    CBaseResrc* second = manager.GetResource("ships/hull.3DO", 1, nullptr, false);
    EXPECT_EQ(first, second);
    EXPECT_EQ(2u, first->RefCount());
    EXPECT_EQ(arc_MappedName(m_files.Archive(), "ships/hull.3do"), first->ResrcName());
    // One of two references goes, so the mapping must stay. Only the second release may unmap the
    // file and drop the entry.
    manager.Release(first);
    EXPECT_TRUE(m_files.Mapped("Ships\\Hull.3do"));
    manager.Release(second);
    EXPECT_FALSE(m_files.Mapped("Ships\\Hull.3do"));
    EXPECT_FALSE(manager.IsLoaded("Ships\\Hull.3do"));
}

// A progressive mesh is made on the device (MeshBufferTest loads one there).
TEST_F(MeshReaderTest, WithoutADeviceAProgressiveMeshIsRefusedWithTheHoldersResult)
{
    const SResrcError error = LoadError("rock.3do", WriteObject(SampleProgressiveMesh()));
    EXPECT_EQ(-1, error.id);
    EXPECT_EQ(static_cast<long>(E_POINTER), error.result);
    EXPECT_NE(std::string::npos, error.info.find("No Direct3D device")) << error.info;
    EXPECT_NE(std::string::npos, error.info.find("File: rock.3do\n")) << error.info;
    EXPECT_FALSE(m_files.Manager().IsLoaded("rock.3do"));
    EXPECT_FALSE(m_files.Mapped("rock.3do"));
    // A stream longer than the file is a broken file, not a progressive mesh.
    SObject longer = SampleProgressiveMesh();
    // One byte more than the stream really has. The length must be checked before the device is
    // needed, or the answer would be -1 as above instead of 4.
    longer.streamLength = static_cast<std::uint32_t>(WriteProgressive(*longer.progressive).size() + 1);
    EXPECT_EQ(4, LoadError("longer.3do", WriteObject(longer)).id);
}

TEST_F(MeshReaderTest, CollisionTrianglesAreTheLastLevelOfAPlainMesh)
{
    SObject mesh = SamplePlainMesh(3);
    // Makes the last level smaller than the two before it, so the count of 3 below can only come
    // from level 2.
    mesh.levels[2].indices = {0, 1, 2};
    mesh.levels[2].attributes.resize(1);
    // Types 1 and 5 are both read as a plain mesh.
    for (int type : {1, 5})
    {
        mesh.dataType = static_cast<std::uint32_t>(type);
        SDirectRead read(WriteObject(mesh));
        ASSERT_FALSE(read.Read().thrown);
        const auto triangles = read.object->CollisionTriangles();
        ASSERT_TRUE(triangles);
        const CResrcBaseMeshLOD* third = static_cast<CResrcMesh*>(read.object->MeshData())->LOD(2);
        EXPECT_EQ(3u, triangles->indexCount);
        EXPECT_EQ(20u, triangles->stride);
        // The triangles are a view of the level's own data and not a copy, so they must not
        // outlive the object.
        EXPECT_EQ(third->IndexData(), triangles->indices);
        EXPECT_EQ(third->VertexData(), triangles->vertices);
    }
    SDirectRead skinned(WriteObject(SampleSkinnedMesh()));
    ASSERT_FALSE(skinned.Read().thrown);
    EXPECT_FALSE(skinned.object->CollisionTriangles());
    SDirectRead bsp(WriteObject(SampleBspMesh()));
    ASSERT_FALSE(bsp.Read().thrown);
    EXPECT_FALSE(bsp.object->CollisionTriangles());
}

TEST_F(MeshReaderTest, MappedImagesStartOn16ByteBoundaries)
{
    // The sizes are 1, 8, 15 and 22 bytes. None is a multiple of 16, so images laid end to end
    // would miss the boundary.
    for (int i = 0; i < 4; ++i)
        m_files.Add("image" + std::to_string(i) + ".3do", Bytes(1 + 7 * i, 0x55));
    m_files.Mount();
    for (int i = 0; i < 4; ++i)
    {
        const void* data = nullptr;
        std::uint32_t size = 0;
        const std::string name = "image" + std::to_string(i) + ".3do";
        const char* mapped = arc_CreateMemMapped(m_files.Archive(), name.c_str(), &data, &size);
        ASSERT_NE(nullptr, mapped);
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(data) % 16);
        // The mapping is given back under the name that the mapping call returned.
        arc_ReleaseMemMapped(m_files.Archive(), mapped);
    }
}

// Every cut of a file of each chunk kind is refused as broken, and nothing past the cut is read (the bytes
// are exactly the cut's, so a read past them is a read past the allocation).
TEST_F(MeshReaderTest, EveryPrefixIsRefused)
{
    // The progressive mesh belongs here too: a cut must be noticed before the missing device is,
    // or its id would be -1.
    const std::vector<std::pair<const char*, SObject>> samples = {{"mesh", SamplePlainMesh(2)},
                                                                  {"skinned", SampleSkinnedMesh()},
                                                                  {"bsp", SampleBspMesh()},
                                                                  {"blend", SampleBlendShape()},
                                                                  {"progressive", SampleProgressiveMesh()}};
    for (const auto& [kind, sample] : samples)
    {
        const Bytes file = WriteObject(sample);
        // Stops one byte short of the whole file, so even the loss of the last byte must be
        // noticed.
        for (std::size_t size = 0; size < file.size(); ++size)
        {
            const std::unique_ptr<std::uint8_t[]> cut(new std::uint8_t[size + 1]);
            std::memcpy(cut.get(), file.data(), size);
            std::unique_ptr<CResrc3DObject> object;
            const SResrcError error = CatchResrcError(
                [&]
                {
                    CByteReader cursor(cut.get(), size);
                    object = std::make_unique<CResrc3DObject>("cut.3do", cursor);
                });
            // An assertion ends the test at the first bad cut, and the message tells the kind and
            // the size at which it happened.
            ASSERT_TRUE(error.id == 4 || error.id == 3) << kind << " cut at " << size << ": " << error.id;
            ASSERT_NE(std::string::npos, error.info.find("File: cut.3do\n"));
            // The constructor must throw, not leave a half-read object behind.
            ASSERT_EQ(nullptr, object);
        }
    }
}

TEST_F(MeshReaderTest, FilesThatWouldSendTheWalksAstrayAreRefused)
{
    struct SCase
    {
        const char* name;
        // Makes a fresh sample for its case, so that the damage of one case cannot reach another.
        std::function<SObject()> make;
    };
    const SCase cases[] = {
        {"range past the faces",
         []
         {
             SObject o = SamplePlainMesh();
             // The record starts at the second of two faces, so a count of 2 would end at face 3.
             o.levels[0].attributes[1].range.faceCount = 2;
             return o;
         }},
        {"range past the vertices",
         []
         {
             SObject o = SamplePlainMesh();
             // Three vertices from 4 on would end at 7, and the level has 6.
             o.levels[0].attributes[1].range.vertexStart = 4;
             return o;
         }},
        // The compiled mesh would rebase the face by 0 - 3 in 16 bits, onto 65533 to 65535.
        {"a record's face on vertices outside the record",
         []
         {
             SObject o = SamplePlainMesh();
             o.levels[0].attributes[1].range.faceStart = 0;
             return o;
         }},
        {"a record's face on the vertex past its last",
         []
         {
             SObject o = SamplePlainMesh();
             // The record now owns vertices 0 and 1 while its face also uses 2.
             o.levels[0].attributes[0].range.vertexCount = 2;
             return o;
         }},
        {"a fragment's face on vertices outside the fragment",
         []
         {
             SObject o = SampleSkinnedMesh();
             o.levels[0].fragments[1].range.vertexStart = 1;
             // The range 1 to 2 lies inside the level, so checking the range alone would pass it.
             // The fragment's face has to be compared with it.
             o.levels[0].fragments[1].range.vertexCount = 2;
             return o;
         }},
        {"index past the vertices",
         []
         {
             SObject o = SamplePlainMesh();
             // With 6 vertices, 5 is the largest valid index.
             o.levels[0].indices[4] = 6;
             return o;
         }},
        {"records past the end",
         []
         {
             SObject o = SamplePlainMesh();
             // Only the count in the file changes. Two records are still written, so the bytes
             // after them would be read as a third.
             o.levels[0].recordCount = 3;
             return o;
         }},
        {"vertices past the end",
         []
         {
             SObject o = SamplePlainMesh();
             // Seven vertices of 20 bytes need 140 bytes, and 120 are written.
             o.levels[0].vertexCount = 7;
             return o;
         }},
        {"levels past the end",
         []
         {
             SObject o = SamplePlainMesh();
             o.levelCount = 2;
             return o;
         }},
        {"effects past the end",
         []
         {
             SObject o = SamplePlainMesh();
             // At 4 bytes an effect this makes 2 to the power of 32, which is 0 in 32 bits. A
             // length check on the wrapped product would find room for the table.
             o.effectCount = 0x40000000;
             return o;
         }},
        {"fragment past the faces",
         []
         {
             SObject o = SampleSkinnedMesh();
             o.levels[0].fragments[0].range.faceStart = 1;
             return o;
         }},
        {"fragment bone past the bones",
         []
         {
             SObject o = SampleSkinnedMesh();
             // The sample has two bones, so 1 is the last index a fragment may name.
             o.levels[0].fragments[0].bones[2] = 2;
             return o;
         }},
        {"fragment without its tag",
         []
         {
             SObject o = SampleSkinnedMesh();
             o.levels[0].fragments[1].tag = Tag("GARF");
             return o;
         }},
        {"bone names past the end",
         []
         {
             SObject o = SampleSkinnedMesh();
             // Two names are written, so the search for terminators has to stop at the end of the
             // file.
             o.boneCount = 1000;
             return o;
         }},
        {"child outside the block",
         []
         {
             SObject o = SampleBspMesh();
             // The block is 24 + 4 + 16 + 22 = 66 bytes long, so this is the first offset outside
             // it.
             o.bspLevels[0].records[0].frontOffset = 66;
             return o;
         }},
        {"negative child",
         []
         {
             SObject o = SampleBspMesh();
             o.bspLevels[0].records[0].backOffset = -24;
             return o;
         }},
        {"node cut by the block's end",
         []
         {
             SObject o = SampleBspMesh();
             // The word at 50 is made of two vertex indices and is not negative, so it reads as a
             // node. A node needs 24 bytes, and only 16 are left.
             o.bspLevels[0].records[0].frontOffset = 50;
             return o;
         }},
        {"a walk of more than a million visits",
         []
         {
             // 21 nodes, each with both children the next: the leaf is reached by 2^21 paths.
             SObject o = SampleBspMesh();
             std::vector<SBspRecord> records;
             for (unsigned n = 0; n < 21; ++n)
             {
                 SBspRecord node;
                 // No node leads back onto its own path, so the loop check passes this tree. Paths
                 // double at each step, to 2,097,152 at the leaf, and only a limit on visits stops
                 // the walk in a file this small.
                 node.front = node.back = n + 1;
                 records.push_back(node);
             }
             records.push_back(o.bspLevels[0].records[1]);
             o.bspLevels[0].records = records;
             return o;
         }},
        {"child back on its path",
         []
         {
             SObject o = SampleBspMesh();
             SBspRecord loop;
             loop.front = 2;
             loop.back = 1;
             // The new node takes the leaf's place as record 1 and the leaf moves to 2. The root
             // thus leads to the new node, whose back child is itself.
             o.bspLevels[0].records.insert(o.bspLevels[0].records.begin() + 1, loop);
             return o;
         }},
        {"leaf past the block",
         []
         {
             SObject o = SampleBspMesh();
             // Asks for one face more than the groups hold, so the walk would look for another
             // group past the block's end.
             o.bspLevels[0].records[1].leafWord = -6;
             return o;
         }},
        {"group of a missing slot",
         []
         {
             SObject o = SampleBspMesh();
             o.bspLevels[0].records[1].groups[1].slot = 2;
             return o;
         }},
        {"group vertex past the vertices",
         []
         {
             SObject o = SampleBspMesh();
             // The last index of the first group, whose two faces have six; the level's vertices
             // end at 5.
             o.bspLevels[0].records[1].groups[0].indices[5] = 6;
             return o;
         }},
        {"groups past the level's faces",
         []
         {
             SObject o = SampleBspMesh();
             // The leaf covers 5 faces, one more than the level now claims.
             o.bspLevels[0].faceCount = 4;
             return o;
         }},
        {"empty block",
         []
         {
             SObject o = SampleBspMesh();
             // Without records there is not even a root to start the walk from.
             o.bspLevels[0].records.clear();
             return o;
         }},
        {"section length off",
         []
         {
             SObject o = SampleBlendShape();
             o.levels[0].blend.batches[0].sections[1].length = 1;
             return o;
         }},
        {"batch length off",
         []
         {
             SObject o = SampleBlendShape();
             // Covers the batch's own length word and none of its sections.
             o.levels[0].blend.batches[1].length = 4;
             return o;
         }},
        {"block length off",
         []
         {
             SObject o = SampleBlendShape();
             // Covers the block's head alone, though the batches still follow.
             o.levels[0].blend.length = 24;
             return o;
         }},
        {"batch count off",
         []
         {
             SObject o = SampleBlendShape();
             o.levels[0].blend.batchCount = 1;
             return o;
         }},
        {"batch size off",
         []
         {
             SObject o = SampleBlendShape();
             // Batches hold 128 vertices; another size is refused, even one that is smaller.
             o.levels[0].blend.perBatch = 100;
             return o;
         }},
        {"target count off",
         []
         {
             SObject o = SampleBlendShape();
             o.levels[0].blend.targetCount = 3;
             return o;
         }},
        {"vertex outside its batch",
         []
         {
             SObject o = SampleBlendShape();
             // Indices are checked against the batch's own vertex count. The second batch is not a
             // full one, so 72 is out of range there although it is below 128.
             o.levels[0].blend.batches[1].sections[0].vertices[1] = 72;
             return o;
         }},
    };
    for (const SCase& c : cases)
    {
        SObject object = c.make();
        const std::string name = std::string(c.name) + ".3do";
        const SResrcError error = LoadError(name, WriteObject(object));
        EXPECT_EQ(4, error.id) << c.name << ": " << error.info;
        EXPECT_NE(std::string::npos, error.info.find("File: " + name + "\n")) << c.name;
        EXPECT_FALSE(m_files.Manager().IsLoaded(name.c_str())) << c.name;
        EXPECT_FALSE(m_files.Mapped(name.c_str())) << c.name;
    }
    // The scene graph takes the default name as a text, which must end inside its 20 bytes.
    Bytes unended = WriteObject(SamplePlainMesh());
    // Fills the 20 bytes at 44 in the header, terminator included, and leaves the rest of the file
    // valid.
    std::fill(unended.begin() + 8 + 44, unended.begin() + 8 + 64, 'n');
    EXPECT_EQ(4, LoadError("unended.3do", unended).id);
    EXPECT_FALSE(m_files.Mapped("unended.3do"));
}

TEST_F(MeshReaderTest, UserBlockOfTheSameNameLeavesTheMeshMapped)
{
    CResrc3DObject* object = Load("hull.3do", WriteObject(SamplePlainMesh()));
    std::uint32_t count = 64;
    CBaseResrc* block = m_files.Manager().GetResource("hull.3do", 8, &count, false);
    // The same name asked for with another type must give a separate resource, not the mesh under
    // a wrong cast.
    ASSERT_NE(static_cast<CBaseResrc*>(object), block);
    m_files.Manager().Release(block);
    // Releasing the block must not give back the mapping that the mesh still reads from; the name
    // on the next line is read through it.
    EXPECT_TRUE(m_files.Mapped("hull.3do"));
    EXPECT_STREQ("Crate", object->ObjectName());
    m_files.Manager().Release(object);
    EXPECT_FALSE(m_files.Mapped("hull.3do"));
}
