// Skinned meshes: the bones found from the grandparent node and found again after a relink, the box of the
// bones' boxes, the shader constants of the lights and the palette, and the skinning on the screen as the
// program's steps give it, also under a skeleton animator.
#include "SkinnedMesh.h"
#include "CreationRecords.h"
#include "DirectionalLight.h"
#include "MeshFamilyFixture.h"
#include "MeshSamples.h"
#include "PointLight.h"
#include "Quaternion.h"
#include "RenderModifier.h"
#include "SkeletonAnimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace NMeshFamily;
using NObjectsFiles::Effect;

constexpr float kPi = 3.14159265358979323846f;

// One vertex in the form both the writer and the CPU check take it: SkinObject packs it into the
// mesh and SkinOnCpu computes from the same bytes, so the two sides cannot drift apart.
struct SSkinVertex
{
    float x, y, z;
    std::uint8_t normal[3];      // shader x, y, z
    std::uint8_t weights[4];     // shader x, y, z, w
    // A byte spans the whole palette: 0 means slot 0 and 255 means slot 11. The slots between lie
    // about 23 apart, see the rounding in SkinOnCpu.
    std::uint8_t slots[3];       // palette slots as bytes
    float u = 0.0f, v = 0.0f;
};

// A D3DCOLOR whose shader components x, y, z, w are the bytes given: red, green, blue, alpha.
std::uint32_t Colour(std::uint8_t x, std::uint8_t y, std::uint8_t z, std::uint8_t w)
{
    // Colour(128, 128, 0, 255) gives 0xFF808000, the usual encoding here of a normal towards the
    // viewer.
    return std::uint32_t(w) << 24 | std::uint32_t(x) << 16 | std::uint32_t(y) << 8 | z;
}

void PutWord(NMeshWriter::Bytes& out, std::uint32_t word)
{
    // Lowest byte first, so 0xFF808000 goes out as 00 80 80 FF.
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(word >> (8 * i)));
}

// One level of the given triangles' vertices (three a face, in order) in one fragment with the palette.
NMeshWriter::SObject SkinObject(const std::vector<std::string>& bones, const std::vector<CMatrix4x3>& offsets,
                                const std::vector<SSkinVertex>& vertices, const std::vector<std::uint32_t>& palette)
{
    NMeshWriter::SObject object;
    object.dataType = 2;
    object.name = "Skin";
    // The same 21 has to stand at the head of the fragment's range further down.
    object.effects = {21};
    for (std::size_t i = 0; i < bones.size(); ++i)
    {
        NMeshWriter::SBone bone;
        bone.name = bones[i];
        // A bone without an entry in offsets gets the default matrix, which is why callers may
        // pass an empty list.
        const CMatrix4x3 offset = i < offsets.size() ? offsets[i] : CMatrix4x3();
        // The target has four floats a row and the source three columns that matter, so a
        // translation lands at 12, 13 and 14. The fourth of each row keeps what SBone starts with.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                bone.matrix[4 * r + c] = offset.m[r][c];
        object.bones.push_back(bone);
    }
    NMeshWriter::SLevel level;
    // Must equal what the loop below writes: 12 bytes of position, three packed colours of 4 and
    // two floats of 8 make 32.
    level.vertexSize = 32;
    for (const SSkinVertex& v : vertices)
    {
        PutFloats(level.vertices, {v.x, v.y, v.z});
        PutWord(level.vertices, Colour(v.normal[0], v.normal[1], v.normal[2], 255));
        PutWord(level.vertices, Colour(v.weights[0], v.weights[1], v.weights[2], v.weights[3]));
        PutWord(level.vertices, Colour(v.slots[0], v.slots[1], v.slots[2], 0));
        PutFloats(level.vertices, {v.u, v.v});
        // Vertices are not shared between faces, so the indices simply count 0, 1, 2 and so on.
        // Being 16 bits wide, they reach 65536 vertices at most.
        level.indices.push_back(std::uint16_t(level.vertexCount++));
    }
    NMeshWriter::SFragment fragment;
    // Filled in after the loop because it needs the final vertex count. Three vertices make one
    // face, so the count should be a multiple of three or the remainder belongs to no face.
    fragment.range = {21, 0, level.vertexCount / 3, 0, level.vertexCount};
    // Entry k names the bone that slot k of the vertices refers to, as an index into object.bones.
    fragment.bones = palette;
    level.fragments = {fragment};
    object.levels = {level};
    return object;
}

// Relies on the default matrix being the identity, as only the last row is written. Points are row
// vectors, so the movement sits in row 3.
CMatrix4x3 Translation(float x, float y, float z)
{
    CMatrix4x3 m;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// Turned about z by the angle, then moved.
CMatrix4x3 TurnZ(float angle, float x = 0, float y = 0, float z = 0)
{
    // The upper two rows are where the x and y axes go: with 90 degrees (1, 0, 0) becomes (0, 1,
    // 0) and (0, 1, 0) becomes (-1, 0, 0). Row 2 stays as the identity has it.
    CMatrix4x3 m = Translation(x, y, z);
    m.m[0][0] = std::cos(angle);
    m.m[0][1] = std::sin(angle);
    m.m[1][0] = -std::sin(angle);
    m.m[1][1] = std::cos(angle);
    return m;
}

struct SPoint
{
    float x, y, z;
};

// Row vector times matrix. With w = 1 row 3 moves the point; with w = 0 it drops out, which is
// what a normal needs. Nothing is divided by a resulting w.
SPoint Times(const SPoint& p, const D3DMATRIX& m, float w = 1.0f)
{
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + w * m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + w * m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + w * m.m[3][2]};
}

