// Descriptions written by the program read back through the engine's readers with their counts and values.
#include "MeshWriter.h"
#include "BaseException.h"
#include "Resrc3DObject.h"
#include "ResrcBlendShape.h"
#include "ResrcBspMesh.h"
#include "ResrcMesh.h"
#include "ResrcSkinnedMesh.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace
{
// Gives each test its own folder. Run must come first, as it makes the mesh.3do that Read then
// loads; a second Run in the same test overwrites both files.
class MeshWriterProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps simultaneous runs apart, and the test name keeps the tests of one
        // process apart.
        m_folder =
            std::filesystem::temp_directory_path() / ("vendral-meshwriter-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        m_object.reset();
        std::error_code ignored;
        // The error_code overload reports through its argument instead of throwing, so a failed
        // clean-up does not fail the test.
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Runs the program over the description; its exit code.
    int Run(const std::string& description)
    {
        const auto text = m_folder / "mesh.txt";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the program reads it.
        std::ofstream(text) << description;
        // The single quotes keep paths with spaces as one argument each. Error output is dropped
        // because the tests judge by exit code alone.
        const std::string command = std::string("'") + MESHWRITER_PROGRAM + "' '" + text.string() + "' '" +
                                    (m_folder / "mesh.3do").string() + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        // A program ended by a signal has no exit code; -1 matches none of the codes the tests
        // expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The written file read as the engine reads it.
    CResrc3DObject& Read()
    {
        // Returns a reference into m_object, which the next call replaces, so results of an
        // earlier Read must not be used after it.
        std::ifstream in(m_folder / "mesh.3do", std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        CByteReader cursor(m_bytes.data(), m_bytes.size());
        try
        {
            m_object = std::make_unique<CResrc3DObject>("mesh.3do", cursor);
        }
        catch (CBaseException* e)
        {
            ADD_FAILURE() << e->InfoText();
            e->Delete();
            throw;
        }
        // The reader must stop exactly at the end of the file: a count or length that disagrees
        // with the data would leave bytes over, even where the values still look right.
        EXPECT_EQ(m_bytes.size(), cursor.Offset());
        return *m_object;
    }

    // Reads the float number `index` counted from `at`, not a byte offset. The copy avoids
    // assuming that the address is aligned for a float.
    static float FloatAt(const void* at, std::size_t index)
    {
        float value = 0;
        std::memcpy(&value, static_cast<const std::uint8_t*>(at) + 4 * index, 4);
        return value;
    }

    std::filesystem::path m_folder;
    std::vector<std::uint8_t> m_bytes;
    std::unique_ptr<CResrc3DObject> m_object;
};
} // namespace

TEST_F(MeshWriterProgram, PlainMeshKeepsHeaderLevelsAndRanges)
{
    ASSERT_EQ(0, Run(R"(# two triangles, two pieces
object type=1 flags=0x30 name=Crate center=1.5,2.0,0.0,1.0 extent=0.5,0.5,0.5,0.0 param=7
effects 11 12
level fvf=0x42 size=16 param=3
indices 0 1 2 2 1 3
vertex 0.0 0.0 0.0 0xFFFF0000
vertex 1.0 0.0 0.0 0xFFFF0000
vertex 0.0 1.0 0.0 0xFF00FF00
vertex 1.0 1.0 0.0 0xFF00FF00
attribute id=11 faces=0,1 vertices=0,3
attribute id=12 faces=1,1 vertices=1,3
)"));
    CResrc3DObject& object = Read();
    EXPECT_EQ(0x30u, object.Flags());
    EXPECT_EQ(1u, object.MeshType());
    EXPECT_STREQ("Crate", object.ObjectName());
    EXPECT_EQ(1.5f, object.Center()[0]);
    EXPECT_EQ(2.0f, object.Center()[1]);
    EXPECT_EQ(0.5f, object.SpcExt()[2]);
    EXPECT_EQ(2u, object.EffectNumber());
    // EffectIndex goes from effect id to position: 12 is the second id of the effects line, so 1.
    EXPECT_EQ(1u, object.EffectIndex(12));
    auto* mesh = dynamic_cast<CResrcMesh*>(object.MeshData());
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(7u, mesh->HeaderParam());
    ASSERT_EQ(1u, mesh->LODNumber());
    auto* level = static_cast<CResrcMeshLOD*>(mesh->LOD(0));
    EXPECT_EQ(3u, level->LODParam());
    EXPECT_EQ(0x42u, level->FVF());
    EXPECT_EQ(6u, level->IndexNumber());
    EXPECT_EQ(4u, level->VertexNumber());
    EXPECT_EQ(16u, level->VertexSize());
    EXPECT_EQ(3, level->IndexData()[5]);
    // A vertex of 16 bytes is four 4-byte values, so value 4 is the x of the second vertex, 1.0.
    EXPECT_EQ(1.0f, FloatAt(level->VertexData(), 4));
    ASSERT_EQ(2u, level->AttributeRangeNumber());
    // The second triangle, 2 1 3, uses vertices 1 to 3, hence a vertex range that starts at 1 and
    // holds 3 and overlaps the first range.
    const SAttributeRange* second = level->AttributeRange(1);
    EXPECT_EQ(12u, second->attributeId);
    EXPECT_EQ(1u, second->faceStart);
    EXPECT_EQ(1u, second->faceCount);
    EXPECT_EQ(1u, second->vertexStart);
    EXPECT_EQ(3u, second->vertexCount);
}

TEST_F(MeshWriterProgram, SkinnedMeshKeepsBonesAndFragments)
{
    // Hip gives no matrix and so tests the identity default; Knee gives all sixteen values, a
    // scale by 2.
    ASSERT_EQ(0, Run(R"(object type=2 name=Sailor
effects 1
bone Hip
bone Knee 2.0,0.0,0.0,0.0,0.0,2.0,0.0,0.0,0.0,0.0,2.0,0.0,0.0,0.0,0.0,1.0
level fvf=0x2 size=12
indices 0 1 2
vertex 0.0 0.0 0.0
vertex 1.0 0.0 0.0
vertex 0.0 1.0 0.0
fragment faces=0,1 vertices=0,3 bones=1,0
)"));
    auto* skinned = dynamic_cast<CResrcSkinnedMesh*>(Read().MeshData());
    ASSERT_NE(nullptr, skinned);
    ASSERT_EQ(2u, skinned->BoneNumber());
    EXPECT_STREQ("Knee", skinned->BoneName(1));
    // Element [1][1] is the sixth of the sixteen values listed, which shows that they are stored
    // row after row.
    EXPECT_EQ(2.0f, skinned->BoneMatrix(1)->m[1][1]);
    EXPECT_EQ(1.0f, skinned->BoneMatrix(0)->m[3][3]);
    auto* level = static_cast<CResrcSkinnedMeshLOD*>(skinned->LOD(0));
    ASSERT_EQ(2u, level->FragmentBoneNumber(0));
    // The bones come back as 1 then 0, in the order of the description; sorting them would break
    // this.
    EXPECT_EQ(1u, level->FragmentBone(0, 0));
    EXPECT_EQ(0u, level->FragmentBone(0, 1));
    EXPECT_EQ(3u, level->FragmentRange(0)->vertexCount);
}

TEST_F(MeshWriterProgram, BspMeshKeepsItsTree)
{
    ASSERT_EQ(0, Run(R"(object type=4 name=Mast
effects 4 5
bsp fvf=0x2 size=12 param1=9 param2=10
vertex 0.0 0.0 0.0
vertex 1.0 0.0 0.0
vertex 0.0 1.0 0.0
node front=1 back=2 plane=0.0,1.0,0.0,0.0
leaf
group slot=1 indices=0,1,2
leaf
group slot=0 indices=2,1,0
)"));
    auto* bsp = dynamic_cast<CResrcBspMesh*>(Read().MeshData());
    ASSERT_NE(nullptr, bsp);
    ASSERT_EQ(1u, bsp->LODNumber());
    CResrcBspMeshLOD* level = bsp->LOD(0);
    EXPECT_EQ(3u, level->VertexNumber());
    // Two leaves with one triangle each: the level's index count is the sum over its groups.
    EXPECT_EQ(6u, level->IndexNumber());
    EXPECT_EQ(9u, level->BspParam1());
    EXPECT_EQ(10u, level->BspParam2());
    // A node of 24 bytes, then two leaves of 4 + 4 + 6 bytes.
    EXPECT_EQ(24u + 14 + 14, level->BspDataSize());
    const auto* block = static_cast<const std::uint8_t*>(level->BspData());
    std::int32_t front = 0, back = 0;
    // A node begins with its two child offsets, front then back, counted in bytes from the start
    // of the block. Record 1 follows the 24-byte root, and record 2 follows the 14-byte leaf, at
    // 24 + 14 = 38.
    std::memcpy(&front, block, 4);
    std::memcpy(&back, block + 4, 4);
    EXPECT_EQ(24, front);
    EXPECT_EQ(38, back);
    // Values 0 and 1 are the child offsets, so the plane starts at value 2 and value 3 is its
    // second number, the 1.0 of the description.
    EXPECT_EQ(1.0f, FloatAt(block, 3));
}

TEST_F(MeshWriterProgram, BlendShapeKeepsItsSections)
{
    ASSERT_EQ(0, Run(R"(object type=6 name=Flag
effects 0
targets 2
level fvf=0x2 size=12
indices 0 1 2
vertex 0.0 0.0 0.0
vertex 1.0 0.0 0.0
vertex 0.0 1.0 0.0
attribute id=0 faces=0,1 vertices=0,3
batch
section flags=1
move 2 position=0.0,0.5,0.0
section flags=0x14
move 0 diffuse=0x01020304 texture=0.25,0.0
move 1 diffuse=0x00000010 texture=0.0,0.25
)"));
    auto* blend = dynamic_cast<CResrcBlendShape*>(Read().MeshData());
    ASSERT_NE(nullptr, blend);
    EXPECT_EQ(2u, blend->BlendShapeNumber());
    auto* level = static_cast<CResrcBlendShapeLOD*>(blend->LOD(0));
    const auto* block = static_cast<const std::uint8_t*>(level->BlendData());
    std::uint32_t words[6];
    // Only words 1 to 3 are checked: the default of 128 per batch, the single batch written, and
    // the two targets taken from the targets line.
    std::memcpy(words, block, sizeof words);
    EXPECT_EQ(128u, words[1]);
    EXPECT_EQ(1u, words[2]);
    EXPECT_EQ(2u, words[3]);
    // The first section: head, count, one listed vertex and its position delta after padding to 16.
    std::uint32_t section[4];
    // Byte 28 lies seven 4-byte words into the block, where the first section of the only batch
    // begins.
    std::memcpy(section, block + 28, sizeof section);
    EXPECT_EQ(1u, section[2]);
    EXPECT_EQ(1u, section[3]);
    // The list of vertices follows the section's four words, one byte per vertex; the 2 is the
    // vertex named by the first move line.
    EXPECT_EQ(2, block[28 + 16]);
}

TEST_F(MeshWriterProgram, UnknownDataTypeAndProgressiveStream)
{
    ASSERT_EQ(0, Run("object type=7 name=Odd\neffects 1 2 3\n"));
    EXPECT_EQ(7u, Read().MeshType());
    // Type 7 names no chunk, so the object has a header and effects but no mesh. The length check
    // in Read also shows that nothing was written after them.
    EXPECT_EQ(nullptr, m_object->MeshData());
    // The stream bytes are arbitrary, so this file is compared byte by byte and not passed to
    // Read. The digits mix upper and lower case on purpose of coverage: both 0A and ff must be
    // accepted.
    ASSERT_EQ(0, Run("object type=3\nstream 01 02 0A ff\n"));
    std::ifstream in(m_folder / "mesh.3do", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // 72 header bytes padded to 80, the chunk head, then the stream.
    ASSERT_EQ(80u + 16 + 4, bytes.size());
    // The last word of the 16-byte chunk head is the stream length, 4; its low byte comes first.
    // The stream starts at 96, so its fourth byte is at 80 + 19.
    EXPECT_EQ(4u, bytes[80 + 12]);
    EXPECT_EQ(0xFF, bytes[80 + 19]);
}

// The progressive form of the Direct3D layer's stream (platform/d3d8/PMeshFormat.md), its example written out: the
// stream is the format's words in the order of its tables.
TEST_F(MeshWriterProgram, ProgressiveStatementsWriteTheLayersStream)
{
    ASSERT_EQ(0, Run("object type=3 name=Roof\n"
                     "progressive fvf=0x2 size=12\n"
                     "vertex 0.0 0.0 0.0\nvertex 1.0 0.0 0.0\nvertex 1.0 1.0 0.0\nvertex 0.0 1.0 0.0\n"
                     "vertex 0.5 1.5 0.0\n"
                     "face 0,1,2 attribute=0\nface 0,2,3 attribute=0\n"
                     "split parent=2 moves=1:1\n"
                     "face 0,2,4 attribute=7\n"));
    std::ifstream in(m_folder / "mesh.3do", std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // After the first word come version 1, format 2, vertex size 12, then the counts: 5 vertices,
    // 1 split and 2 base faces.
    std::vector<std::uint32_t> words = {0x534D5056, 1, 2, 12, 5, 1, 2};
    const float positions[15] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5f, 1.5f, 0};
    // The floats are added as their bit patterns, so one comparison of words covers the whole
    // stream exactly.
    for (float value : positions)
    {
        std::uint32_t word = 0;
        std::memcpy(&word, &value, 4);
        words.push_back(word);
    }
    // Two base faces of four words, each with its attribute last. Then the split: parent 2, one
    // move, one face, the move (face 1, corner 1) and the added face 0, 2, 4 with attribute 7.
    words.insert(words.end(), {0, 1, 2, 0, 0, 2, 3, 0, 2, 1, 1, 1, 1, 0, 2, 4, 7});
    // 72 header bytes padded to 80, then the chunk head with the stream's length.
    ASSERT_EQ(80u + 16 + 4 * words.size(), bytes.size());
    std::uint32_t length = 0;
    std::memcpy(&length, bytes.data() + 80 + 12, 4);
    EXPECT_EQ(4 * words.size(), length);
    std::vector<std::uint32_t> written(words.size());
    std::memcpy(written.data(), bytes.data() + 96, 4 * words.size());
    EXPECT_EQ(words, written);

    // In order: a face with no progressive statement before it, a face with two indices, a move
    // written with a dot instead of a colon, and a split with no progressive statement.
    const char* refused[] = {"object type=3\nface 0,1,2\n", "object type=3\nprogressive fvf=2 size=12\nface 0,1\n",
                             "object type=3\nprogressive fvf=2 size=12\nsplit parent=1 moves=1.1\n",
                             "object type=3\nsplit parent=1\n"};
    for (const char* description : refused)
        EXPECT_EQ(1, Run(description)) << description;
}

TEST_F(MeshWriterProgram, HelpAndWrongArguments)
{
    const std::string program = std::string("'") + MESHWRITER_PROGRAM + "'";
    const int help = std::system((program + " --help >/dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(help) && WEXITSTATUS(help) == 0);
    // One argument other than --help is a usage error, code 2, which keeps it apart from the code
    // 1 of a bad description.
    const int wrong = std::system((program + " only-one 2>/dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(wrong) && WEXITSTATUS(wrong) == 2);
}

TEST_F(MeshWriterProgram, RefusesWhatIsNoDescription)
{
    // Three kinds of refusal: indices with no level to hold them, a word where a number is needed,
    // and an unknown statement.
    EXPECT_EQ(1, Run("object type=1\nindices 0 1 2\n"));
    EXPECT_EQ(1, Run("object type=one\n"));
    EXPECT_EQ(1, Run("colour red\n"));
}
