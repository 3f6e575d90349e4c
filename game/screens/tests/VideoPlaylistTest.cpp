// Video lists on a video control, played to their ends through the control's own finished signal over the video
// plug-in's fake image, and the portraits' pairs of videos.

#include "ScreenTestKit.h"

#include "LocateVideoFile.h"
#include "VideoFakes.h"
#include "VideoPlaylist.h"
#include "VideoQVM.h"

#include <memory>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// Plays lists of videos on one CVideoQVM whose resources, image and call log are fakes. A test
// fills a CVideoPlaylist, starts it, calls Finish to bring the running video to its end, and
// compares the names from Started with the order expected. The log is shared by all these steps,
// and Started empties it, so each look covers only what was started since the one before. The last
// test needs no control: it compares the paths PortraitVideoTable gives for pair numbers.
class VideoPlaylistTest : public ScreenTestKit
{
protected:
    void SetUp() override
    {
        ScreenTestKit::SetUp();
        m_fakes.Install();
        // Pirat02_Loop is there in both forms and Pirat02_Start only as .qvm; the portrait test
        // depends on that difference.
        Mount({{"video/a.qvm", "q"},
               {"video/b.qvm", "q"},
               {"video/c.qvm", "q"},
               {"video/Portraits/Pirat/Pirat02_Start.qvm", "q"},
               {"video/Portraits/Pirat/Pirat02_Loop.qvm", "q"},
               {"video/Portraits/Pirat/Pirat02_Loop.wmv", "w"}});
        m_video = std::make_unique<CVideoQVM>("Video", nullptr, -1);
    }
    void TearDown() override
    {
        // The control goes first because it holds its open video, which the count on the next line
        // would otherwise still include.
        m_video.reset();
        EXPECT_EQ(m_videos.Open(), 0) << "every video was given back";
        m_fakes.Restore();
        ScreenTestKit::TearDown();
    }

    // The control's video runs to its last frame and is drawn there: its end.
    void Finish()
    {
        // A failed ASSERT leaves only this helper, so the frame is not drawn but the calling test
        // runs on.
        ASSERT_TRUE(m_fakes.ToLastFrame(*m_video));
        Draw(*m_video);
    }
    // The videos started on the control since the last look.
    std::vector<std::string> Started()
    {
        std::vector<std::string> started;
        // A start is logged as the name followed by " Play 0", which is 7 characters: "video/a.qvm
        // Play 0" has 18, and the first 11 are the name. Entries with another ending are skipped,
        // but cleared with the rest.
        for (const std::string& call : m_log)
            if (call.ends_with(" Play 0"))
                started.push_back(call.substr(0, call.size() - 7));
        m_log.clear();
        return started;
    }
    std::unique_ptr<CVideoPlaylist> List(const std::vector<std::string>& names)
    {
        auto list = std::make_unique<CVideoPlaylist>(m_video.get());
        // AddVideo returns the position of the new entry, counted from 0; the tests use these
        // positions as play and loop indices.
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(list->AddVideo(names[i]), static_cast<std::int32_t>(i));
        return list;
    }

    // Declared before the three references below, which bind to its members when the fixture is
    // constructed.
    CFakeQvmVideos m_fakes;
    CVideoResrcManager& m_videos = m_fakes.videos;
    SQvmInfo& m_info = m_fakes.info;
    CCallLog& m_log = m_fakes.log;
    std::unique_ptr<CVideoQVM> m_video;
};
} // namespace

TEST_F(VideoPlaylistTest, ANewListIsEmptyAndPlaysNothing)
{
    CVideoPlaylist list(m_video.get());
    EXPECT_EQ(list.GetDrawable(), m_video.get());
    EXPECT_EQ(list.GetCurrentIndex(), -1);
    // The loop index is 0 even with no entry 0 to play, so the end of a video must not be taken as
    // a reason to start one.
    EXPECT_EQ(list.GetLoopIndex(), 0);
    EXPECT_FALSE(list.PlayIndex(0));
    // A video the screen opened itself ends; the empty list starts nothing after it.
    ASSERT_TRUE(m_video->OpenVideo("video/a.qvm"));
    m_video->Play(false);
    // Drops the start made by the test itself, so that the look after Finish would show only a
    // start made by the list.
    Started();
    Finish();
    EXPECT_TRUE(Started().empty());
    EXPECT_EQ(list.GetCurrentIndex(), -1);
}