// The program's steps for one vertex with identity view and projection: the blended position and the colour
// of one directional light of the given direction.
struct SSkinned
{
    SPoint position;
    float colour[3];
};

// Computes independently of the mesh what the screen should show. The palette must be the one
// given to SkinObject, skins must be indexed by bone and not by slot, and direction must have unit
// length, since it is used as given.
SSkinned SkinOnCpu(const SSkinVertex& v, const std::vector<CMatrix4x3>& skins, const std::vector<std::uint32_t>& palette,
                   const CVector& ambient, const CVector& diffuse, const CVector& direction)
{
    // Bytes 0 to 255 map onto -1 to 1. No byte gives exactly 0: 128 becomes about 0.004, so {128,
    // 128, 0} is only nearly (0, 0, -1).
    const SPoint n{2.0f * v.normal[0] / 255 - 1, 2.0f * v.normal[1] / 255 - 1, 2.0f * v.normal[2] / 255 - 1};
    // All four weights go into the sum but only the first three are blended, so the blend adds up
    // to one only while the fourth is 0. Weights that are all 0 would divide by zero.
    const float sum = float(v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3]) / 255;
    SPoint p{0, 0, 0};
    SPoint blended{0, 0, 0};
    for (int k = 0; k < 3; ++k)
    {
        const float weight = float(v.weights[k]) / 255 / sum;
        // Three registers a slot from 60 on, so byte 255 gives register 93, slot 11. Rounding
        // matters for the slots between: byte 23 gives 62.98, which has to count as 63, slot 1.
        const int reg = int(std::lround(60 + 33.0f * v.slots[k] / 255));
        // Two lookups: the register leads back to the slot, and the palette turns the slot into a
        // bone.
        const CMatrix4x3& skin = skins[palette[(reg - 60) / 3]];
        const SPoint moved = Times({v.x, v.y, v.z}, skin);
        const SPoint turned = Times(n, skin, 0.0f);
        p = {p.x + weight * moved.x, p.y + weight * moved.y, p.z + weight * moved.z};
        blended = {blended.x + weight * turned.x, blended.y + weight * turned.y, blended.z + weight * turned.z};
    }
    // Blending turned normals shortens them, so the length is taken after the loop and divided out
    // of the dot product.
    const float length = std::sqrt(blended.x * blended.x + blended.y * blended.y + blended.z * blended.z);
    // The direction is not negated: a surface is brightest where its normal points along it.
    // Normals pointing the other way are clamped to 0 and keep the ambient colour alone.
    const float dot = std::fmax(0.0f, (blended.x * direction.x + blended.y * direction.y + blended.z * direction.z) /
                                          length);
    SSkinned out{p, {}};
    const float a[3] = {ambient.x, ambient.y, ambient.z};
    const float d[3] = {diffuse.x, diffuse.y, diffuse.z};
    for (int c = 0; c < 3; ++c)
        out.colour[c] = std::fmin(1.0f, a[c] + dot * d[c]);
    return out;
}

// Leaves the alpha byte 0, so a pixel read back has to be masked with 0xFFFFFF before it is
// compared.
D3DCOLOR Packed(const float (&colour)[3])
{
    const auto byte = [](float f) { return D3DCOLOR(std::lround(std::fmin(1.0f, std::fmax(0.0f, f)) * 255)); };
    return byte(colour[0]) << 16 | byte(colour[1]) << 8 | byte(colour[2]);
}

// Where a point of clip space lands on the 320 x 240 back buffer.
void Screen(const SPoint& p, int& x, int& y)
{
    // Clip space has y upwards and the back buffer downwards, hence the turned sign: (0, 0) lands
    // on (160, 120) and (0, 0.4) on row 72. There is no clamping, so p must lie within -1 to 1.
    x = int((p.x + 1) / 2 * 320);
    y = int((1 - p.y) / 2 * 240);
}

