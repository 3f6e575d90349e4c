// The chart clouds: the same scatter on every Init from a generator of their own, their drift by wind and speed,
// the wrap-around beyond the edges, their drawing and the mouse that passes through them.
#include "k2d/Src/Messages.h"

#include "SeamapClouds.h"

#include "GameWidgetFixture.h"
#include "NetGame.h"
#include "ResrcStaticImage.h"
#include "SimRandom.h"
#include "WidgetLinesFixture.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace NK2dLib;

namespace
{
// Lifts the inherited EditCloud into public reach, so that a test can put a cloud at a chosen
// place instead of depending on the scatter.
class CMovableClouds : public CSeamapClouds
{
public:
    using CSeamapClouds::CSeamapClouds;
    using CSeamapClouds::EditCloud;
};

// The images are mounted before anything opens a resource: the engine takes no archive after that.
class SeamapCloudsTest : public GameWidgetFixture
{
protected:
    void SetUp() override
    {
        GameWidgetFixture::SetUp();
        std::map<std::string, std::string> images;
        // The names count from 1 while the index counts from 0, so image 0 is Wolke01. The fixed
        // "0" in front keeps the names right for up to nine images.
        for (int image = 0; image < CSeamapClouds::kImages; ++image)
            images["images/clouds/Wolke0" + std::to_string(image + 1) + ".vyr"] = SolidImageFile(40, 30, 0xFFFFFFFFu);
        Mount(images);
        // The drift distances expected in the tests are worked out for a time scale of 1, so a
        // scale left changed elsewhere stops the test here rather than in the arithmetic.
        ASSERT_EQ(GetNetGame().GetTimeScale(), 1.0f);
    }
    // The clouds are deleted while the base fixture still stands, because they hold references to
    // images that its resource manager handed out.
    void TearDown() override
    {
        m_clouds.clear();
        GameWidgetFixture::TearDown();
    }
    // Makes clouds in the order the tests rely on: created, placed, then scattered by Init over
    // the given area. m_clouds owns the result, so the returned pointer holds until TearDown and
    // must not be deleted by the test.
    CMovableClouds* Clouds(std::uint32_t width = 800, std::uint32_t height = 600)
    {
        auto* clouds = new CMovableClouds("SeamapClouds", nullptr, -1);
        m_clouds.emplace_back(clouds);
        clouds->Create();
        clouds->SetPosition(30, 40);
        clouds->Init(width, height);
        return clouds;
    }
    std::vector<std::unique_ptr<CMovableClouds>> m_clouds;
};

// One expected cloud. A single size is enough because width and height come from the same draw.
struct SCloud
{
    int image;
    float x;
    float y;
    float size;
};

// The scatter worked out on the draws of a generator of the same seed.
std::vector<SCloud> Scatter(std::uint32_t width, std::uint32_t height)
{
    // This seed has to equal the one Init uses; with any other the whole expected scatter differs.
    SimRandom random;
    random.Seed(1234546);
    // The scatter covers the area plus 200 on each side, cut into three by three cells with the
    // remainder dropped: a width of 1000 gives 1400 / 3 = 466, a height of 700 gives 1100 / 3 =
    // 366. The signed type matters below, where half a cell is subtracted.
    const long long cellW = (width + 400) / 3;
    const long long cellH = (height + 400) / 3;
    std::vector<SCloud> clouds;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            SCloud cloud{};
            // The order of the draws is part of the result: image, x, y, then size, row by row.
            // Swapping two of them gives other clouds from the same seed.
            cloud.image = static_cast<int>(random.Next() % 6);
            // A cloud may start up to half a cell before its own cell and as far as half a cell
            // past it. With cells 466 wide, column 0 reaches from -233 to 698 and column 2 from
            // 699 to 1630, so clouds can begin outside the visible area.
            cloud.x = static_cast<float>(static_cast<long long>(random.Next() % (2 * cellW)) - cellW / 2 + c * cellW);
            cloud.y = static_cast<float>(static_cast<long long>(random.Next() % (2 * cellH)) - cellH / 2 + r * cellH);
            // Sizes run from 100 to 199.
            cloud.size = static_cast<float>(random.Next() % 100 + 100);
            clouds.push_back(cloud);
        }
    return clouds;
}
} // namespace