TEST_F(VideoPlaylistTest, OneNameWithLoopIndexZeroRepeatsIt)
{
    const std::unique_ptr<CVideoPlaylist> list = List({"video/a.qvm"});
    list->SetLoopIndex(0);
    list->Restart();
    // Restart gives the first start and each of the three ends another, four in all.
    for (int pass = 0; pass < 3; ++pass)
        Finish();
    EXPECT_EQ(Started(), (std::vector<std::string>{"video/a.qvm", "video/a.qvm", "video/a.qvm", "video/a.qvm"}));
    EXPECT_EQ(list->GetCurrentIndex(), 0);
    EXPECT_FALSE(m_video->IsLooping()) << "the list plays each pass once";
}

TEST_F(VideoPlaylistTest, AfterTheLastNameTheLoopEntryFollows)
{
    const std::unique_ptr<CVideoPlaylist> list = List({"video/a.qvm", "video/b.qvm", "video/c.qvm"});
    list->SetLoopIndex(1);
    list->Restart();
    // Restart plays entry 0; the four ends lead to 1, 2, back to 1, and 2. Entry 0 is not played
    // again, and the current index ends at 2.
    for (int end = 0; end < 4; ++end)
        Finish();
    EXPECT_EQ(Started(),
              (std::vector<std::string>{"video/a.qvm", "video/b.qvm", "video/c.qvm", "video/b.qvm", "video/c.qvm"}));
    EXPECT_EQ(list->GetCurrentIndex(), 2);
}

TEST_F(VideoPlaylistTest, LoopAndPlayIndicesOutsideTheNames)
{
    const std::unique_ptr<CVideoPlaylist> list = List({"video/a.qvm", "video/b.qvm"});
    // With two names only 0 and 1 are accepted. 5, 2 (the first past the end) and -1 leave the
    // index at 0; then 1 is taken, and 0 after it.
    for (const auto& [asked, kept] : {std::pair{5, 0}, {2, 0}, {-1, 0}, {1, 1}, {0, 0}})
    {
        list->SetLoopIndex(asked);
        EXPECT_EQ(list->GetLoopIndex(), kept) << asked;
    }
    EXPECT_FALSE(list->PlayIndex(2));
    EXPECT_FALSE(list->PlayIndex(-1));
    EXPECT_TRUE(Started().empty());
    // A refused index does not reach the control: nothing was opened on it.
    EXPECT_EQ(m_video->GetKind(), CVideoQVM::KIND_NONE);
    EXPECT_TRUE(list->PlayIndex(1));
    EXPECT_EQ(Started(), std::vector<std::string>{"video/b.qvm"});
}

TEST_F(VideoPlaylistTest, ClearingForgetsTheNamesAndStopsTheControl)
{
    const std::unique_ptr<CVideoPlaylist> list = List({"video/a.qvm", "video/b.qvm"});
    // Set to something other than the default, so that the 0 read after Clear shows a reset.
    list->SetLoopIndex(1);
    list->Restart();
    ASSERT_TRUE(m_video->IsPlaying());
    list->Clear();
    EXPECT_FALSE(m_video->IsPlaying());
    EXPECT_EQ(m_video->GetKind(), CVideoQVM::KIND_NONE);
    // Counted while the control still exists, so it is Clear that gave the video back and not the
    // control's destructor.
    EXPECT_EQ(m_videos.Open(), 0) << "the video was given back";
    EXPECT_TRUE(list->GetNames().empty());
    EXPECT_EQ(list->GetCurrentIndex(), -1);
    EXPECT_EQ(list->GetLoopIndex(), 0);
}

TEST_F(VideoPlaylistTest, ADeletedListNoLongerHearsTheControl)
{
    auto list = List({"video/a.qvm", "video/b.qvm"});
    list->Restart();
    Started();
    // The list goes while a.qvm is still open. If it were still connected, the end reached by
    // Finish would start b.qvm. Unlike Clear, deleting the list leaves the control's video open.
    list.reset();
    Finish();
    EXPECT_TRUE(Started().empty());
    EXPECT_EQ(m_video->GetFileName(), "video/a.qvm");
}

// The list kept a plain pointer to its control: a screen that deleted the control first left the list to open
// and play videos on freed memory.
TEST_F(VideoPlaylistTest, AListWhoseControlIsDestroyedForgetsIt)
{
    // Destroy leaves the C++ object in place while deletion frees it; the list must drop its
    // pointer in both cases.
    for (bool deleted : {false, true})
    {
        SCOPED_TRACE(deleted ? "deleted" : "destroyed");
        auto video = std::make_unique<CVideoQVM>("Gone", nullptr, -1);
        CVideoPlaylist list(video.get());
        list.AddVideo("video/a.qvm");
        list.AddVideo("video/b.qvm");
        list.Restart();
        EXPECT_EQ(Started(), std::vector<std::string>{"video/a.qvm"});
        if (deleted)
            video.reset();
        else
            video->Destroy();
        EXPECT_EQ(list.GetDrawable(), nullptr);
        // The result tells whether the index names an entry, not whether anything was played.
        EXPECT_TRUE(list.PlayIndex(1)) << "the entry is there, with no control to play it on";
        // Called directly, since no control is left to send the signal.
        list.OnVideoFinished(1);
        list.Restart();
        list.Clear();
        EXPECT_TRUE(Started().empty());
        video.reset();
        EXPECT_EQ(m_videos.Open(), 0) << "the control gave its video back";
    }
}