class SkinnedMeshTest : public MeshFamilyTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, as AddEffect belongs to it.
        MeshFamilyTest::SetUp();
        // Culling and the depth test are off, so a triangle shows whichever way its bones turn it.
        // Colour and alpha select the diffuse input alone, which makes a pixel exactly what the
        // vertex program put out.
        AddEffect("skin.fx", Effect("SOL0", {},
                                    "pass P0\nrender CULLMODE 1\nrender ZENABLE 0\n"
                                    "stage 0 COLOROP 2\nstage 0 COLORARG1 0\nstage 0 ALPHAOP 2\n"
                                    "stage 0 ALPHAARG1 0\n"));
    }

    // Without a parent the node hangs from the root. Tests never delete these nodes themselves.
    CTransformationNode* Node(const char* name, CTransformationNode* parent, const CMatrix4x3& local = CMatrix4x3())
    {
        return new CTransformationNode(name, parent ? parent : Root(), local, CMatrix4x3());
    }

    // Creates the mesh through the world, from a record, and gives its first effect container the
    // effect made in SetUp. The file must have been added and mounted before. The result is null
    // if the world gives back no skinned mesh, so callers assert before using it.
    CSkinnedMesh* Skin(const char* resource, CTransformationNode* parent, const char* name = "Skin")
    {
        const NGantrova::SCreate3DObject record{parent, resource, name};
        auto* mesh = dynamic_cast<CSkinnedMesh*>(World().CreateObject(name, NGantrova::RTTI_3DOBJECT, &record));
        if (mesh)
            mesh->EffectContainer(0)->Effect("skin.fx");
        return mesh;
    }

    // The latest value each register was given.
    std::map<DWORD, std::array<float, 4>> Constants() const
    {
        // Writes are walked in the order they were made, so a later one replaces an earlier one.
        // Tests clear constantWrites just before a draw; otherwise values of an older draw would
        // answer here.
        std::map<DWORD, std::array<float, 4>> latest;
        for (const auto& write : m_graphicsDevice->constantWrites)
            latest[write.reg] = write.value;
        return latest;
    }

    // Has to be called before Constants or any other use of m_graphicsDevice, which is null until
    // then.
    void SetUpDevice() { m_graphicsDevice = &Device(); }

    CCountingDevice* m_graphicsDevice = nullptr;
};

// A triangle of three vertices on bone slot 0 alone, its normal towards the viewer.
std::vector<SSkinVertex> OneBoneTriangle()
{
    // The whole weight is on the first slot, so the triangle moves rigidly with that bone. Its
    // corners are (-0.5, -0.5), (0, 0.5) and (0.5, -0.5) at depth 0.5.
    const SSkinVertex a{-0.5f, -0.5f, 0.5f, {128, 128, 0}, {255, 0, 0, 0}, {0, 0, 0}};
    SSkinVertex b = a, c = a;
    b.x = 0.0f;
    b.y = 0.5f;
    c.x = 0.5f;
    return {a, b, c};
}

TEST_F(SkinnedMeshTest, TheBoxIsTheUnionOfTheBonesBoxes)
{
    // First case: along x the boxes reach from -1 to 5, centre 2 and extent 3; along y from -1 to
    // 3, centre 1 and extent 2. Second case: the quarter turn swaps the extents 2 and 1 of x and
    // y.
    const struct
    {
        const char* what;
        std::vector<CMatrix4x3> worlds;
        std::vector<CVector> extents;
        CVector center, extent;
    } cases[] = {
        {"three bones",
         {Translation(0, 0, 0), Translation(4, 0, 0), Translation(0, 2, 0)},
         {CVector(1, 1, 1, 0), CVector(1, 1, 1, 0), CVector(1, 1, 1, 0)},
         CVector(2, 1, 0, 1),
         CVector(3, 2, 1, 0)},
        {"a bone turned by 90 degrees", {TurnZ(kPi / 2)}, {CVector(2, 1, 1, 0)}, CVector(0, 0, 0, 1), CVector(1, 2, 1, 0)},
    };
    // The cases differ in their lists of bones, so each writes a file of its own, box0.3do and
    // box1.3do.
    int file = 0;
    for (const auto& c : cases)
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < c.worlds.size(); ++i)
            names.push_back("Bone" + std::to_string(i));
        const std::string resource = "box" + std::to_string(file++) + ".3do";
        AddMesh(resource, SkinObject(names, {}, OneBoneTriangle(), {0}));
        Mount();
        for (std::size_t i = 0; i < c.worlds.size(); ++i)
            Node(names[i].c_str(), nullptr, c.worlds[i])->SpcExt(c.extents[i]);
        // The mesh hangs below Holder, so its grandparent is the root, where the bones are.
        CSkinnedMesh* mesh = Skin(resource.c_str(), Node("Holder", nullptr));
        ASSERT_NE(nullptr, mesh) << c.what;
        // Bones first, mesh second: the mesh's box is put together from what the bones' own update
        // left behind.
        Root()->Transform();
        mesh->Transform();
        const CBaseAABB& box = mesh->_AABB();
        EXPECT_NEAR(c.center.x, box.center.x, 1e-5) << c.what;
        EXPECT_NEAR(c.center.y, box.center.y, 1e-5) << c.what;
        EXPECT_NEAR(c.center.z, box.center.z, 1e-5) << c.what;
        EXPECT_NEAR(c.extent.x, box.extent.x, 1e-5) << c.what;
        EXPECT_NEAR(c.extent.y, box.extent.y, 1e-5) << c.what;
        EXPECT_NEAR(c.extent.z, box.extent.z, 1e-5) << c.what;
        // Both cases use the name Bone0, so the nodes of one must be gone before the next looks
        // its bones up. The mesh and the reference to its box are not used after this.
        World().Reset();
    }
}