TEST_F(SeamapCloudsTest, InitScattersTheSameNineCloudsEveryTimeAndLeavesTheWorldsGeneratorAlone)
{
    // The world's generator is seeded and drawn from once, so that it holds a known state part way
    // through its numbers. Its words are copied, since the comparison at the end needs them as
    // they were before Init.
    SimRandom::GetWorld().Seed(77);
    SimRandom::GetWorld().Next();
    const std::vector<std::uint32_t> world(SimRandom::GetWorld().GetStateWords().begin(),
                                           SimRandom::GetWorld().GetStateWords().end());
    const std::int32_t left = SimRandom::GetWorld().GetUnusedCount();

    // Neither side of this area divides evenly into its cells, so the check also covers the
    // dropped remainder.
    CMovableClouds* clouds = Clouds(1000, 700);
    const std::vector<SCloud> expected = Scatter(1000, 700);
    // The first pass checks the scatter of a new object, the second the scatter after a Move and
    // another Init. Positions left over from the drift would fail the second pass.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int i = 0; i < CSeamapClouds::kClouds; ++i)
        {
            SCOPED_TRACE(std::to_string(pass) + " cloud " + std::to_string(i));
            const CSeamapClouds::CloudRecord& cloud = clouds->GetCloud(i);
            // Exact comparison is right even for the floats: both sides are whole numbers
            // converted once.
            EXPECT_EQ(cloud.image, expected[static_cast<std::size_t>(i)].image);
            EXPECT_EQ(cloud.x, expected[static_cast<std::size_t>(i)].x);
            EXPECT_EQ(cloud.y, expected[static_cast<std::size_t>(i)].y);
            EXPECT_EQ(cloud.width, expected[static_cast<std::size_t>(i)].size);
            EXPECT_EQ(cloud.height, expected[static_cast<std::size_t>(i)].size);
        }
        clouds->Move(0, 3.0f, -2.0f, 90);
        clouds->Init(1000, 700);
    }
    EXPECT_EQ(clouds->GetAreaWidth(), 1000u);
    EXPECT_EQ(clouds->GetAreaHeight(), 700u);

    EXPECT_TRUE(std::equal(world.begin(), world.end(), SimRandom::GetWorld().GetStateWords().begin()));
    EXPECT_EQ(SimRandom::GetWorld().GetUnusedCount(), left);
    // Puts the world's generator back, so the seed of 77 does not reach later tests.
    SimRandom::ResetWorld();
}

TEST_F(SeamapCloudsTest, InitAgainReplacesEachImageItHeld)
{
    CMovableClouds* clouds = Clouds();
    std::vector<CBaseResrc*> first;
    std::vector<unsigned> references;
    for (int i = 0; i < CSeamapClouds::kImages; ++i)
    {
        ASSERT_NE(clouds->GetImage(i), nullptr);
        first.push_back(clouds->GetImage(i));
        // The count is noted after the first Init. If a second Init took a new reference without
        // giving up the old one, the count would come out one higher.
        references.push_back(clouds->GetImage(i)->RefCount());
    }
    EXPECT_EQ(std::count_if(m_manager->requests.begin(), m_manager->requests.end(),
                            [](const std::string& request) { return request == "5 images\\clouds\\Wolke06.vyr"; }),
              1);
    clouds->Init(800, 600);
    // The same images again, each held once.
    for (int i = 0; i < CSeamapClouds::kImages; ++i)
    {
        EXPECT_EQ(clouds->GetImage(i), first[static_cast<std::size_t>(i)]);
        EXPECT_EQ(clouds->GetImage(i)->RefCount(), references[static_cast<std::size_t>(i)]);
    }
}

TEST_F(SeamapCloudsTest, EvenCloudsDriftOneAndAHalfTimesAsFar)
{
    CMovableClouds* clouds = Clouds();
    // Away from the edges: the scatter reaches beyond them, and the first move wraps those clouds.
    for (int i = 0; i < CSeamapClouds::kClouds; ++i)
    {
        // The clouds stand at x 100 to 180 and y 300, far enough inside 800 by 600 that the small
        // moves below cannot wrap one.
        clouds->EditCloud(i).x = 100.0f + 10.0f * static_cast<float>(i);
        clouds->EditCloud(i).y = 300.0f;
    }
    struct SCase
    {
        float windX;
        float windY;
        std::int32_t speed;
        float even;
        float odd;
    };
    // An odd cloud moves by wind times speed / 100, an even one by half as much again: wind 1 at
    // speed 75 gives 0.75 and 1.125. Either no wind or no speed leaves them all where they are.
    const SCase cases[] = {{1.0f, 0.0f, 75, 1.125f, 0.75f}, {0.0f, 0.0f, 75, 0, 0}, {1.0f, 0.0f, 0, 0, 0}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.windX) + " " + std::to_string(c.speed));
        // Noted anew for each case, because the clouds keep the drift of the case before.
        std::vector<CSeamapClouds::CloudRecord> before;
        for (int i = 0; i < CSeamapClouds::kClouds; ++i)
            before.push_back(clouds->GetCloud(i));
        clouds->Move(5, c.windX, c.windY, c.speed);
        for (int i = 0; i < CSeamapClouds::kClouds; ++i)
        {
            EXPECT_FLOAT_EQ(clouds->GetCloud(i).x - before[static_cast<std::size_t>(i)].x, i % 2 ? c.odd : c.even);
            EXPECT_EQ(clouds->GetCloud(i).y, before[static_cast<std::size_t>(i)].y);
        }
    }
    // Update moves again with the last Move's wind and speed.
    clouds->Move(5, 0.0f, 2.0f, 50);
    // Read after the Move, so that the differences below hold the step of Update alone: wind 2 at
    // speed 50 gives 1.0 for cloud 1 and 1.5 for cloud 0.
    const float y0 = clouds->GetCloud(0).y;
    const float y1 = clouds->GetCloud(1).y;
    clouds->Update(6);
    EXPECT_FLOAT_EQ(clouds->GetCloud(0).y - y0, 1.5f);
    EXPECT_FLOAT_EQ(clouds->GetCloud(1).y - y1, 1.0f);
}

