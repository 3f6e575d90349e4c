// The volume fog: a modifier that takes part in the scene and its files and draws nothing.
#include "ModifierFixture.h"
#include "VolumeFog.h"

#include <gtest/gtest.h>

namespace
{
using VolumeFogTest = ModifierTest;

TEST_F(VolumeFogTest, ApplyDrawsNothingAndLeavesTheDeviceAsItWas)
{
    auto* fog = new CVolumeFog("Fog", Node("Bank", 0, 0, 5));
    EXPECT_TRUE(fog->WhoAreYou(NGantrova::RTTI_BASEMODIFIER));
    EXPECT_FALSE(fog->WhoAreYou(NGantrova::RTTI_PROJECTOR));
    EXPECT_EQ(nullptr, fog->Texture());
    // A new fog has an empty box until an extent is given.
    EXPECT_TRUE(VectorNear(fog->_SpcExt(), CVector(0, 0, 0, 0)));
    // One quad sits at the fog's own position and one beside it, so Apply is given real objects.
    CRecordingObject* a = Quad("A", Node("NodeA", 0, 0, 5));
    CRecordingObject* b = Quad("B", Node("NodeB", 1, 0, 5));
    CVisible3DObject* objects[] = {a, b};
    // Counted after the setup, so that only what Apply itself writes or draws can change the
    // totals.
    const std::size_t writes = Device().writes.size(), draws = Device().draws.size();
    // The count limits how much of the array is handed over: nothing, the first quad, then both.
    for (unsigned count : {0u, 1u, 2u})
        EXPECT_EQ(0u, fog->Apply(count, objects));
    EXPECT_EQ(writes, Device().writes.size());
    EXPECT_EQ(draws, Device().draws.size());
    EXPECT_TRUE(a->records.empty());
    EXPECT_TRUE(b->records.empty());
}

TEST_F(VolumeFogTest, SavedAndReadAgainItKeepsNameFlagsAndBox)
{
    auto* node = Node("Bank", 0, 0, 5);
    auto* fog = new CVolumeFog("Fog", node);
    fog->Active(false);
    fog->Center(CVector(1, 2, 3, 1));
    fog->SpcExt(CVector(4, 5, 6, 0));
    const std::string saved = ObjectsSavedText(*fog);
    // The class is named in the file by this exact text.
    EXPECT_NE(std::string::npos, saved.find(".?AVCVolumeFog@@")) << saved;
    // The text outlives the fog, and the loaded one takes its place under the same node.
    delete fog;
    SObjectsElement element(saved);
    auto* loaded = new CVolumeFog(*element.node, node);
    char name[32] = "";
    loaded->DumpName(name);
    EXPECT_STREQ("Fog", name);
    EXPECT_EQ(std::uint32_t(CBaseObject::FLAG_INACTIVE), loaded->Flags());
    EXPECT_TRUE(VectorNear(loaded->Center(), CVector(1, 2, 3, 1)));
    EXPECT_TRUE(VectorNear(loaded->SpcExt(), CVector(4, 5, 6, 0)));
    // Saving the loaded fog must give the identical text, which also covers keys not compared one
    // by one above.
    EXPECT_EQ(saved, ObjectsSavedText(*loaded));

    auto* clone = dynamic_cast<CVolumeFog*>(loaded->Clone(Root(), "Copy", 0));
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(Root(), clone->_ParentNode());
    EXPECT_TRUE(VectorNear(clone->SpcExt(), CVector(4, 5, 6, 0)));
    // The clone is inactive like its source, though it hangs under another node.
    EXPECT_EQ(loaded->Flags(), clone->Flags());
}
} // namespace