TEST_F(SkinnedMeshTest, LightsFillTheirRegistersAndPointLightsDoNotCount)
{
    AddMesh("one.3do", SkinObject({"Bone"}, {}, OneBoneTriangle(), {0}));
    Mount();
    SetUpDevice();
    Node("Bone", nullptr);
    CSkinnedMesh* mesh = Skin("one.3do", Node("Holder", nullptr));
    ASSERT_NE(nullptr, mesh);
    Root()->Transform();
    mesh->Transform();
    const CVector extent(10, 10, 10, 0), centre(0, 0, 0, 1);
    auto* first = new CDirectionalLight("Sun", Root(), centre, extent);
    first->Ambient(CVector(0.1f, 0.2f, 0.3f, 0.4f));
    first->Diffuse(CVector(0.5f, 0.6f, 0.7f, 0.8f));
    // Deliberately not of unit length: (0, 0, 2) has to arrive as (0, 0, 1), and the second
    // light's (3, 0, 4), of length 5, as (0.6, 0, 0.8).
    first->Direction(CVector(0, 0, 2, 0));
    auto* second = new CDirectionalLight("Moon", Root(), centre, extent);
    second->Diffuse(CVector(0.25f, 0.25f, 0.5f, 1));
    second->Direction(CVector(3, 0, 4, 0));
    auto* lamp = new CPointLight("Lamp", Root(), centre, extent);
    lamp->Ambient(CVector(1, 1, 1, 1));

    scratchvector<CBaseLight*> lights;
    // The point light goes in front, with a white ambient. If it took up a place, register 4 would
    // show (1, 1, 1, 1) and the sun's values would move on by one light.
    lights.push_back(lamp);
    lights.push_back(first);
    lights.push_back(second);
    m_graphicsDevice->constantWrites.clear();
    EXPECT_EQ(1u, mesh->_Render(lights, 0.0f));
    // Not const, because operator[] may insert: it gives four zeros for a register that has no
    // entry.
    auto c = Constants();
    const std::array<float, 4> zero{0, 0, 0, 0};
    EXPECT_EQ((std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}), c[4]) << "the first directional light's ambient";
    EXPECT_EQ((std::array<float, 4>{0.5f, 0.6f, 0.7f, 0.8f}), c[5]);
    EXPECT_EQ((std::array<float, 4>{0, 0, 1, 0}), c[6]) << "normalised";
    EXPECT_EQ((std::array<float, 4>{0.25f, 0.25f, 0.5f, 1}), c[7]);
    EXPECT_EQ((std::array<float, 4>{0.6f, 0, 0.8f, 0}), c[8]);
    // Register 4 is followed by a pair for each light, diffuse and then direction: 5 and 6, 7 and
    // 8. A place without a light has a diffuse of zero and so adds nothing.
    EXPECT_EQ(zero, c[9]);
    EXPECT_EQ(zero, c[11]);
    EXPECT_EQ((std::array<float, 4>{0, 1, 2, 4}), c[0]);
    // The scale and base that turn a slot byte into a register, the same 60 + 33 x byte / 255 that
    // SkinOnCpu uses.
    EXPECT_EQ((std::array<float, 4>{33, 60, 0, 0}), c[1]);

    scratchvector<CBaseLight*> points;
    points.push_back(lamp);
    // Cleared so that the sun's values from the first draw cannot stand in for registers the
    // second draw should set to zero.
    m_graphicsDevice->constantWrites.clear();
    EXPECT_EQ(1u, mesh->_Render(points, 0.0f));
    c = Constants();
    EXPECT_EQ(zero, c[4]) << "no directional light";
    EXPECT_EQ(zero, c[5]);
    EXPECT_EQ(zero, c[7]);
}

TEST_F(SkinnedMeshTest, EachSlotOfThePaletteLandsInItsRegisters)
{
    const std::vector<CMatrix4x3> offsets = {Translation(1, 2, 3), TurnZ(kPi / 2, 0, 0, 1)};
    // The palette is reversed on purpose: with {0, 1} a mesh that mistook slots for bones would
    // pass as well.
    AddMesh("two.3do", SkinObject({"B0", "B1"}, offsets, OneBoneTriangle(), {1, 0}));
    Mount();
    SetUpDevice();
    const CMatrix4x3 worlds[2] = {Translation(0.5f, 0, 0), TurnZ(kPi / 4, 0, 2, 0)};
    Node("B0", nullptr, worlds[0]);
    Node("B1", nullptr, worlds[1]);
    CSkinnedMesh* mesh = Skin("two.3do", Node("Holder", nullptr));
    ASSERT_NE(nullptr, mesh);
    Root()->Transform();
    mesh->Transform();
    m_graphicsDevice->constantWrites.clear();
    EXPECT_EQ(1u, mesh->_Render(NoLights(), 0.0f));
    const auto c = Constants();
    // Slot k holds bone palette[k]: slot 0 bone 1, slot 1 bone 0.
    const unsigned bones[2] = {1, 0};
    for (unsigned k = 0; k < 2; ++k)
    {
        CMatrix4x3 skin;
        // The offset is applied first and the bone's world matrix after it. The bones hang
        // straight from the root, so their local matrices serve as world matrices.
        CMatrix4x3::MultiplyAffine(offsets[bones[k]], worlds[bones[k]], skin);
        for (unsigned row = 0; row < 3; ++row)
        {
            // Registers hold the matrix transposed, one column of it each with the translation
            // last. Slot 1 is bone 0, moved by (1, 2, 3) and then (0.5, 0, 0), so register 63 is
            // (1, 0, 0, 1.5), 64 is (0, 1, 0, 2) and 65 is (0, 0, 1, 3).
            const auto it = c.find(60 + 3 * k + row);
            ASSERT_NE(c.end(), it) << k << " " << row;
            for (unsigned column = 0; column < 4; ++column)
                EXPECT_NEAR(skin.m[column][row], it->second[column], 1e-6) << k << " " << row << " " << column;
        }
    }
}

