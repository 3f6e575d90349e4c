// The engine's typed object holder as the display code uses it: it makes a node through the world manager and
// keeps what comes back. Its lookups and failures are the sea-scene extension's tests.
#include "CreationRecords.h"
#include "ErrorDataBase.h"
#include "GanAutoPtr.h"
#include "IGenericException.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A world manager that writes down what it is asked to make and makes a node of its own for it.
class CCreatingWorld : public CWorldManager
{
public:
    IBaseObject* CreateObject(const char* name, int typeId, const void* record) override
    {
        this->name = name ? name : "";
        type = typeId;
        words = *static_cast<const NGantrova::SCreateTransformationNode*>(record);
        // Below the root, which the world deletes with its tree.
        made = new CTransformationNode(name, WorldRoot(), CMatrix4x3(), CMatrix4x3());
        return made;
    }

    std::string name;
    int type = -1;
    NGantrova::SCreateTransformationNode words;
    CTransformationNode* made = nullptr;
};

class CNoErrors : public CErrorDataBase
{
public:
    NGantrova::IGenericException* CreateGenericException(unsigned, const char*, unsigned) override
    {
        ADD_FAILURE() << "no error was expected";
        return nullptr;
    }
};
} // namespace

TEST(EngineObjectHolderTest, ANodeMadeThroughTheWorldManagerIsKept)
{
    const NGantrova::SGanAutoPtrLinks saved = NGantrova::GanAutoPtrLinks();
    CCreatingWorld world;
    CNoErrors errors;
    NGantrova::SetGanAutoPtrLinks(&world, &errors);
    CMatrix4x3 pivot;
    CMatrix4x3 local;
    CTransformationNode* parent = world.WorldRoot();
    {
        const GanAutoPtr<CTransformationNode> node("Flag",
                                                   NGantrova::SCreateTransformationNode{&pivot, &local, parent});
        EXPECT_EQ(node.Get(), world.made);
        EXPECT_EQ(world.name, "Flag");
        EXPECT_EQ(world.type, 33);
        EXPECT_EQ(world.words.pivot, &pivot);
        EXPECT_EQ(world.words.local, &local);
        EXPECT_EQ(world.words.parent, parent);
    }
    EXPECT_EQ(world.made->ParentNode(), parent) << "the holder leaves what the world made to the world";
    NGantrova::SetGanAutoPtrLinks(saved.worldManager, saved.errorTable);
}
