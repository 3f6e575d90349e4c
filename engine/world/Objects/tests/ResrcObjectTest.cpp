// Effect containers, resource-based objects and meshes: sharing, scene-file keys, the draws they issue and the
// collision meshes they build, on the real Direct3D layer with files written by the mesh and effect writers.
#include "3DObject.h"
#include "CreationRecords.h"
#include "DirectionalLight.h"
#include "Mesh.h"
#include "RenderModifier.h"
#include "ResrcEffect.h"
#include "ResrcMesh.h"
#include "ResrcObjectFixture.h"
#include "ResrcStaticTexture.h"
#include "ResrcUserMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace
{
using NObjectsFiles::CubeLevel;
using NObjectsFiles::Effect;
using NObjectsFiles::GridLevel;
using NObjectsFiles::kLitPass;
using NObjectsFiles::MeshObject;

// Opens the protected steps up.
class COpenMesh : public CMesh
{
public:
    using CMesh::_UpdateEffect;
    using CMesh::CMesh;
};

// A drawn object of a resource that draws nothing itself: the public copies of the resource-based layers.
class CPlainObject : public C3DObject
{
public:
    // The resource is named rather than passed in, so every CPlainObject takes its own hold on it
    // through a CResrcHandle, which the reference counts in the tests then show.
    CPlainObject(CTransformationNode* parent, const char* resource, const char* name)
        : C3DObject(parent, CResrcHandle(resource), name)
    {
    }
    // A draw reports the triangles it issued, so zero here stands for an object that puts nothing
    // on the device. The copy and assignment tests can then look at C3DObject's own state without
    // any levels or buffers coming into it.
    unsigned _Render(const SRenderModifier&) const override { return 0; }
    unsigned _Render(const scratchvector<CBaseLight*>&, CFloat) const override { return 0; }
};
// A mesh's current level is its own: a copy of it would give the level back twice.
static_assert(!std::is_copy_constructible_v<CMesh> && !std::is_copy_assignable_v<CMesh>);

// Tests of this fixture mostly compare reference counts: they note what RefCount() gives for the
// resources involved, copy, change or delete something, and compare again. A test that adds files
// of its own after SetUp has to call Mount() again before it uses them.
class ResrcObjectsTest : public ResrcObjectTest
{
protected:
    // Four effects (one with four textures, one with two, one whose technique is not solid, one without passes),
    // four textures and the meshes the tests draw.
    void SetUp() override
    {
        // Has to come first: it makes the world whose archive AddEffect(), AddTexture() and
        // AddMesh() write into.
        ResrcObjectTest::SetUp();
        // four.fx and two.fx name T0 and T1 in the same order, so a container that goes from the
        // first to the second has two slots to keep and two to empty.
        AddEffect("four.fx", Effect("SOL0", {"T0", "T1", "T2", "T3"}, kLitPass));
        AddEffect("two.fx", Effect("SOL0", {"T0", "T1"}, kLitPass));
        AddEffect("lit.fx", Effect("SOL0", {}, kLitPass));
        // Only the technique's last character matters to the tests: the underscore makes an object
        // that uses this effect not solid.
        AddEffect("clear.fx", Effect("SOL_", {}, kLitPass));
        // A second pass appended to the lit one, so that whatever is drawn with this effect is
        // drawn twice.
        AddEffect("twopass.fx", Effect("SOL0", {}, std::string(kLitPass) + "pass P1\nrender LIGHTING 0\n"));
        AddEffect("nopass.fx", Effect("NONE", {}, ""));
        for (const char* name : {"a.vyr", "b.vyr", "c.vyr", "d.vyr"})
            AddTexture(name);
        // The list of effect ids decides how many effect containers an object of the resource
        // gets: two here, none for bare.3do. The cube's only range has attribute 21, so only the
        // first slot is ever drawn with.
        AddMesh("cube.3do", MeshObject("Cube", {CubeLevel()}, {21, 22}));
        AddMesh("bare.3do", MeshObject("Bare", {CubeLevel()}, {}));
        // Three levels of 6, 4 and 2 triangles, so the triangle count alone tells which level was
        // drawn.
        AddMesh("levels.3do", MeshObject("Levels", {GridLevel(6), GridLevel(4), GridLevel(2)}));
        // 150 triangles lie above and 80 below the 100 faces a collision mesh may have, so one of
        // the two meshes is simplified and the other is only welded.
        AddMesh("big.3do", MeshObject("Big", {GridLevel(150)}));
        AddMesh("small.3do", MeshObject("Small", {GridLevel(80)}));
        // The name is deliberately without an extension; the collision test needs one too short to
        // make a collision mesh's name from.
        AddMesh("ab", MeshObject("Ab", {GridLevel(2)}));
        Mount();
    }

    // Makes the mesh through the world's creation record, as an object of a 3D object resource,
    // rather than by calling a constructor. Without a parent it goes under the root. The result is
    // null if what was created is not a CMesh, which the tests check where it matters.
    CMesh* Mesh(const char* resource, const char* name, CTransformationNode* parent = nullptr)
    {
        const NGantrova::SCreate3DObject record{parent ? parent : Root(), resource, name};
        return dynamic_cast<CMesh*>(World().CreateObject(name, NGantrova::RTTI_3DOBJECT, &record));
    }

    // Looks through the loaded resources without fetching anything, so asking does not change the
    // count. A resource that is not loaded gives 0, which lets the tests treat "given back by its
    // last holder" and "never loaded" alike.
    unsigned RefCount(const char* name)
    {
        CBaseResrc* resource = nullptr;
        Manager().VisitResources(
            [&](CBaseResrc& r)
            {
                if (std::string(r.ResrcName()) == name)
                    resource = &r;
            });
        return resource ? resource->RefCount() : 0;
    }
};

TEST_F(ResrcObjectsTest, DefaultContainersAreEqualAndTheEmissiveColourCounts)
{
    CEffectContainer a, b;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(1.0f, a.Material().Diffuse.r);
    EXPECT_EQ(0.0f, a.Material().Diffuse.a);
    EXPECT_EQ(0.0f, a.Material().Power);
    EXPECT_EQ(nullptr, a.Effect());
    EXPECT_EQ(0u, a.TextureNumber()) << "a container without an effect has no texture parameters";
    // Material() is read into a local, changed and set again. Only one emissive component differs
    // afterwards, so an equality that skipped the emissive colour would fail here.
    D3DMATERIAL8 glowing = b.Material();
    glowing.Emissive.g = 0.5f;
    b.Material(glowing);
    EXPECT_FALSE(a == b);
    CEffectContainer c(b);
    EXPECT_TRUE(c == b);
    // At this point the two differ, so the assignment has to carry the material over for the last
    // check to hold.
    a = b;
    EXPECT_TRUE(a == b);
}

TEST_F(ResrcObjectsTest, AnEffectOfFewerTexturesKeepsTheFirstAndGivesTheOthersBack)
{
    {
        // The inner block ends the container's life before the last two checks, which see that its
        // destructor gives back both the effect and the textures it still held.
        CEffectContainer container;
        container.Effect("four.fx");
        ASSERT_EQ(4u, container.TextureNumber());
        const char* names[] = {"a.vyr", "b.vyr", "c.vyr", "d.vyr"};
        for (unsigned i = 0; i < 4; ++i)
            container.Texture(names[i], i);
        for (const char* name : names)
            EXPECT_EQ(1u, RefCount(name)) << name;
        // Kept to compare by address: slot 0 must hold the very same texture object after the
        // change of effect, not merely one of the same name.
        CResrcStaticTexture* first = container.Texture(0);
        // Going from four slots to two drops four.fx itself as well as the textures of slots 2 and
        // 3, while a.vyr and b.vyr stay at exactly one reference, neither released nor taken
        // twice.
        container.Effect("two.fx");
        EXPECT_EQ(std::string("two.fx"), container.Effect());
        EXPECT_EQ(0u, RefCount("four.fx"));
        ASSERT_EQ(2u, container.TextureNumber());
        EXPECT_EQ(first, container.Texture(0));
        EXPECT_EQ(1u, RefCount("a.vyr"));
        EXPECT_EQ(1u, RefCount("b.vyr"));
        EXPECT_EQ(0u, RefCount("c.vyr"));
        EXPECT_EQ(0u, RefCount("d.vyr"));
        // With two slots left, 2 is the first index out of range, and both the setter and the
        // getter have to refuse it.
        EXPECT_THROW(container.Texture("c.vyr", 2), std::out_of_range);
        EXPECT_EQ(0u, RefCount("c.vyr")) << "the texture fetched for a slot out of range is given back";
        EXPECT_THROW(container.Texture(2), std::out_of_range);
    }
    EXPECT_EQ(0u, RefCount("a.vyr"));
    EXPECT_EQ(0u, RefCount("two.fx"));
}

TEST_F(ResrcObjectsTest, AnEmptySlotIsSavedAsNoneAndReadBackEmpty)
{
    CEffectContainer container;
    container.Effect("two.fx");
    container.Texture("a.vyr", 0);
    D3DMATERIAL8 material = container.Material();
    // All these values are exact in binary, so they survive being written as text and the
    // comparison after reading back can be an exact one.
    material.Specular = {0.25f, 0.5f, 0.75f, 1.0f};
    material.Power = 12.5f;
    container.Material(material);
    CXMLONode root("EffectContainer");
    container.Save(root);
    ASSERT_TRUE(root.Save("container.xml"));
    std::ifstream in("container.xml", std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function named text instead of a string.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("Path=\"two.fx\"")) << text;
    EXPECT_NE(std::string::npos, text.find("none")) << text;
    SObjectsElement element(text);
    const CEffectContainer back(*element.node);
    EXPECT_TRUE(back == container) << text;
    EXPECT_EQ(nullptr, back.Texture(1));
    // Both containers get a.vyr from the same manager, so reading back yields the shared texture
    // and not a second copy of it.
    EXPECT_EQ(container.Texture(0), back.Texture(0));
}

TEST_F(ResrcObjectsTest, WithoutAnEffectAnimatorsAndPingsThrow)
{
    CEffectContainer container;
    // Wrapping both lambdas in std::function gives them one type, so a single loop can put them
    // through the same checks.
    for (const auto& action : {std::function<void()>([&] { container.StartAnimator(1); }),
                               std::function<void()>([&] { container._PingResrc(); })})
    {
        const SResrcError error = CatchResrcError(action);
        EXPECT_TRUE(error.thrown);
        EXPECT_EQ(0, error.id);
        EXPECT_EQ("No effect specified !\n", error.info);
    }
    // The fixture's effects have a single animator, with id 1; starting it succeeds, and an id the
    // effect does not have is reported by false rather than by an exception.
    container.Effect("lit.fx");
    EXPECT_TRUE(container.StartAnimator(1));
    EXPECT_FALSE(container.StartAnimator(9));
}

// A missing effect file is the engine's "not found" error naming it, before the container changes; the texture set
// after it never runs. (Only a manager that hands back nothing, as the test rigs' recording ones do, leaves the
// container without slots, where a texture set is out of range.)
TEST_F(ResrcObjectsTest, AMissingEffectFileIsNamedAndLeavesTheContainerAsItWas)
{
    CEffectContainer container;
    container.Effect("two.fx");
    container.Texture("a.vyr", 0);
    // Both calls share one lambda, so the untouched count of b.vyr below proves that the exception
    // left it at the first call.
    const SResrcError error = CatchResrcError(
        [&]
        {
            container.Effect("balls.bsd");
            container.Texture("b.vyr", 0);
        });
    EXPECT_TRUE(error.thrown);
    EXPECT_EQ(NGantrova::RESRC_NOT_FOUND, error.id);
    EXPECT_NE(std::string::npos, error.info.find("File: balls.bsd\n")) << error.info;
    EXPECT_EQ(std::string("two.fx"), container.Effect());
    EXPECT_EQ(2u, container.TextureNumber());
    EXPECT_EQ(0u, RefCount("b.vyr"));
    EXPECT_EQ(1u, RefCount("a.vyr"));
}

TEST_F(ResrcObjectsTest, ACopyUnderANewParentSharesEverythingAndStartsAtDetailZero)
{
    CMesh* mesh = Mesh("cube.3do", "Crate");
    ASSERT_NE(nullptr, mesh);
    ASSERT_EQ(2u, mesh->EffectContainerNumber());
    mesh->EffectContainer(0)->Effect("two.fx");
    mesh->EffectContainer(0)->Texture("a.vyr", 1);
    mesh->EffectContainer(1)->Effect("lit.fx");
    mesh->_DetailFactor(0.75f);
    // Asked for before the counts are taken, because this call is what makes cube.col and gives
    // the mesh its hold on it. Otherwise the first count for that name would be 0.
    CResrcUserMesh* collision = mesh->CollisionObject();
    ASSERT_NE(nullptr, collision);
    const char* names[] = {"cube.3do", "cube.col", "two.fx", "lit.fx", "a.vyr"};
    // Counts are noted rather than assumed, so the checks depend only on the difference one more
    // object makes.
    unsigned before[5];
    for (int i = 0; i < 5; ++i)
        before[i] = RefCount(names[i]);
    auto* node = new CTransformationNode("Dock", Root(), CMatrix4x3(), CMatrix4x3());
    const unsigned objects = World()._ObjectCount();
    auto* copy = dynamic_cast<CMesh*>(mesh->Clone(node, "Crate", 0));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(objects + 1, World()._ObjectCount());
    EXPECT_EQ(copy, node->FirstObj());
    // No neighbour in the tree yet: the clone is in its node's object list, but its box has not
    // been filed.
    EXPECT_EQ(nullptr, copy->_AABB().Previous());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(before[i] + 1, RefCount(names[i])) << names[i];
    EXPECT_EQ(0.0f, copy->_DetailFactor());
    EXPECT_EQ(collision, copy->CollisionObject());
    EXPECT_TRUE(*copy->_EffectContainer(0) == *mesh->_EffectContainer(0));
    // The current level is not taken over. Each mesh counts as a user of the level it last drew,
    // so a clone that has drawn nothing must not hold one.
    EXPECT_EQ(nullptr, copy->CurrentLOD());
    // Deleting the clone has to undo exactly what cloning took: one reference on each of the five
    // resources and one object in the world.
    World().DeleteObject(copy);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(before[i], RefCount(names[i])) << names[i];
    EXPECT_EQ(objects, World()._ObjectCount());
    EXPECT_THROW(mesh->EffectContainer(2), std::out_of_range);
}

TEST_F(ResrcObjectsTest, APublicCopySharesEverythingKeepsTheDetailAndStandsOutsideEveryList)
{
    // This mesh is here to make cube.col: its CollisionObject() builds the collision mesh, which
    // the plain object then takes by name.
    CMesh* mesh = Mesh("cube.3do", "Crate");
    ASSERT_NE(nullptr, mesh->CollisionObject());
    auto* object = new CPlainObject(Root(), "cube.3do", "Plain");
    object->CollisionObject("cube.col");
    ASSERT_NE(nullptr, object->CollisionObject());
    object->Priority(7);
    object->_DetailFactor(0.75f);
    object->EffectContainer(0)->Effect("two.fx");
    object->EffectContainer(0)->Texture("a.vyr", 1);
    object->EffectContainer(1)->Effect("lit.fx");
    // Files the object's box in the tree. Without it there would be no link to the previous box,
    // and the checks that a copy neither inherits nor disturbs that link would prove nothing.
    World().Update();
    CBaseAABB* const previous = object->_AABB().Previous();
    ASSERT_NE(nullptr, previous) << "filed in the tree";
    const char* names[] = {"cube.3do", "cube.col", "two.fx", "lit.fx", "a.vyr"};
    unsigned before[5];
    for (int i = 0; i < 5; ++i)
        before[i] = RefCount(names[i]);
    const unsigned objects = World()._ObjectCount();
    // Equal to the source in everything it shares and copies.
    const auto expectLikeSource = [&](const CPlainObject& copy)
    {
        // Every shared resource must have exactly one holder more than noted above, so the check
        // fits only while a single copy exists.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(before[i] + 1, RefCount(names[i])) << names[i];
        EXPECT_EQ(0.75f, copy._DetailFactor());
        EXPECT_EQ(7, copy.Priority());
        EXPECT_EQ(object->CollisionObject(), copy.CollisionObject());
        EXPECT_EQ(object->_Resrc3DObject(), copy._Resrc3DObject());
        ASSERT_EQ(2u, copy.EffectContainerNumber());
        for (unsigned c = 0; c < 2; ++c)
            EXPECT_TRUE(*copy._EffectContainer(c) == *object->_EffectContainer(c)) << c;
    };

    {
        const CPlainObject copy(*object);
        expectLikeSource(copy);
        EXPECT_EQ(objects + 1, World()._ObjectCount());
        // Were the links copied too, two boxes would claim one place in the tree, and destroying
        // the copy could unhook the source.
        EXPECT_EQ(nullptr, copy._AABB().Previous());
        EXPECT_EQ(nullptr, copy._AABB().Next());
        EXPECT_EQ(nullptr, copy._NextObj());
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(before[i], RefCount(names[i])) << names[i];
    EXPECT_EQ(objects, World()._ObjectCount());
    // The copy has been destroyed by now, and the source must still stand where it was in the
    // tree.
    EXPECT_EQ(previous, object->_AABB().Previous());

    // The target starts from a resource without effect slots, so the assignment has to grow from
    // no containers to two besides exchanging the resource.
    auto* other = new CPlainObject(Root(), "bare.3do", "Other");
    ASSERT_EQ(1u, RefCount("bare.3do"));
    *other = *object;
    EXPECT_EQ(0u, RefCount("bare.3do")) << "what the target held is given back";
    expectLikeSource(*other);
    // Assigning the object to itself through a reference. An assignment that let go of its
    // resources before taking the new ones, or took them twice, would show in the counts.
    const CPlainObject& same = *other;
    *other = same;
    expectLikeSource(*other);
    EXPECT_EQ(objects + 1, World()._ObjectCount());
    // The containers are the target's own, sharing only the resources.
    other->EffectContainer(0)->Effect("lit.fx");
    // Index 2 is two.fx: only the target has let go of it, so its count is back at what the source
    // alone accounted for.
    EXPECT_EQ(before[2], RefCount("two.fx"));
    EXPECT_EQ(std::string("two.fx"), object->EffectContainer(0)->Effect());
    World().DeleteObject(other);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(before[i], RefCount(names[i])) << names[i];
    EXPECT_EQ(objects, World()._ObjectCount());
}

TEST_F(ResrcObjectsTest, AResourceWithoutEffectSlotsGivesNoContainers)
{
    CMesh* mesh = Mesh("bare.3do", "Bare");
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(0u, mesh->EffectContainerNumber());
    EXPECT_EQ(0u, mesh->_EffectContainerNumber());
    EXPECT_TRUE(mesh->WhoAreYou(NGantrova::RTTI_3DOBJECT));
    EXPECT_TRUE(mesh->WhoAreYou(NGantrova::RTTI_MESH));
    EXPECT_EQ(mesh->_Resrc3DObject(), mesh->Resrc3DObject());
    // DumpName() writes into the caller's buffer. Only the first four characters are compared, so
    // whatever follows the name there is left unchecked.
    char name[21];
    mesh->DumpName(name);
    EXPECT_EQ(std::string("Bare"), std::string(name).substr(0, 4));
}

// The element always names cube.3do, which has two effect slots, so the children passed in must
// supply at least two containers for the mesh to be read.
std::string MeshElement(const std::string& name, const std::string& children)
{
    return "<Object Type=\".?AVCMesh@@\" Name=\"" + name + "\" Resrc3DO=\"cube.3do\">" + children + "</Object>";
}

const char kAABB[] = "<AABB Center=\"1 2 3 1\"/>";
// Seventeen numbers, as D3DMATERIAL8 holds them: four colours of four components each and then the
// power.
const char kLitContainer[] = "<EffectContainer Path=\"lit.fx\"><Material>1 0 0 0\r\n0 0 0 0\r\n0 0 0 0\r\n0 0 0 0\r\n0"
                             "</Material></EffectContainer>";
// Slot 0 is written as empty and slot 1 holds b.vyr, so a reader that skipped empty entries would
// put the texture in the wrong slot. There is no material child, which must be accepted as well.
const char kTwoContainer[] = "<EffectContainer Path=\"two.fx\"><Textures Number=\"2\">none\r\nb.vyr\r\n</Textures>"
                             "</EffectContainer>";

TEST_F(ResrcObjectsTest, ContainersAreReadFromTheirChildrenByName)
{
    // The place of the AABB element does not matter and containers beyond the resource's two slots
    // are ignored, but fewer containers than slots make the file invalid.
    struct SCase
    {
        const char* what;
        std::string children;
        bool refused;
    } cases[] = {
        {"AABB first", std::string(kAABB) + kLitContainer + kTwoContainer, false},
        {"without AABB", std::string(kLitContainer) + kTwoContainer, false},
        {"AABB between", std::string(kLitContainer) + kAABB + kTwoContainer, false},
        {"extra children", std::string(kAABB) + kLitContainer + kTwoContainer + kLitContainer, false},
        {"one missing", std::string(kAABB) + kLitContainer, true},
        {"none", std::string(kAABB), true},
    };
    // Each case gets a name of its own, M0 to M5, so the name sought in the error text and in the
    // world cannot belong to another case.
    int index = 0;
    for (const SCase& c : cases)
    {
        const std::string name = "M" + std::to_string(index++);
        SObjectsElement element(MeshElement(name, c.children));
        const unsigned objects = World()._ObjectCount();
        CMesh* mesh = nullptr;
        // When a constructor throws, the object's own destructor does not run. The parts already
        // built have to undo everything themselves, and the checks below look for what could be
        // left: the object count, the name in the world and the references.
        const SResrcError error = CatchResrcError([&] { mesh = new CMesh(*element.node, Root()); });
        if (c.refused)
        {
            EXPECT_TRUE(error.thrown) << c.what;
            EXPECT_EQ(NGantrova::INVALID_FILE, error.id) << c.what;
            EXPECT_NE(std::string::npos, error.info.find("Object: " + name + "\n")) << c.what << error.info;
            EXPECT_EQ(objects, World()._ObjectCount()) << c.what;
            EXPECT_EQ(nullptr, World()._FindObject(name.c_str(), nullptr, NGantrova::RTTI_BASEOBJECT)) << c.what;
            EXPECT_EQ(0u, RefCount("cube.3do")) << c.what;
            EXPECT_EQ(0u, RefCount("lit.fx")) << c.what;
            continue;
        }
        ASSERT_FALSE(error.thrown) << c.what << error.info;
        ASSERT_EQ(2u, mesh->EffectContainerNumber());
        // Containers fill the slots in the order they stand in the file. In the case with an extra
        // child the third one would be lit.fx again, and slot 1 must still hold two.fx.
        EXPECT_EQ(std::string("lit.fx"), mesh->EffectContainer(0)->Effect()) << c.what;
        EXPECT_EQ(std::string("two.fx"), mesh->EffectContainer(1)->Effect()) << c.what;
        EXPECT_EQ(0.0f, mesh->EffectContainer(0)->Material().Diffuse.g) << c.what;
        EXPECT_EQ(nullptr, mesh->EffectContainer(1)->Texture(0)) << c.what;
        EXPECT_NE(nullptr, mesh->EffectContainer(1)->Texture(1)) << c.what;
        // Needed for the later cases: those refused expect cube.3do and lit.fx to have no holder
        // at all, which a mesh left over from here would spoil.
        World().DeleteObject(mesh);
    }
}

TEST_F(ResrcObjectsTest, ASavedMeshReadsBackWithItsContainers)
{
    CMesh* mesh = Mesh("cube.3do", "Crate");
    ASSERT_NE(nullptr, mesh);
    mesh->EffectContainer(0)->Effect("two.fx");
    mesh->EffectContainer(0)->Texture("b.vyr", 1);
    mesh->EffectContainer(1)->Effect("lit.fx");
    mesh->Priority(4);
    const std::string text = ObjectsSavedText(*mesh);
    EXPECT_NE(std::string::npos, text.find("Resrc3DO=\"cube.3do\"")) << text;
    auto* node = new CTransformationNode("Back", Root(), CMatrix4x3(), CMatrix4x3());
    SObjectsElement element(text);
    // A local object, so it is destroyed at the end of the test body, while the world it belongs
    // to still exists.
    CMesh back(*element.node, node);
    EXPECT_EQ(4, back.Priority());
    ASSERT_EQ(2u, back.EffectContainerNumber());
    EXPECT_TRUE(*back._EffectContainer(0) == *mesh->_EffectContainer(0));
    EXPECT_TRUE(*back._EffectContainer(1) == *mesh->_EffectContainer(1));
}

TEST_F(ResrcObjectsTest, ATechniqueEndingInAnUnderscoreMakesTheObjectNotSolid)
{
    C3DObject::CResrcHandle handle("cube.3do");
    COpenMesh mesh(Root(), handle, "Glass");
    mesh.EffectContainer(0)->Effect("lit.fx");
    // The first slot already has its effect, so the error shows that _UpdateEffect() goes on to
    // the other containers and does not stop at the first.
    const SResrcError missing = CatchResrcError([&] { mesh._UpdateEffect(); });
    EXPECT_EQ("No effect specified !\n", missing.info) << "the second slot has no effect";
    mesh.EffectContainer(1)->Effect("lit.fx");
    mesh._UpdateEffect();
    EXPECT_NE(0u, mesh.IsSolid());
    mesh.EffectContainer(1)->Effect("clear.fx");
    // Slot 0 still has a solid technique: one container that is not solid is enough to make the
    // whole object not solid.
    mesh._UpdateEffect();
    EXPECT_EQ(0u, mesh.IsSolid());
}

TEST_F(ResrcObjectsTest, ARangeIsDrawnOncePerPass)
{
    CEffectContainer twoPasses, noPasses;
    twoPasses.Effect("twopass.fx");
    noPasses.Effect("nopass.fx");
    twoPasses._PingResrc();
    noPasses._PingResrc();
    CMesh* mesh = Mesh("levels.3do", "Grid");
    scratchvector<CBaseLight*> none;
    mesh->EffectContainer(0)->Effect("lit.fx");
    mesh->_Render(none, CFloat(0)); // binds the level's buffers
    // Attribute 21, first triangle 1, two triangles, first vertex 3, six vertices. The draw
    // expected from it starts at index 1 × 3 = 3 and has two triangles.
    const SAttributeRange range{21, 1, 2, 3, 6};
    Device().indexedDraws.clear();
    // Two triangles in each of two passes make 4; the return value counts what was issued, not the
    // size of the range.
    EXPECT_EQ(4u, C3DObject::_RenderEffect(range, twoPasses));
    const std::vector<CCountingDevice::SIndexedDraw> expected{{3, 6, 3, 2}, {3, 6, 3, 2}};
    EXPECT_EQ(expected, Device().indexedDraws);
    Device().indexedDraws.clear();
    EXPECT_EQ(0u, C3DObject::_RenderEffect(range, noPasses));
    EXPECT_TRUE(Device().indexedDraws.empty());
}

TEST_F(ResrcObjectsTest, TheDetailFactorPicksTheNearestLevelTiesToEven)
{
    // With three levels the factor is scaled by 2 and rounded: 0.25 gives 0.5, which goes to the
    // even 0, while 0.75 gives 1.5, which goes to the even 2. Factors outside 0 to 1, the
    // infinities included, end at the nearest level, and NaN takes level 0.
    struct SCase
    {
        float factor;
        unsigned level;
    } cases[] = {{0.0f, 0},
                 {0.25f, 0},
                 {0.5f, 1},
                 {0.75f, 2},
                 {1.0f, 2},
                 {-1.0f, 0},
                 {2.0f, 2},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 2},
                 {-std::numeric_limits<float>::infinity(), 0}};
    CMesh* mesh = Mesh("levels.3do", "Grid");
    ASSERT_NE(nullptr, mesh);
    mesh->EffectContainer(0)->Effect("lit.fx");
    scratchvector<CBaseLight*> none;
    for (const SCase& c : cases)
    {
        EXPECT_EQ(c.level, CMesh::_LODIndex(3, c.factor)) << c.factor;
        // The same case once more through a real draw, since the factor only takes effect on the
        // current level when the mesh is drawn.
        mesh->_DetailFactor(c.factor);
        mesh->_Render(none, CFloat(0));
        EXPECT_EQ(mesh->ResrcMesh()->LOD(c.level), mesh->CurrentLOD()) << c.factor;
    }
}

TEST_F(ResrcObjectsTest, LevelsKeepTheirBuffersWhileUsedAndOnlyThen)
{
    // Held, so the levels outlive the objects.
    const C3DObject::CResrcHandle held("levels.3do");
    CMesh* first = Mesh("levels.3do", "First");
    CMesh* second = Mesh("levels.3do", "Second");
    first->EffectContainer(0)->Effect("lit.fx");
    second->EffectContainer(0)->Effect("lit.fx");
    // Read even after both meshes are deleted, which is possible only because the handle above
    // keeps the resource.
    CResrcMesh* levels = first->ResrcMesh();
    scratchvector<CBaseLight*> none;
    first->_Render(none, CFloat(0));
    const std::size_t made = Device().vertexBufferCreations.size();
    first->_Render(none, CFloat(0));
    EXPECT_EQ(made, Device().vertexBufferCreations.size()) << "the same level twice keeps its buffers";
    EXPECT_EQ(1u, levels->LOD(0)->UseCount());

    // A factor of 1 picks level 2, so the two meshes now use different levels and each level has
    // one user.
    second->_DetailFactor(1.0f);
    second->_Render(none, CFloat(0));
    EXPECT_EQ(1u, levels->LOD(0)->UseCount());
    EXPECT_EQ(1u, levels->LOD(2)->UseCount());
    EXPECT_NE(nullptr, levels->LOD(2)->VertexBuffer().Get());

    // Back to level 0, which now has two users. Level 2 loses its only one and must free both its
    // buffers, although the resource itself stays loaded.
    second->_DetailFactor(0.0f);
    second->_Render(none, CFloat(0));
    EXPECT_EQ(2u, levels->LOD(0)->UseCount());
    EXPECT_EQ(0u, levels->LOD(2)->UseCount());
    EXPECT_EQ(nullptr, levels->LOD(2)->VertexBuffer().Get());
    EXPECT_EQ(nullptr, levels->LOD(2)->IndexBuffer().Get());
    // A mesh gives its current level back when it is destroyed; without that the use count would
    // never fall to 0 and the buffers would stay.
    World().DeleteObject(second);
    EXPECT_EQ(1u, levels->LOD(0)->UseCount());
    World().DeleteObject(first);
    EXPECT_EQ(0u, levels->LOD(0)->UseCount());
}

TEST_F(ResrcObjectsTest, ARangeOfNoSlotIsDrawnWithTheFirstContainerAndTheLightsGoOffAfter)
{
    // The four triangles are split into two ranges of two. Attribute 22 is the resource's second
    // effect id and so belongs to slot 1, while 99 matches neither id.
    NMeshWriter::SLevel level = GridLevel(4);
    NMeshWriter::SAttribute second;
    second.range = {99, 2, 2, 0, level.vertexCount};
    level.attributes[0].range = {22, 0, 2, 0, level.vertexCount};
    level.attributes.push_back(second);
    AddMesh("ranges.3do", MeshObject("Ranges", {level}, {21, 22}));
    Mount();
    CMesh* mesh = Mesh("ranges.3do", "Ranges");
    ASSERT_NE(nullptr, mesh);
    for (unsigned slot = 0; slot < 2; ++slot)
    {
        mesh->EffectContainer(slot)->Effect("lit.fx");
        D3DMATERIAL8 material = mesh->EffectContainer(slot)->Material();
        // The power marks the container, 1 for slot 0 and 2 for slot 1, so the material left on
        // the device tells which one drew last.
        material.Power = float(slot + 1);
        mesh->EffectContainer(slot)->Material(material);
    }
    CDirectionalLight sun("Sun", Root(), CVector(0, 0, 0, 1), CVector(1, 1, 1, 0));
    scratchvector<CBaseLight*> lights(1);
    lights.push_back(&sun);
    Device().lightSwitches.clear();
    Device().indexedDraws.clear();
    EXPECT_EQ(4u, mesh->_Render(lights, CFloat(0)));
    ASSERT_EQ(2u, Device().indexedDraws.size());
    // The second range begins at triangle 2, hence at index 2 × 3 = 6.
    EXPECT_EQ(6u, Device().indexedDraws[1].startIndex);
    D3DMATERIAL8 last{};
    RenderDevice()->GetMaterial(&last);
    EXPECT_EQ(1.0f, last.Power) << "the range of attribute 99 takes slot 0's container";
    // One switch on and one off for the whole draw, not a pair for each range.
    const std::vector<CCountingDevice::SLightSwitch> switches{{sun._LightIndex(), true}, {sun._LightIndex(), false}};
    EXPECT_EQ(switches, Device().lightSwitches);
}

TEST_F(ResrcObjectsTest, TheModifierDrawSetsTheTextureProjectionAndPutsItBack)
{
    // No effect is set on this mesh, and the draw below still issues all six triangles: drawing
    // with a modifier does not go through the effect containers.
    CMesh* mesh = Mesh("levels.3do", "Grid");
    SRenderModifier modifier;
    modifier.useTextureStage = true;
    modifier.texCoordIndexFlags = 0x30000; // D3DTSS_TCI_CAMERASPACEPOSITION
    modifier.textureTransformFlags = 3;
    Device().writes.clear();
    Device().indexedDraws.clear();
    EXPECT_EQ(6u, mesh->_Render(modifier));
    // The coordinate index written is the modifier's flags combined with set 7, 0x30000 | 7 =
    // 0x30007. Both states of stage 0 are put back to 0 after the draw, so later draws do not
    // inherit the projection.
    const std::vector<SStateWrite> expected{{0, D3DTSS_TEXCOORDINDEX, 0x30007},
                                            {0, D3DTSS_TEXTURETRANSFORMFLAGS, 3},
                                            {0, D3DTSS_TEXCOORDINDEX, 0},
                                            {0, D3DTSS_TEXTURETRANSFORMFLAGS, 0}};
    EXPECT_EQ(expected, Device().writes);
    // Each of the six triangles has three vertices of its own, which makes 18, all covered by one
    // draw.
    const std::vector<CCountingDevice::SIndexedDraw> draw{{0, 18, 0, 6}};
    EXPECT_EQ(draw, Device().indexedDraws);

    // The flags are still set in the modifier, but with the switch off no texture stage state may
    // be touched.
    modifier.useTextureStage = false;
    Device().writes.clear();
    EXPECT_EQ(6u, mesh->_Render(modifier));
    EXPECT_TRUE(Device().writes.empty());
}

TEST_F(ResrcObjectsTest, CollisionMeshesAreWeldedCutDownAndShared)
{
    CMesh* big = Mesh("big.3do", "Big");
    CResrcUserMesh* bigCollision = big->CollisionObject();
    ASSERT_NE(nullptr, bigCollision);
    EXPECT_LE(bigCollision->IndexNumber() / 3, 100u);
    EXPECT_GT(bigCollision->IndexNumber(), 0u);
    EXPECT_TRUE(Manager().IsLoaded("big.col"));

    CMesh* small = Mesh("small.3do", "Small");
    CResrcUserMesh* smallCollision = small->CollisionObject();
    ASSERT_NE(nullptr, smallCollision);
    // Welding merges vertices but keeps every triangle, so there are still 80 × 3 = 240 indices.
    EXPECT_EQ(240u, smallCollision->IndexNumber()) << "80 faces are not simplified";
    // 40 quads in rows of ten: 11 × 5 corners once welded, from 240 separate vertices.
    EXPECT_EQ(55u, smallCollision->VertexNumber());
    for (std::uint32_t i = 0; i < smallCollision->IndexNumber(); ++i)
        ASSERT_LT(smallCollision->Indices()[i], 55u);
    EXPECT_EQ(1.0f, smallCollision->Vertices()[0].w);

    CMesh* again = Mesh("small.3do", "Again");
    EXPECT_EQ(smallCollision, again->CollisionObject()) << "objects of one resource share it";

    // An open "…col" mesh is used as it is.
    SUserMeshParams params{3, 3};
    // Made by hand with three indices, before any mesh of levels.3do asks for it. A collision mesh
    // built from that resource's first level would have up to 18, so the count below also shows
    // that nothing was rebuilt.
    auto* ready =
        static_cast<CResrcUserMesh*>(Manager().GetResource("levels.col", CResrcUserMesh::kTypeId, &params, false));
    CMesh* levels = Mesh("levels.3do", "Levels");
    EXPECT_EQ(ready, levels->CollisionObject());
    EXPECT_EQ(3u, ready->IndexNumber());
    // Gives back only the test's own reference from GetResource().
    Manager().Release(ready);

    // The collision mesh's name is the resource's with its last three characters replaced by
    // "col", and two characters are too few for that.
    CMesh* shortName = Mesh("ab", "Short");
    ASSERT_NE(nullptr, shortName);
    EXPECT_THROW(shortName->CollisionObject(), std::out_of_range);
}

// The grid shares its corners because the indices have 16 bits: 21,900 separate triangles would
// need 65,700 vertices, whereas 1,096 rows of 11 corners are only 12,056. Adjacency takes three
// 4-byte entries a triangle, so two tables come to 525,600 bytes against the pad's 524,288.
TEST_F(ResrcObjectsTest, ALargeLevelGetsItsCollisionMeshFromTheHeap)
{
    // 21,900 faces take 2 × 262,800 bytes of adjacency, more than the 512 KB pad holds.
    AddMesh("huge.3do", MeshObject("Huge", {GridLevel(21900, 21, true)}));
    Mount();
    CMesh* huge = Mesh("huge.3do", "Huge");
    ASSERT_NE(nullptr, huge);
    CResrcUserMesh* collision = huge->CollisionObject();
    ASSERT_NE(nullptr, collision);
    EXPECT_LE(collision->IndexNumber() / 3, 100u);
}

TEST_F(ResrcObjectsTest, RaysPickMeshesByTheirTriangles)
{
    // Two flat grids at z = 5 and z = 10, x 0..10 and y 0..4, whose front faces look down -z.
    CMatrix4x3 at5, at10;
    // The fourth row of the matrix is the translation, so this moves the node along z.
    at5.m[3][2] = 5;
    at10.m[3][2] = 10;
    auto* far = new CTransformationNode("Far", Root(), at10, CMatrix4x3());
    auto* near = new CTransformationNode("Near", Root(), at5, CMatrix4x3());
    // The farther mesh is made first, so the order of the hits cannot simply be the order of
    // creation.
    CMesh* a = Mesh("small.3do", "A", far);
    CMesh* b = Mesh("small.3do", "B", near);
    for (CMesh* m : {a, b})
    {
        // The boxes are larger than the grids, with y from -0.5 to 5.5 against 0 to 4 for the
        // triangles. That leaves room for a ray that enters a box and still misses the mesh.
        m->Center(CVector(5, 2.5f, 0, 1));
        m->SpcExt(CVector(6, 3, 0.5f, 0));
    }
    World().Update();
    IBaseObject* hits[8] = {};
    const CVector up(0, 0, 1, 0);
    // The point (0.7, 0.2) lies inside one triangle of the first quad, clear of the diagonal it
    // shares with the other, so each grid is hit without doubt.
    ASSERT_EQ(2, World().PickRay(hits, CVector(0.7f, 0.2f, -20, 1), up));
    EXPECT_EQ(static_cast<IBaseObject*>(b), hits[0]) << "the nearer first";
    EXPECT_EQ(static_cast<IBaseObject*>(a), hits[1]);
    // Inside both boxes, but beyond the grids' last row of triangles.
    EXPECT_EQ(0, World().PickRay(hits, CVector(5, 4.5f, -20, 1), up));

    // A mesh made after the update under a dynamic node enters the tree at the next step.
    World().SetFixedTiming(40, 40);
    // A step is taken before the late mesh exists, so its absence from the tree below is not
    // merely that of a world that never stepped.
    World().Step();
    CMatrix4x3 at2;
    at2.m[3][2] = 2;
    auto* moving = new CTransformationNode("Moving", Root(), at2, CMatrix4x3());
    moving->Dynamic(true);
    // Comes before the mesh is made, so this update cannot be what files it; only the step further
    // down can.
    World().Update();
    CMesh* late = Mesh("small.3do", "Late", moving);
    late->Center(CVector(5, 2.5f, 0, 1));
    late->SpcExt(CVector(6, 3, 0.5f, 0));
    ASSERT_EQ(2, World().PickRay(hits, CVector(0.7f, 0.2f, -20, 1), up)) << "not in the tree before a step";
    // Begins a new frame so that the next Step() has one to take, which the assertion on its
    // result confirms.
    World().BeginFrame();
    ASSERT_TRUE(World().Step());
    ASSERT_EQ(3, World().PickRay(hits, CVector(0.7f, 0.2f, -20, 1), up));
    // At z = 2 the late mesh is nearer than those at 5 and 10, so it has to move to the front of
    // the hits although it entered the tree last.
    EXPECT_EQ(static_cast<IBaseObject*>(late), hits[0]);
}
} // namespace