TEST_F(SkinnedMeshTest, BonesAreFoundFromTheGrandparentAndAgainAfterARelink)
{
    AddMesh("two.3do", SkinObject({"B0", "B1"}, {}, OneBoneTriangle(), {0}));
    Mount();
    CTransformationNode* left = Node("Left", nullptr);
    CTransformationNode* right = Node("Right", nullptr);
    // Indexed by side and then by bone. Both sides use the same names, so only the place where the
    // search starts decides which pair is found.
    CTransformationNode* bones[2][2] = {{Node("B0", left), Node("B1", left)}, {Node("B0", right), Node("B1", right)}};
    CTransformationNode* leftHolder = Node("Holder", left);
    CTransformationNode* rightHolder = Node("Holder", right);
    CSkinnedMesh* mesh = Skin("two.3do", leftHolder);
    ASSERT_NE(nullptr, mesh);
    // Creation does not look for the bones; the first Transform does.
    EXPECT_FALSE(mesh->_BonesResolved());
    mesh->Transform();
    EXPECT_TRUE(mesh->_BonesResolved());
    EXPECT_EQ(bones[0][0], mesh->_Bone(0));
    EXPECT_EQ(bones[0][1], mesh->_Bone(1));
    mesh->RelinkObject(rightHolder);
    // Relinking drops the old bones at once, and the next Transform searches below the new
    // grandparent.
    EXPECT_FALSE(mesh->_BonesResolved());
    mesh->Transform();
    EXPECT_EQ(bones[1][0], mesh->_Bone(0));
    EXPECT_EQ(bones[1][1], mesh->_Bone(1));
    // A copy looks its own bones up.
    auto* copy = dynamic_cast<CSkinnedMesh*>(mesh->Clone(leftHolder, "Copy", 0));
    ASSERT_NE(nullptr, copy);
    // The original is on the right by now and the copy on the left, so bones taken over from the
    // original would show up as the wrong pair.
    EXPECT_FALSE(copy->_BonesResolved());
    copy->Transform();
    EXPECT_EQ(bones[0][1], copy->_Bone(1));
    World().DeleteObject(copy);
}

TEST_F(SkinnedMeshTest, AMissingBoneThrowsAndTheObjectIsNotDrawnUntilItIsFound)
{
    AddMesh("two.3do", SkinObject({"B0", "B1"}, {}, OneBoneTriangle(), {0}));
    Mount();
    SetUpDevice();
    Node("B0", nullptr);
    CSkinnedMesh* mesh = Skin("two.3do", Node("Holder", nullptr), "Sailor");
    ASSERT_NE(nullptr, mesh);
    // B0 exists and B1 does not, so the search fails halfway.
    const SCaught caught = Catch([&] { mesh->Transform(); });
    EXPECT_TRUE(caught.thrown);
    EXPECT_EQ(NGantrova::OBJECT_NOT_FOUND, caught.id);
    // The parts of the message follow each other without separators: the object, the missing bone,
    // and the mesh's direct parent, which is not the node the search starts from.
    EXPECT_EQ("Object: SailorBone not found: B1Parent: Holder\n", caught.info);
    EXPECT_FALSE(mesh->_BonesResolved());
    m_graphicsDevice->indexedDraws.clear();
    SRenderModifier modifier{};
    // Both ways of drawing have to give 0 and leave the device alone while the bones are
    // unresolved.
    EXPECT_EQ(0u, mesh->_Render(NoLights(), 0.0f));
    EXPECT_EQ(0u, mesh->_Render(modifier));
    EXPECT_TRUE(m_graphicsDevice->indexedDraws.empty());

    Node("B1", nullptr);
    // A failed search is not final: the next Transform tries again, without a relink.
    mesh->Transform();
    EXPECT_TRUE(mesh->_BonesResolved());
    EXPECT_EQ(1u, mesh->_Render(NoLights(), 0.0f));
    EXPECT_EQ(1u, m_graphicsDevice->indexedDraws.size());
}

