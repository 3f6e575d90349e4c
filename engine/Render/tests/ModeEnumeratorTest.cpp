/*
 * Gives the test adapter six fixed display modes and checks which of them the enumerator returns
 * for a filter. SetUp installs the modes before the tests ask for any list. Kept then turns each
 * returned list into plain numbers, so that a table of filters can be compared with the expected
 * results in order.
 */
#include "ModeEnumerator.h"
#include "D3D8Testing.h"
#include "RenderFixture.h"

namespace
{
class ModeEnumeratorTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        ND3D8Test::SetAdapterModes(&kModes, &kModes[2]);
        m_enumerator = m_graphics->ModeEnumerator();
        ASSERT_NE(nullptr, m_enumerator);
    }

    // The widths and heights of the modes the filter keeps, in enumeration order; empty for a null list.
    std::vector<UINT> Kept(const SModeFilter* filter)
    {
        SModeList* list = m_enumerator->EnumModes(0, filter);
        std::vector<UINT> kept;
        // A null list returns here, before its header is read or it is handed to FreeModes.
        if (!list)
            return kept;
        // The modes lie directly behind the list header, and a list that exists holds at least one
        // mode.
        EXPECT_EQ(reinterpret_cast<D3DDISPLAYMODE*>(list + 1), list->modes);
        EXPECT_GT(list->count, 0u);
        for (std::uint32_t i = 0; i < list->count; ++i)
            kept.push_back(list->modes[i].Width * 10000 + list->modes[i].Height);
        // The list is read completely before it goes back to the enumerator; only the copied
        // numbers outlive this call.
        m_enumerator->FreeModes(list);
        return kept;
    }

    static const std::vector<D3DDISPLAYMODE> kModes;
    NGantrova::IModeEnumerator* m_enumerator = nullptr;
};

const std::vector<D3DDISPLAYMODE> ModeEnumeratorTest::kModes = {
    {640, 480, 60, D3DFMT_R5G6B5},  {640, 480, 60, D3DFMT_X8R8G8B8},  {800, 600, 75, D3DFMT_X8R8G8B8},
    {1024, 768, 60, D3DFMT_R5G6B5}, {1024, 768, 85, D3DFMT_X8R8G8B8}, {1280, 1024, 60, D3DFMT_X8R8G8B8},
};

struct SFilterCase
{
    const char* name;
    SModeFilter filter;
    std::vector<UINT> kept;
};

// The filter holds width, height, rate and format, then the comparisons for width, height and
// rate: 0 ignores the value, 1 is greater, 2 at least, 3 less, 4 at most, 5 equal. A format of 0
// accepts both formats.
const SFilterCase kFilterCases[] = {
    {"at least 800 x 600, any format and rate", {800, 600, 0, 0, 2, 2, 0}, {8000600, 10240768, 10240768, 12801024}},
    {"wider than 800", {800, 0, 0, 0, 1, 0, 0}, {10240768, 10240768, 12801024}},
    {"narrower than 800", {800, 0, 0, 0, 3, 0, 0}, {6400480, 6400480}},
    {"at most 768 high", {0, 768, 0, 0, 0, 4, 0}, {6400480, 6400480, 8000600, 10240768, 10240768}},
    {"exactly 60 Hz in R5G6B5", {0, 0, 60, D3DFMT_R5G6B5, 0, 0, 5}, {6400480, 10240768}},
    {"an unknown comparison keeps nothing", {0, 0, 0, 0, 6, 0, 0}, {}},
    {"R3G3B2 is no display format", {0, 0, 0, D3DFMT_R3G3B2, 0, 0, 0}, {}},
    {"nothing matches: null, not an empty list", {2000, 0, 0, 0, 2, 0, 0}, {}},
};

TEST_F(ModeEnumeratorTest, FiltersKeepTheModesThatPassInEnumerationOrder)
{
    for (const SFilterCase& c : kFilterCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.kept, Kept(&c.filter));
    }
}

TEST_F(ModeEnumeratorTest, NoFilterKeepsEveryMode)
{
    std::vector<UINT> all;
    for (const D3DDISPLAYMODE& mode : kModes)
        all.push_back(mode.Width * 10000 + mode.Height);
    EXPECT_EQ(all, Kept(nullptr));
    // Asking the graphics object again must give the same enumerator.
    EXPECT_EQ(m_enumerator, m_graphics->ModeEnumerator());
}
} // namespace
