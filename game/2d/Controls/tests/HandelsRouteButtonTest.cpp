/*
 * Checks the trade-route button against the plain button it derives from and against the registry
 * that counts its icon pages. The fixture writes the icon pages, builds buttons through the
 * drawable factory or the constructor, and reads page counts with a lookup that leaves them as
 * they were. One test replays the same mouse events on both classes and compares the logs; the
 * others follow the counts when making a button fails and when buttons come and go. The icon pages
 * must be written before a button is made, or making it throws.
 */
#include "k2d/Src/Messages.h"

#include "HandelsRouteButton.h"

#include "ButtonFixture.h"
#include "NamedObjectRegistry.h"
#include "PartMapperException.h"
#include "TexturePage.h"

#include <algorithm>
#include <functional>
#include <memory>

using namespace NK2dLib;

namespace
{
class HandelsRouteButtonTest : public ButtonFixture
{
protected:
    // The two route icons, each on a page of its own.
    void WriteIcons()
    {
        // Each page holds a single part, so both icons have part index 0, which the test of the
        // held counts expects.
        m_repair = WriteSolidPage("repair", {{CHandelsRouteButton::kRepairIcon, 12, 12, 0xFFE0A000u}});
        m_noCall = WriteSolidPage("nocall", {{CHandelsRouteButton::kNoCallIcon, 12, 12, 0xFF8000E0u}});
    }
    std::unique_ptr<CDrawable> FromRecord(const std::string& className, std::uint32_t classId,
                                          const SButtonRecord& record)
    {
        // Class name and id go in front of the same button record, so two classes can be loaded
        // from equal settings and compared.
        CMemoryChunkStream in(ClassRecord(className, classId, WriteButtonRecord(record, 13)));
        return std::unique_ptr<CDrawable>(g_pDrawableFactory->CreateFromFile(&m_parent, in));
    }
    // The page's count, or 0 when the registry has none of that name.
    static std::uint32_t Count(const std::string& page)
    {
        // The lookup takes a count of its own and the release returns what is left. With one
        // button holding the page the count goes from 1 to 2 and back, and 1 is returned.
        CResource* found = g_pNamedObjectRegistry->Acquire(nullptr, page.c_str(), 0);
        if (!found)
            return 0;
        const std::uint32_t count = g_pNamedObjectRegistry->Release(found);
        return count;
    }