// A triangle blended between two bones by 0.25 and 0.75, slots 0 and 11 (bytes 0 and 255), lit by one
// directional light: drawn where and in the colour the program's steps computed here give.
TEST_F(SkinnedMeshTest, ATriangleBlendedBetweenTwoBonesLandsWhereTheStepsPutIt)
{
    const std::vector<CMatrix4x3> offsets = {Translation(0, -0.1f, 0), CMatrix4x3()};
    // Twelve slots, all bone 0 but the last, so a wrong slot for byte 255 would blend bone 0 with
    // itself and miss the expected place.
    std::vector<std::uint32_t> palette(12, 0);
    palette[11] = 1;
    // Weights 60 and 180 add up to 240, not 255, so the division by the sum is tested too: it
    // makes them 0.25 and 0.75. The left corner goes to (-0.8, -0.4) by bone 0 and about (0.10,
    // -0.26) by bone 1, blended about (-0.12, -0.29).
    const SSkinVertex a{-0.4f, -0.3f, 0.5f, {128, 128, 0}, {60, 180, 0, 0}, {0, 255, 0}};
    SSkinVertex b = a, c = a;
    b.x = 0.0f;
    b.y = 0.3f;
    c.x = 0.4f;
    const std::vector<SSkinVertex> triangle = {a, b, c};
    AddMesh("blend.3do", SkinObject({"B0", "B1"}, offsets, triangle, palette));
    Mount();
    const std::vector<CMatrix4x3> worlds = {Translation(-0.4f, 0, 0), TurnZ(kPi / 6, 0.3f, 0.2f, 0)};
    Node("B0", nullptr, worlds[0]);
    Node("B1", nullptr, worlds[1]);
    CSkinnedMesh* mesh = Skin("blend.3do", Node("Holder", nullptr));
    ASSERT_NE(nullptr, mesh);
    Root()->Transform();
    mesh->Transform();
    const CVector ambient(0.1f, 0.2f, 0.3f, 1), diffuse(0.8f, 0.5f, 0.25f, 1);
    // Of unit length already, as the mesh normalises the direction and SkinOnCpu does not.
    const CVector direction(0, 0.6f, -0.8f, 0);
    auto* sun = new CDirectionalLight("Sun", Root(), CVector(0, 0, 0, 1), CVector(10, 10, 10, 0));
    sun->Ambient(ambient);
    sun->Diffuse(diffuse);
    sun->Direction(direction);
    scratchvector<CBaseLight*> lights;
    lights.push_back(sun);

    std::vector<CMatrix4x3> skins(2);
    for (int i = 0; i < 2; ++i)
        CMatrix4x3::MultiplyAffine(offsets[i], worlds[i], skins[i]);
    SSkinned corners[3];
    for (int i = 0; i < 3; ++i)
        corners[i] = SkinOnCpu(triangle[i], skins, palette, ambient, diffuse, direction);

    // Black, so any pixel that is not 0 afterwards was drawn; the ambient light keeps the triangle
    // itself from being black.
    Clear(0xFF000000);
    EXPECT_EQ(1u, mesh->_Render(lights, 0.0f));
    int x = 0, y = 0;
    const SPoint centre{(corners[0].position.x + corners[1].position.x + corners[2].position.x) / 3,
                        (corners[0].position.y + corners[1].position.y + corners[2].position.y) / 3, 0.5f};
    Screen(centre, x, y);
    // All three corners share one normal and the same weights, so the colour is even over the
    // triangle and one corner can speak for the centre. The dot product is about 0.8, which gives
    // roughly (0.74, 0.60, 0.50).
    const D3DCOLOR expected = Packed(corners[0].colour);
    const D3DCOLOR drawn = BackBufferPixel(x, y) & 0xFFFFFF;
    bool failed = !Near(drawn, expected, 3);
    EXPECT_TRUE(Near(drawn, expected, 3)) << std::hex << drawn << " expected " << expected;
    // The corners of the skinned triangle, pulled a little inwards, are drawn; the unskinned centre is not.
    for (const SSkinned& corner : corners)
    {
        // A tenth of the way to the centre, so that the edge rules of the rasteriser do not decide
        // the outcome.
        const SPoint inner{corner.position.x + (centre.x - corner.position.x) * 0.1f,
                           corner.position.y + (centre.y - corner.position.y) * 0.1f, 0.5f};
        Screen(inner, x, y);
        const bool lit = (BackBufferPixel(x, y) & 0xFFFFFF) != 0;
        EXPECT_TRUE(lit) << x << "," << y;
        failed |= !lit;
    }
    // Just inside the unskinned triangle's left corner, outside the skinned one.
    Screen({-0.35f, -0.27f, 0.5f}, x, y);
    const bool background = (BackBufferPixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_TRUE(background) << "the unskinned place " << x << "," << y;
    KeepFrame("skinned-mesh-two-bones.png", failed || !background);
}

TEST_F(SkinnedMeshTest, TheModifierDrawIsWhite)
{
    AddMesh("one.3do", SkinObject({"Bone"}, {}, OneBoneTriangle(), {0}));
    Mount();
    Node("Bone", nullptr);
    CSkinnedMesh* mesh = Skin("one.3do", Node("Holder", nullptr));
    ASSERT_NE(nullptr, mesh);
    mesh->Transform();
    IDirect3DDevice8* device = RenderDevice();
    // This draw goes without the effect of SetUp, so the test sets the same states itself.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    Clear(0xFF000000);
    SRenderModifier modifier{};
    EXPECT_EQ(1u, mesh->_Render(modifier));
    // Pixel (160, 130) is (0, -0.083) in clip space, well inside the triangle.
    const D3DCOLOR drawn = BackBufferPixel(160, 130) & 0xFFFFFF;
    EXPECT_EQ(0xFFFFFFu, drawn) << std::hex << drawn;
    KeepFrame("skinned-mesh-modifier.png", drawn != 0xFFFFFF);
    // Put back so that later draws on this device do not inherit the test's states.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
}

// A skeleton animator turns the bone about z by 0, 45 and 90 degrees: the box and the drawn tip follow the
// bone's matrix as computed here.
TEST_F(SkinnedMeshTest, ASkeletonAnimatorMovesTheBoxAndThePixels)
{
    AddMesh("arm.3do", SkinObject({"Hand"}, {}, OneBoneTriangle(), {0}));
    Mount();
    CTransformationNode* skeleton = Node("Skeleton", nullptr);
    CTransformationNode* hand = Node("Hand", skeleton);
    hand->SpcExt(CVector(0.5f, 0.25f, 0.1f, 0));
    // Holder hangs from the skeleton, which makes the skeleton the mesh's grandparent and the
    // place where Hand is found.
    CSkinnedMesh* mesh = Skin("arm.3do", Node("Holder", skeleton));
    ASSERT_NE(nullptr, mesh);
    auto* animator = new CSkeletonAnimator("Arm", skeleton);
    hand->Dynamic(true);
    // The index given back is the one SetBone uses below.
    ASSERT_EQ(0u, animator->AddBone("Hand"));
    for (float t : {0.0f, 0.5f, 1.0f})
    {
        // A quaternion holds half the angle: at t = 1 this is 45 degrees for a turn of 90.
        const float half = kPi / 4 * t;
        animator->SetupStart(0, 0);
        animator->SetBone(0, CQuaternion(), CQuaternion(0, 0, std::sin(half), std::cos(half)));
        animator->SetupEnd();
        // The order carries the pose along: the animator sets the bone, the bone builds its final
        // matrix, and the mesh takes its box and palette from that.
        animator->Transform();
        hand->Transform();
        mesh->Transform();
        // The bone's matrix is a turn about z by 2 x half, either way round.
        const CMatrix4x3& bone = hand->FinalTrfm();
        EXPECT_NEAR(std::cos(2 * half), bone.m[0][0], 1e-5) << t;
        EXPECT_NEAR(std::sin(2 * half), std::fabs(bone.m[0][1]), 1e-5) << t;
        // The extent of a turned box is the sum of its half sides, each times the absolute matrix
        // entry. At 90 degrees (0.5, 0.25) becomes (0.25, 0.5).
        const float hx = std::fabs(0.5f * bone.m[0][0]) + std::fabs(0.25f * bone.m[1][0]);
        const float hy = std::fabs(0.5f * bone.m[0][1]) + std::fabs(0.25f * bone.m[1][1]);
        EXPECT_NEAR(hx, mesh->_AABB().extent.x, 1e-5) << t;
        EXPECT_NEAR(hy, mesh->_AABB().extent.y, 1e-5) << t;
        EXPECT_NEAR(0.1f, mesh->_AABB().extent.z, 1e-5) << t;
        // Just inside the triangle's tip (0, 0.5), turned with the bone; the unturned tip is left clear.
        // Without lights the triangle comes out black on the lighter clear colour.
        const SPoint tip = Times({0.0f, 0.4f, 0.5f}, bone);
        Clear(0xFF405060);
        EXPECT_EQ(1u, mesh->_Render(NoLights(), 0.0f));
        int x = 0, y = 0;
        Screen(tip, x, y);
        bool good = (BackBufferPixel(x, y) & 0xFFFFFF) == 0;
        EXPECT_TRUE(good) << t << ": " << x << "," << y;
        // At t = 0 the turned and the unturned tip are the same point, so this is asked only after
        // the full quarter turn.
        if (t == 1.0f)
        {
            Screen({0.0f, 0.4f, 0.5f}, x, y);
            const bool clear = (BackBufferPixel(x, y) & 0xFFFFFF) == 0x405060;
            EXPECT_TRUE(clear) << "the unturned tip";
            good &= clear;
        }
        KeepFrame("skinned-mesh-skeleton-" + std::to_string(int(t * 10)) + ".png", !good);
    }
}
} // namespace

