// The screens' test kit's own string table: a number given more than once reads as its last entry, so a test's own
// wording stands over a catalogue run that spans it, whatever order the entries come in.

#include "ScreenTestKit.h"

#include "TextTable.h"

#include <string>
#include <vector>

namespace
{
class ScreenTestKitTest : public ScreenTestKit
{
};

TEST_F(ScreenTestKitTest, ANumberGivenTwiceReadsAsItsLastEntry)
{
    struct SCase
    {
        std::vector<STestText> texts;
        std::u16string shown;
    };
    // A long run with no placeholders around the doubled number, so the sort has equal numbers to shuffle.
    std::vector<STestText> runThenOwn;
    for (std::uint32_t id = 4222; id < 4322; ++id)
        runThenOwn.push_back({id});
    runThenOwn.push_back({4255, 2});
    std::vector<STestText> ownThenRun{{4255, 2}};
    for (std::uint32_t id = 4222; id < 4322; ++id)
        ownThenRun.push_back({id});
    const std::vector<SCase> cases{
        {runThenOwn, u"4255(a,b)"},
        {ownThenRun, u"4255"},
        {{{4255, 1}, {4255, 2}, {4255, 0}}, u"4255"},
        {{{4255, 0}, {4255, 1}, {4255, 2}}, u"4255(a,b)"},
    };
    for (const SCase& c : cases)
    {
        LoadTexts(c.texts);
        EXPECT_EQ(NTextTable::Format(4255, u"a", u"b"), c.shown);
    }
}
} // namespace