TEST_F(SeamapCloudsTest, CloudsWrapAroundTwoHundredBeyondTheEdges)
{
    CMovableClouds* clouds = Clouds(800, 600);
    struct SCase
    {
        float x;
        float y;
        float wrappedX;
        float wrappedY;
    };
    // For 800 by 600 the limits are -200 to 1000 across and -200 to 800 down. A cloud past one
    // limit is set exactly on the opposite one and the overshoot is dropped: -200.5 becomes 1000,
    // not 999.5. A cloud standing on a limit stays, as the last two cases show.
    const SCase cases[] = {
        {-200.5f, 10.0f, 1000.0f, 10.0f}, {10.0f, -201.0f, 10.0f, 800.0f},  {1000.5f, 10.0f, -200.0f, 10.0f},
        {10.0f, 801.0f, 10.0f, -200.0f},  {-200.0f, 10.0f, -200.0f, 10.0f}, {1000.0f, 800.0f, 1000.0f, 800.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        clouds->EditCloud(1).x = c.x;
        clouds->EditCloud(1).y = c.y;
        // With no wind and no speed the drift is zero, so any change of place comes from the wrap,
        // which Move applies even then.
        clouds->Move(0, 0.0f, 0.0f, 0);
        EXPECT_EQ(clouds->GetCloud(1).x, c.wrappedX);
        EXPECT_EQ(clouds->GetCloud(1).y, c.wrappedY);
    }
}

// The blits themselves need the images' sizes, which only the device gives (the chart's frame test draws them).
TEST_F(SeamapCloudsTest, DrawingSetsTheTranslucentWhiteAndTheFilter)
{
    // Neither created nor scattered, so the drawing has to cope with images that were never
    // fetched.
    auto* clouds = new CMovableClouds("SeamapClouds", nullptr, -1);
    m_clouds.emplace_back(clouds);
    // The base drawable's mode first; the filter goes back to the one before.
    m_renderer.SetTextureFilter(2);
    // The colour is white with an alpha of B4, 180 of 255. Filter 2 at the end is the value set
    // above, so a draw that left its own filter behind would fail here.
    const std::vector<std::string> expected = {"Mode 7", "Mode 7", "Color B4FFFFFF", "Filter 1", "Filter 2"};
    EXPECT_EQ(Only(Draw(*clouds, 30, 40), {"Mode", "Color", "Filter", "SourceImage", "BlitRect"}), expected)
        << "without Init there is no image to draw";
}

TEST_F(SeamapCloudsTest, TheMouseGoesThroughTheCloudsAndTheFactoryMakesThem)
{
    CMovableClouds* clouds = Clouds();
    // With this size the point 100, 100 lies well inside the clouds, so the missing hit comes from
    // the widget letting the mouse through and not from a miss.
    clouds->SetSize(800, 600);
    CHitTestMessage message(CScreenPoint(100, 100));
    clouds->HandleMessage(message);
    EXPECT_EQ(message.hit, 0);

    CDrawable parent("Parent", nullptr, -1);
    CMemoryChunkStream in(ClassRecord("CSeamapClouds", 139, {}));
    std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->CreateFromFile(&parent, in));
    ASSERT_NE(dynamic_cast<CSeamapClouds*>(loaded.get()), nullptr);
    // Nothing left over means the loader read exactly its record; a byte too few would shift
    // whatever follows in a real stream.
    EXPECT_EQ(in.Remaining(), 0u);
}

// Without the cloud pictures the chart still opens: each missing picture costs one debugger line and its clouds.
class SeamapCloudsWithoutImagesTest : public WidgetLinesFixture
{
};

TEST_F(SeamapCloudsWithoutImagesTest, MissingPicturesLeaveTheirCloudsUndrawn)
{
    CMovableClouds clouds("SeamapClouds", nullptr, -1);
    clouds.Create();
    EXPECT_NO_THROW(clouds.Init(800, 600));
    for (int i = 0; i < CSeamapClouds::kImages; ++i)
        EXPECT_EQ(clouds.GetImage(i), nullptr) << i;
    EXPECT_NE(m_lines.lines.find("The picture images\\clouds\\Wolke01.vyr cannot be loaded\n"), std::string::npos)
        << m_lines.lines;
    // Mode and colour calls are left out of the filter, as the draw may still make them; what
    // counts is that no picture is selected or blitted.
    EXPECT_EQ(Only(Draw(clouds, 30, 40), {"SourceImage", "BlitRect"}), std::vector<std::string>{});
}