// A portrait's start video once, then its loop video for ever, each in the form the archives hold.
TEST_F(VideoPlaylistTest, APortraitPlaysItsStartThenRepeatsItsLoop)
{
    // Lets the control open the .wmv as a stream that writes to the same log.
    m_videos.creators[CVideoQVM::kStreamResourceType] = [this](const char* name, void*) -> CBaseResrc*
    { return new CFakeVideoStream(name, &m_log, nullptr, {}); };
    CVideoPlaylist list(m_video.get());
    list.Clear();
    list.AddVideo(LocateVideoFile(PortraitVideoTable::StartVideo(31)));
    list.AddVideo(LocateVideoFile(PortraitVideoTable::LoopVideo(31)));
    // Set after both names are in, because an index outside the names is not kept.
    list.SetLoopIndex(1);
    list.Restart();
    EXPECT_EQ(list.GetNames(), (std::vector<std::string>{"video/Portraits/Pirat/Pirat02_Start.qvm",
                                                         "video/Portraits/Pirat/Pirat02_Loop.wmv"}));
    EXPECT_EQ(Started(), std::vector<std::string>{"video/Portraits/Pirat/Pirat02_Start.qvm"});
    Finish();
    EXPECT_EQ(m_video->GetKind(), CVideoQVM::KIND_STREAM) << "the loop runs as the Windows Media stream";
    EXPECT_EQ(list.GetCurrentIndex(), 1);
    // The control goes before the local list, which therefore has to forget it; TearDown then
    // resets an empty pointer.
    m_video.reset();
}

TEST(PortraitVideoTableTest, EachPairHasItsFolderNameAndEndings)
{
    // Pairs run from 0 to 49, and the numbers on either side give empty paths. The endings are
    // "_Start" and "_Loop" up to pair 38 in these cases and lower case from 39, and the comparison
    // heeds case.
    const struct
    {
        std::int32_t pair;
        const char* start;
        const char* loop;
    } cases[] = {
        {0, "video/Portraits/England/Schatz_Start.qvm", "video/Portraits/England/Schatz_Loop.qvm"},
        {7, "video/Portraits/Spanien/Gouv_Start.qvm", "video/Portraits/Spanien/Gouv_Loop.qvm"},
        {24, "video/Portraits/Kapitaen/Kapitaen01_01_Start.qvm", "video/Portraits/Kapitaen/Kapitaen01_01_Loop.qvm"},
        {33, "video/Portraits/Pirat/Pirat04_Start.qvm", "video/Portraits/Pirat/Pirat04_Loop.qvm"},
        {38, "video/Portraits/Haendler/MH_Start.qvm", "video/Portraits/Haendler/MH_Loop.qvm"},
        {39, "video/Portraits/Frauen/Frau01_start.qvm", "video/Portraits/Frauen/Frau01_loop.qvm"},
        {48, "video/Portraits/Frauen/Frau10_start.qvm", "video/Portraits/Frauen/Frau10_loop.qvm"},
        {49, "video/Portraits/Pirat/Vendralliste_start.qvm", "video/Portraits/Pirat/Vendralliste_loop.qvm"},
        {50, "", ""},
        {-1, "", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PortraitVideoTable::StartVideo(c.pair), c.start) << c.pair;
        EXPECT_EQ(PortraitVideoTable::LoopVideo(c.pair), c.loop) << c.pair;
    }
    // The four nations in their order, in each of the first six kinds.
    const char* nations[] = {"England", "Frankreich", "Holland", "Spanien"};
    const char* kinds[] = {"Schatz", "Gouv", "Bau", "Priester", "General", "Vize"};
    // The pair number is kind * 4 + nation, covering 0 to 23: kind 1 (Gouv) and nation 3 (Spanien)
    // give 7, as in the table above.
    for (int kind = 0; kind < 6; ++kind)
        for (int nation = 0; nation < 4; ++nation)
            EXPECT_EQ(PortraitVideoTable::StartVideo(kind * 4 + nation),
                      std::string("video/Portraits/") + nations[nation] + "/" + kinds[kind] + "_Start.qvm");
}
