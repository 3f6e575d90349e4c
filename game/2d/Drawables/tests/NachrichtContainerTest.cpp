/*
 * Makes a message row through the factory, by class name and by the id 110 in an old record, and
 * checks that the row paints nothing itself while its children still appear. The type is checked
 * by a cast, because the row calls itself "CDrawable".
 */
#include "k2d/Src/Messages.h"

#include "NachrichtContainer.h"

#include "ColorStatic.h"
#include "ControlRecords.h"
#include "GameWidgetFixture.h"

#include <memory>

using namespace NK2dLib;

namespace
{
class NachrichtContainerTest : public GameWidgetFixture
{
};

TEST_F(NachrichtContainerTest, ItIsMadeByNameAndByIdAndDrawsOnlyItsChildren)
{
    std::unique_ptr<CDrawable> byName(g_pDrawableFactory->CreateDrawable("CNachrichtContainer", "Row0", nullptr));
    ASSERT_NE(dynamic_cast<CNachrichtContainer*>(byName.get()), nullptr);
    CMemoryChunkStream in(ClassRecord("", 110, {}, 10), 10);
    std::unique_ptr<CDrawable> byId(g_pDrawableFactory->CreateFromFile(nullptr, in));
    ASSERT_NE(dynamic_cast<CNachrichtContainer*>(byId.get()), nullptr);
    EXPECT_EQ(byId->GetClassName(), "CDrawable");

    auto* row = byName.get();
    row->SetSize(300, 40);
    row->SetPosition(10, 100);
    EXPECT_EQ(Only(Draw(*row), {"Blit", "DrawRect", "DrawTriangles", "PrintW", "Print "}), std::vector<std::string>{});

    const SSolidPage page = WriteSolidPage("row", {{"seal", 6, 6, 0xFF804020u}}, {.animations = true});
    auto* seal = new CColorStatic("Seal", row, -1);
    CMemoryChunkStream record(Record(WriteStaticRecord(page.animations[0]), 6, 6));
    ASSERT_TRUE(seal->Load(record));
    seal->SetPosition(4, 3);
    seal->GetAnimation().SetCurrentFrame(0);
    // The seal's place is relative to the row: 10 + 4 = 14 and 100 + 3 = 103. The row adds no call
    // of its own to the tree's drawing.
    EXPECT_EQ(Only(DrawTree(*row), {"BlitRect", "DrawRect"}),
              (std::vector<std::string>{"BlitRect 14 103 6 6 0 0 6 6"}));
}
} // namespace