    // A fixture member, so it outlives the buttons that a test body keeps in local pointers.
    CDrawable m_parent{"Parent", nullptr, -1};
    SSolidPage m_repair;
    SSolidPage m_noCall;
};

// What one list of mouse events does to a button: its state and the draw calls after each event, with the
// signals as they come.
std::vector<std::string> Behaviour(CButton& button, const std::function<std::vector<std::string>()>& draw)
{
    std::vector<std::string> seen;
    // The handlers write to seen by reference. The connections are declared after it, so they are
    // destroyed first.
    const SigC::ScopedConnection clicked = button.ConnectClicked([&seen] { seen.push_back("clicked"); }, false);
    const SigC::ScopedConnection pressed = button.ConnectPressed([&seen] { seen.push_back("pressed"); }, false);
    const SigC::ScopedConnection entered = button.ConnectEntered([&seen] { seen.push_back("entered"); });
    // Two rounds: enter, press, release and leave make a full click; enter, press, leave and a
    // release off the button make a press without one. Hence one "clicked" and two "pressed" in
    // the log.
    const std::vector<std::function<void()>> events = {
        [&] { ButtonFixture::Enter(button); },   [&] { ButtonFixture::Press(button); },
        [&] { ButtonFixture::Release(button); }, [&] { ButtonFixture::Leave(button); },
        [&] { ButtonFixture::Enter(button); },   [&] { ButtonFixture::Press(button); },
        [&] { ButtonFixture::Leave(button); },   [&] { ButtonFixture::Release(button, false); }};
    // A signal lands in the log before the state and the draw calls of the event that raised it,
    // so comparing two logs compares the order as well.
    for (const auto& event : events)
    {
        event();
        seen.push_back("state " + std::to_string(button.GetButtonState()));
        for (const std::string& call : draw())
            seen.push_back(call);
    }
    return seen;
}

TEST_F(HandelsRouteButtonTest, LoadedFromAButtonsRecordItBehavesAndDrawsAsTheButton)
{
    WriteIcons();
    SButtonRecord record = StateRecord();
    record.textColours = {0xFF808080u, 0xFF102030u, 0xFF405060u, 0xFFC08040u, 0xFF000000u};
    std::unique_ptr<CDrawable> route = FromRecord("CHandelsRouteButton", 113, record);
    std::unique_ptr<CDrawable> plain = FromRecord("CButton", 7, record);
    auto* routeButton = dynamic_cast<CHandelsRouteButton*>(route.get());
    auto* plainButton = dynamic_cast<CButton*>(plain.get());
    ASSERT_NE(routeButton, nullptr);
    ASSERT_NE(plainButton, nullptr);
    EXPECT_EQ(routeButton->GetClassName(), "CHandelsRouteButton");
    routeButton->SetText(u"Havanna");
    plainButton->SetText(u"Havanna");

    // Each from the same renderer state: the measuring puts back the pen where the last text left it.
    m_renderer.SetTextPosition(0, 0);
    const std::vector<std::string> routeSeen = Behaviour(*routeButton, [&] { return Draw(*routeButton, 40, 30); });
    m_renderer.SetTextPosition(0, 0);
    const std::vector<std::string> plainSeen = Behaviour(*plainButton, [&] { return Draw(*plainButton, 40, 30); });
    EXPECT_EQ(routeSeen, plainSeen);
    // The list is a real one: the button clicked once, pressed twice, and drew its pictures and its text.
    EXPECT_EQ(std::count(routeSeen.begin(), routeSeen.end(), "clicked"), 1);
    EXPECT_EQ(std::count(routeSeen.begin(), routeSeen.end(), "pressed"), 2);
    EXPECT_NE(std::find(routeSeen.begin(), routeSeen.end(), "SourceImage states.vyr"), routeSeen.end());
    EXPECT_FALSE(TextRuns(routeSeen).empty());
    EXPECT_EQ(std::count(routeSeen.begin(), routeSeen.end(), "state 2"), 2);
    EXPECT_EQ(std::find(routeSeen.begin(), routeSeen.end(), "SourceImage repair.vyr"), routeSeen.end())
        << "the icons are held, not drawn";
}

TEST_F(HandelsRouteButtonTest, WithoutItsIconsTheButtonCannotBeMade)
{
    SButtonRecord record = StateRecord();
    EXPECT_THROW(FromRecord("CHandelsRouteButton", 113, record), CPartMapperException);
    EXPECT_EQ(m_parent.GetChildren(), nullptr) << "the record yields no drawable";
    // The delete matters only if creation succeeds: the drawable is then freed and the test still
    // fails for want of the exception.
    EXPECT_THROW(delete g_pDrawableFactory->CreateDrawable("CHandelsRouteButton", "Blank", &m_parent),
                 CPartMapperException);
    EXPECT_EQ(m_parent.GetChildren(), nullptr);

    // With only the first icon there, its page goes back as the second is missed.
    const SSolidPage repair = WriteSolidPage("repair", {{CHandelsRouteButton::kRepairIcon, 12, 12, 0xFFE0A000u}});
    // This reference keeps the page registered at a count of 1. A failed button that kept its own
    // count would leave 2, and one that released too much would leave less than 1.
    const CResourceRef held(g_pNamedObjectRegistry->Acquire(new CTexturePage, repair.file.c_str(), 0));
    ASSERT_EQ(Count(repair.file), 1u);
    // Caught by hand and not with EXPECT_THROW, because the part name inside the exception shows
    // which icon was missed.
    try
    {
        FromRecord("CHandelsRouteButton", 113, record);
        ADD_FAILURE() << "made without the second icon";
    }
    catch (const CPartMapperException& e)
    {
        EXPECT_EQ(e.partName, CHandelsRouteButton::kNoCallIcon);
    }
    EXPECT_EQ(Count(repair.file), 1u);
    EXPECT_EQ(m_parent.GetChildren(), nullptr);
}

TEST_F(HandelsRouteButtonTest, EachButtonHoldsOneCountOnEachIconPageUntilItGoes)
{
    WriteIcons();
    // Writing a page does not register it; the first button made brings it in.
    EXPECT_EQ(Count(m_repair.file), 0u);
    auto first = std::make_unique<CHandelsRouteButton>("First", nullptr, -1);
    EXPECT_EQ(first->GetRepairPage()->GetName(), m_repair.file);
    EXPECT_EQ(first->GetRepairPart(), 0);
    EXPECT_EQ(first->GetNoCallPage()->GetName(), m_noCall.file);
    EXPECT_EQ(first->GetNoCallPart(), 0);
    EXPECT_EQ(Count(m_repair.file), 1u);
    EXPECT_EQ(Count(m_noCall.file), 1u);
    // The second button comes from the factory, so both ways of making one are seen to take a
    // count on the same registered pages.
    std::unique_ptr<CDrawable> second(g_pDrawableFactory->CreateDrawable("CHandelsRouteButton", "Second", nullptr));
    ASSERT_NE(dynamic_cast<CHandelsRouteButton*>(second.get()), nullptr);
    EXPECT_EQ(Count(m_repair.file), 2u);
    EXPECT_EQ(Count(m_noCall.file), 2u);
    // The first button goes while the second lives, which shows that it gives back its own count
    // and no more.
    first.reset();
    EXPECT_EQ(Count(m_repair.file), 1u);
    EXPECT_EQ(Count(m_noCall.file), 1u);
    second.reset();
    EXPECT_EQ(Count(m_repair.file), 0u) << "the last button gave both pages back";
    EXPECT_EQ(Count(m_noCall.file), 0u);
}
} // namespace