namespace
{
// A device without vertex shaders 1.1 gets the program for software processing, and one without shader
// constants draws in software processing, which is switched off again after the draw.
TEST_F(SkinnedMeshTest, DevicesWithoutShaderSupportSkinInSoftware)
{
    AddMesh("one.3do", SkinObject({"Bone"}, {}, OneBoneTriangle(), {0}));
    Mount();
    SetUpDevice();
    const struct
    {
        DWORD version;
        DWORD constants;
        DWORD usage;
        // The values written to the software processing state during one draw, in order. The
        // second device gets FALSE both before and after.
        std::vector<DWORD> processing;
    } cases[] = {
        {0xFFFE0100, 0, D3DUSAGE_SOFTWAREPROCESSING, {TRUE, FALSE}},
        {0xFFFE0101, 96, 0, {FALSE, FALSE}},
    };
    Node("Bone", nullptr);
    CSkinnedMesh* mesh = Skin("one.3do", Node("Holder", nullptr));
    ASSERT_NE(nullptr, mesh);
    mesh->Transform();
    for (const auto& c : cases)
    {
        // The scene is closed around the reset and opened again afterwards for the draw.
        RenderDevice()->EndScene();
        // The capabilities must be changed before the reset, since the shader is created anew
        // there and its usage chosen from them.
        m_graphicsDevice->capsVertexShaderVersion = c.version;
        m_graphicsDevice->capsMaxVertexShaderConst = c.constants;
        m_graphicsDevice->shaderCreations.clear();
        m_graphics->Reset(Windowed());
        ASSERT_EQ(D3D_OK, RenderDevice()->BeginScene());
        bool found = false;
        // Other shaders may be created in the same reset, so the skinned mesh's own is picked out
        // by its handle.
        for (const auto& created : m_graphicsDevice->shaderCreations)
            if (created.handle == CSkinnedMesh::_VertexShader())
            {
                found = true;
                EXPECT_EQ(c.usage, created.usage) << std::hex << c.version;
            }
        EXPECT_TRUE(found);
        m_graphicsDevice->writes.clear();
        EXPECT_EQ(1u, mesh->_Render(NoLights(), 0.0f));
        std::vector<DWORD> processing;
        // Only this one render state is collected, in the order written, so {TRUE, FALSE} shows it
        // switched on before the draw and off after it.
        for (const auto& w : m_graphicsDevice->writes)
            if (w.stage == 0xFFFFFFFFu && w.type == D3DRS_SOFTWAREVERTEXPROCESSING)
                processing.push_back(w.value);
        EXPECT_EQ(c.processing, processing) << std::hex << c.version;
    }
}
} // namespace

