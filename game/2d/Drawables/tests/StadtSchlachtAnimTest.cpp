// The town-battle soldier picture: its two images, its background drawn whole and opaque, its plain record, and a
// missing image that stops it.
#include "k2d/Src/Messages.h"

#include "StadtSchlachtAnim.h"

#include "GameBarsFixture.h"
#include "IBaseException.h"

#include <algorithm>
#include <memory>

using namespace NK2dLib;

namespace
{
// Adds nothing to the fixture; the tests with an image left out need a different SetUp and have
// their own class.
class StadtSchlachtAnimTest : public GameBarsFixture
{
};

TEST_F(StadtSchlachtAnimTest, TheBackgroundIsDrawnWholeInOpaqueWhite)
{
    CStadtSchlachtAnim soldier("Soldat", nullptr, -1);
    // Both images are asked for by the constructor, the soldier page first. That order matters to
    // the test further down, where the second one fails.
    EXPECT_EQ(m_manager->requests, (std::vector<std::string>{"5 images\\Texpage_Soldat_England.vyr",
                                                             "5 images\\Hintergrund_Soldat_Links.vyr"}));
    ASSERT_NE(soldier.GetSoldierPage(), nullptr);
    ASSERT_NE(soldier.GetBackground(), nullptr);
    // A colour other than white, so that the white in the calls must come from the drawing itself.
    m_renderer.SetColor(0x10203040u);
    const std::vector<std::string> expected = {"Mode 7", "Color FFFFFFFF",
                                               "SourceImage images\\Hintergrund_Soldat_Links.vyr", "BlitAll 70 90"};
    EXPECT_EQ(Draw(soldier, 70, 90), expected) << "the soldier page is never drawn";
    // The colour isn't put back after drawing: white stays set for whatever is drawn next.
    EXPECT_EQ(m_renderer.Color(), 0xFFFFFFFFu);
}

TEST_F(StadtSchlachtAnimTest, ItsRecordIsAPlainDrawablesAndItGivesItsImagesBack)
{
    CDrawable parent("Parent", nullptr, -1);
    CMemoryChunkStream in(ClassRecord("CStadtSchlachtAnim", 124, {}, 13, 120, 90));
    std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->CreateFromFile(&parent, in));
    auto* soldier = dynamic_cast<CStadtSchlachtAnim*>(loaded.get());
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->GetClassName(), "CStadtSchlachtAnim");
    EXPECT_EQ(soldier->GetRect(), CScreenRect(0, 0, 120, 90));
    EXPECT_EQ(soldier->GetPosition(), CScreenPoint(5, 6));
    // The whole record is used up, so the class reads nothing beyond what a plain drawable has.
    EXPECT_EQ(in.Remaining(), 0u);
    CMemoryChunkStream saved;
    ASSERT_TRUE(soldier->Save(saved));
    CDrawable plain("Plain", nullptr, -1);
    CMemoryChunkStream back(saved.Bytes());
    ASSERT_TRUE(plain.Load(back));
    EXPECT_EQ(back.Remaining(), 0u) << "what it saves a plain drawable reads whole";

    // Taken while the soldier lives, since its getters are gone afterwards. Below they are only
    // compared as addresses.
    CBaseResrc* page = soldier->GetSoldierPage();
    CBaseResrc* background = soldier->GetBackground();
    // Cleared so that the list holds just the releases made by the destruction, one for each
    // image.
    m_manager->released.clear();
    loaded.reset();
    for (CBaseResrc* held : {page, background})
        EXPECT_EQ(std::count(m_manager->released.begin(), m_manager->released.end(), held), 1);
}

class StadtSchlachtAnimMissingTest : public GameBarsFixture
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp, so that the name is already in the list when the fixture
        // prepares itself.
        m_leftOut = {"images/Hintergrund_Soldat_Links.vyr"};
        GameBarsFixture::SetUp();
    }
};

TEST_F(StadtSchlachtAnimMissingTest, AMissingImageStopsItAndItsRecordLeavesNothing)
{
    // Held here as well, so that it outlives the soldier's release of it.
    CBaseResrc* page = m_manager->GetResource("images\\Texpage_Soldat_England.vyr", 5, nullptr, false);
    ASSERT_NE(page, nullptr);
    CDrawable parent("Parent", nullptr, -1);
    int thrown = 0;
    try
    {
        // The constructor throws at the second image. C++ runs no destructor for an object whose
        // constructor throws, so the page already taken must be given back on the way out.
        CStadtSchlachtAnim soldier("Soldat", &parent, -1);
        ADD_FAILURE() << "made a soldier without its background";
    }
    catch (NGantrova::IBaseException* e)
    {
        ++thrown;
        // The exception is thrown as a pointer, so whoever catches it has to end it with Delete().
        e->Delete();
    }
    EXPECT_EQ(thrown, 1);
    // The one reference left is the test's own, which is given back next. A count of 2 would mean
    // that the failed constructor kept its hold.
    EXPECT_EQ(page->_RefCount(), 1u) << "the page it had taken went back";
    m_manager->Release(page);

    CMemoryChunkStream in(ClassRecord("CStadtSchlachtAnim", 124, {}));
    try
    {
        // The delete matters only if no exception comes; then the failure is recorded without
        // leaking the soldier.
        delete g_pDrawableFactory->CreateFromFile(&parent, in);
        ADD_FAILURE() << "the record made a soldier";
    }
    catch (NGantrova::IBaseException* e)
    {
        e->Delete();
    }
    // Holds for both attempts: a soldier that failed in its constructor must not stay linked as a
    // child of the parent.
    EXPECT_EQ(parent.GetChildren(), nullptr);
}
} // namespace