namespace
{
// A level whose vertices are shorter than the skinning program reads is not drawn rather than read past its end.
TEST_F(SkinnedMeshTest, ALevelOfShortVerticesIsNotDrawn)
{
    AddMesh("sample.3do", NMeshWriter::SampleSkinnedMesh()); // 12 bytes a vertex, bones "A" and "BC"
    Mount();
    SetUpDevice();
    Node("A", nullptr);
    Node("BC", nullptr);
    CSkinnedMesh* mesh = Skin("sample.3do", Node("Holder", nullptr));
    ASSERT_NE(nullptr, mesh);
    mesh->Transform();
    // Makes sure that the zeros below come from the short vertices, since unresolved bones would
    // prevent the draw as well.
    ASSERT_TRUE(mesh->_BonesResolved());
    m_graphicsDevice->indexedDraws.clear();
    EXPECT_EQ(0u, mesh->_Render(NoLights(), 0.0f));
    EXPECT_EQ(0u, mesh->_Render(SRenderModifier{}));
    EXPECT_TRUE(m_graphicsDevice->indexedDraws.empty());
}
} // namespace

namespace
{
// An element of a resource without bones is refused, and what was built of it is given back.
TEST_F(SkinnedMeshTest, AnElementOfAnotherMeshKindIsRefused)
{
    AddMesh("plain.3do", NObjectsFiles::MeshObject("Plain", {QuadLevel()}));
    AddMesh("one.3do", SkinObject({"Bone"}, {}, OneBoneTriangle(), {0}));
    Mount();
    // Counted before the attempt, to compare with the count after the constructor has thrown.
    const unsigned objects = World()._ObjectCount();
    SObjectsElement plain("<Object Type=\".?AVCSkinnedMesh@@\" Name=\"Skin\" Resrc3DO=\"plain.3do\">\r\n"
                          "<EffectContainer/>\r\n</Object>\r\n");
    const SResrcError error = CatchResrcError([&] { new CSkinnedMesh(*plain.node, Root()); });
    EXPECT_EQ(NGantrova::INVALID_FILE, error.id);
    EXPECT_EQ("The resource holds no skinned mesh\nObject: Skin\n", error.info);
    EXPECT_EQ(objects, World()._ObjectCount());
    // Nothing else has been hung on the root as an object yet, so a leftover of the refused mesh
    // would be found here.
    EXPECT_EQ(nullptr, Root()->FirstObj());
    EXPECT_FALSE(Manager().IsLoaded("plain.3do"));
    // A skinned mesh saved reads back as one, its bones looked up anew.
    Node("Bone", nullptr);
    CSkinnedMesh* mesh = Skin("one.3do", Node("Holder", nullptr));
    ASSERT_NE(nullptr, mesh);
    const std::string text = ObjectsSavedText(*mesh);
    EXPECT_NE(std::string::npos, text.find(".?AVCSkinnedMesh@@")) << text;
    SObjectsElement element(text);
    // Other hangs from the root like Holder, so the grandparent is again the root and Bone can be
    // found.
    auto* read = new CSkinnedMesh(*element.node, Node("Other", nullptr));
    EXPECT_FALSE(read->_BonesResolved());
    read->Transform();
    EXPECT_TRUE(read->_BonesResolved());
    World().DeleteObject(read);
}
} // namespace
