/*
 * Checks how a CVideoQVM control opens, plays, draws and gives back its videos, with fake engine
 * resources instead of real decoding. The fixture puts one CVideoResrcManager behind both the
 * library and the plug-in's links; its creators make fake images and streams that append their
 * calls to a shared log. A test sets the image's frame or the stream's faults by hand, drives the
 * control, and compares the log since the previous look. No clock runs, so a clip reaches its end
 * only when a test sets the last frame and draws. Controls have to be gone before TearDown, which
 * checks that the manager holds nothing open.
 */
#include "VideoQVM.h"
#include "ControlFixture.h"
#include "GenericException.h"
#include "Graphics.h"
#include "HRException.h"
#include "LibraryGlobals.h"
#include "QvmPlugIn.h"
#include "ResrcQvmImage.h"
#include "ResrcVideoStream.h"
#include "VideoFakes.h"
#include "W32Application.h"
#include "ZipFixture.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace NK2dLib;

namespace
{
// Never used as a real window: the fake stream compares an owner with this value and logs "Owner
// app" on a match, "Owner other" for a different handle and "Owner none" for null.
const HWND kApplicationWindow = reinterpret_cast<HWND>(std::uintptr_t{0x5150});

// The creators capture the fixture and read `info` and `faults` when a resource is made, so a test
// has to change these before it opens the video.
class VideoQVMTest : public ControlFixture
{
protected:
    // The base fixture is set up first because the steps after it replace its manager and its
    // application. The creators and the archive have to be in place before a test opens a video.
    void SetUp() override
    {
        ControlFixture::SetUp();
        // Lets go of the base fixture's manager before the new one is built, so that the two do
        // not exist side by side.
        m_manager.reset();
        auto manager = std::make_unique<CVideoResrcManager>();
        // m_manager takes the ownership; this plain pointer keeps the derived type within reach
        // for `creators`, `requests`, `errorDeletes` and Open(). It is valid only as long as
        // m_manager holds the object.
        m_videos = manager.get();
        m_manager = std::move(manager);
        g_pResrcManager = m_manager.get();
        // The plug-in's images register with the graphics object and give their picture back to the manager.
        m_savedLinks = NQvm::EngineLinks();
        NQvm::EngineLinks().graphics = &m_graphics;
        NQvm::EngineLinks().resrcManager = m_manager.get();
        // The parameters of an image request are read as a pointer to its pixel format, with 0
        // noted when there are none. The format is noted before the name is looked at, so a
        // refused "broken" file counts in `formats` too. The null returned for it makes the
        // manager throw a counted error.
        m_videos->creators[CVideoQVM::kImageResourceType] = [this](const char* name, void* parameters) -> CBaseResrc*
        {
            formats.push_back(parameters ? *static_cast<const std::uint32_t*>(parameters) : 0);
            if (std::string(name).find("broken") != std::string::npos)
                return nullptr;
            return new CFakeQvmImage(name, info, &log);
        };
        // The stream copies `faults` as it is made: a later change reaches only streams opened
        // afterwards, and each stream counts its window calls from zero.
        m_videos->creators[CVideoQVM::kStreamResourceType] = [this](const char* name, void*) -> CBaseResrc*
        { return new CFakeVideoStream(name, &log, kApplicationWindow, faults); };
        // Apart from files that open, the archive holds names with endings the control has to
        // refuse, so a refusal there cannot be blamed on an absent file. The "missing" names used
        // by the tests are left out on purpose.
        m_archive = MountZip("videos.cpr", {{"video/intro.qvm", "q"},
                                            {"video/broken.qvm", "q"},
                                            {"video/side.wmv", "w"},
                                            {"video/notes.txt", "t"},
                                            {"video/clip.avi", "a"},
                                            {"video/intro.qvm.bak", "b"}});
        // Both applications get the archive, since g_pApplication changes from the base fixture's
        // application to the Win32 one here and back again in TearDown.
        m_application.SetArchive(m_archive);
        m_win32.SetArchive(m_archive);
        g_pApplication = &m_win32;
    }
    // Runs after the test's local controls are destroyed, so a video still open here was not given
    // back. The count is read before the base's TearDown because m_videos points into the base's
    // m_manager.
    void TearDown() override
    {
        g_pApplication = &m_application;
        EXPECT_EQ(m_videos->Open(), 0) << "every video was given back";
        NQvm::EngineLinks() = m_savedLinks;
        ControlFixture::TearDown();
    }

    // The cast holds because the image creator of this fixture makes nothing but CFakeQvmImage.
    // The result is null while the control has no image, so a test opens one before writing
    // through it.
    CFakeQvmImage* Image(CVideoQVM& video) { return static_cast<CFakeQvmImage*>(video.GetVideoImage()); }
    // The calls logged since the last look.
    CCallLog Calls()
    {
        // Swapping empties the log but leaves the vector itself in place, which matters because
        // living fakes keep its address. Tests also call this just to drop the calls of their
        // preparation.
        CCallLog calls;
        calls.swap(log);
        return calls;
    }
    // Collects the count of each finished signal in order, so a test sees both how often the end
    // was signalled and with which number.
    void Listen(CVideoQVM& video)
    {
        video.ConnectFinished([this](int count) { finished.push_back(count); });
    }
    // A screen of 800 x 600 with a video control of 64 x 48 at (0, 0) for each file, named by its file.
    static CDrawable* LoadScreen(const std::vector<std::string>& files)
    {
        SScreenDrawable screen;
        screen.className = "CScreen";
        screen.windowName = "Videos";
        screen.isScreen = true;
        screen.width = 800;
        screen.height = 600;
        for (const std::string& file : files)
        {
            SScreenDrawable child;
            child.className = "CVideoQVM";
            child.windowName = file;
            child.width = 64;
            child.height = 48;
            SVideoRecord record;
            record.file = file;
            // The video record travels as the child's own data, so loading the screen opens the
            // videos through the control's Load and not through a direct OpenVideo.
            child.ownData = WriteVideoRecord(record);
            screen.children.push_back(child);
        }
        const std::vector<std::uint8_t> bytes = WriteScreenFile(screen);
        WriteFile("videos.screen", std::string(bytes.begin(), bytes.end()));
        // The caller owns the returned screen, and the screen owns its controls.
        return g_pDrawableFactory->LoadScreenFile("videos.screen", nullptr);
    }
    // Builds a whole control as a stream would hold it: the common drawable part with the given
    // size, then the video's own record.
    static std::vector<std::uint8_t> VideoBytes(const SVideoRecord& record, std::int32_t width = 80,
                                                std::int32_t height = 20)
    {
        return Record(WriteVideoRecord(record), 13, width, height);
    }

    NQvm::SEngineLinks m_savedLinks;
    CGraphics m_graphics;
    // The game's Win32 application, over a window the test never opens.
    CW32Application m_win32{kApplicationWindow};
    CVideoResrcManager* m_videos = nullptr;
    // A clip of 320 x 240 with 4 frames, numbered from 0, so frame 3 is the last one and the tests
    // set it to bring about the end.
    SQvmInfo info{320, 240, 4, 15, 266, 1000};
    SStreamFaults faults;
    CCallLog log;
    // One entry for each run of the image creator; a request answered with an image that is
    // already open adds none.
    std::vector<std::uint32_t> formats;
    std::vector<int> finished;
};

TEST_F(VideoQVMTest, ACreatedControlIsWithoutVideo)
{
    std::unique_ptr<CDrawable> made(g_pDrawableFactory->CreateDrawable("CVideoQVM", "v", nullptr));
    ASSERT_NE(made, nullptr);
    auto* video = dynamic_cast<CVideoQVM*>(made.get());
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetClassName(), "CVideoQVM");
    EXPECT_TRUE(video->IsFactoryCreated());
    EXPECT_TRUE(video->LoadProperties("any.ini"));
    EXPECT_EQ(video->GetKind(), CVideoQVM::KIND_NONE);
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_TRUE(Only(Draw(*video), {"SourceImage", "BlitRect"}).empty());
    // Play and Stop on a control without video have to do nothing, not even ask the manager for a
    // resource.
    video->Play(true);
    video->Stop();
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_TRUE(m_videos->requests.empty());
}

// The ending chooses the resource; a name of any other ending is refused even though the file is there.
TEST_F(VideoQVMTest, TheNameChoosesTheKindOfVideo)
{
    // An empty `requests` means the name was refused before the manager was asked. The ending is
    // matched without regard to case, and the name keeps its case. Only the stream's name has '/'
    // turned into '\\'. A refused ending still leaves the name stored, while a file that is not
    // there leaves it empty.
    const struct
    {
        const char* name;
        bool opened;
        CVideoQVM::EKind kind;
        std::vector<std::string> requests;
        const char* stored;
    } cases[] = {
        {"video/intro.qvm", true, CVideoQVM::KIND_IMAGE, {"251 video/intro.qvm"}, "video/intro.qvm"},
        {"video/side.wmv", true, CVideoQVM::KIND_STREAM, {"24 video\\side.wmv"}, "video\\side.wmv"},
        {"VIDEO/INTRO.QVM", true, CVideoQVM::KIND_IMAGE, {"251 VIDEO/INTRO.QVM"}, "VIDEO/INTRO.QVM"},
        {"video/notes.txt", false, CVideoQVM::KIND_NONE, {}, "video/notes.txt"},
        {"video/clip.avi", false, CVideoQVM::KIND_NONE, {}, "video/clip.avi"},
        {"video/intro.qvm.bak", false, CVideoQVM::KIND_NONE, {}, "video/intro.qvm.bak"},
        {"video/missing.qvm", false, CVideoQVM::KIND_NONE, {}, ""},
        {"", false, CVideoQVM::KIND_NONE, {}, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_videos->requests.clear();
        // A new control for each case: the one before has given its video back by then, so neither
        // its name nor its resource can carry over.
        CVideoQVM video("v", nullptr, -1);
        EXPECT_EQ(video.OpenVideo(c.name), c.opened);
        EXPECT_EQ(video.GetKind(), c.kind);
        EXPECT_EQ(m_videos->requests, c.requests);
        EXPECT_EQ(video.GetFileName(), c.stored);
        EXPECT_FALSE(video.IsPlaying()) << "nothing plays before Play";
    }
    // A null name is refused like an empty one and reaches no creator. The two formats expected
    // below come from the cases "video/intro.qvm" and "VIDEO/INTRO.QVM".
    CVideoQVM video("v", nullptr, -1);
    EXPECT_FALSE(video.OpenVideo(nullptr));
    // The image is made in the pixel format R5G6B5.
    EXPECT_EQ(formats, std::vector<std::uint32_t>(2, 23u));
}

TEST_F(VideoQVMTest, WithoutLoopTheEndIsSignalledOnceWithCountZero)
{
    CVideoQVM video("v", nullptr, -1);
    Listen(video);
    ASSERT_TRUE(video.OpenVideo("video/intro.qvm"));
    EXPECT_EQ(video.GetInfo().frames, 4u);
    Calls();
    video.Play(false);
    EXPECT_TRUE(video.IsPlaying());
    EXPECT_EQ(Calls(), CCallLog{"video/intro.qvm Play 0"}) << "a video not playing is only started";
    // Frames 0, 1 and 2 lie before the last of the 4, so drawing them signals nothing and makes no
    // call that is logged.
    for (int frame = 0; frame < 3; ++frame)
    {
        Image(video)->frame = frame;
        Draw(video);
    }
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(Calls().empty());
    // Frame 3 is 4 - 1, the last. The control notices this during the draw: it stops the image and
    // signals the end with 0, the count of a video that does not loop.
    Image(video)->frame = 3;
    Draw(video);
    EXPECT_EQ(finished, std::vector<int>{0});
    EXPECT_FALSE(video.IsPlaying());
    EXPECT_EQ(Calls(), CCallLog{"video/intro.qvm Stop"});
    // It stays on the last frame, drawn, and says nothing more.
    EXPECT_EQ(Only(Draw(video), {"BlitRect"}).size(), 1u);
    EXPECT_EQ(finished, std::vector<int>{0});
}

TEST_F(VideoQVMTest, WithLoopEveryPassIsSignalledWithItsCount)
{
    CVideoQVM video("v", nullptr, -1);
    Listen(video);
    ASSERT_TRUE(video.OpenVideo("video/intro.qvm"));
    video.Play(true);
    Calls();
    // In each pass frame 2 changes nothing, and drawing frame 3 makes the control stop the image
    // and play it again, which sets the fake's frame to 0. The image gets "Play 0" even here
    // because the control does the looping and counting itself.
    for (int pass = 1; pass <= 3; ++pass)
    {
        Image(video)->frame = 2;
        Draw(video);
        Image(video)->frame = 3;
        Draw(video);
        EXPECT_EQ(Image(video)->frame, 0) << "started again from the first frame";
        EXPECT_EQ(Calls(), (CCallLog{"video/intro.qvm Stop", "video/intro.qvm Play 0"}));
    }
    EXPECT_EQ(finished, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(video.IsPlaying());
    EXPECT_EQ(video.GetPlayCount(), 3);
}

TEST_F(VideoQVMTest, PlayOnAPlayingVideoStartsItAgainAndResetsTheCount)
{
    CVideoQVM video("v", nullptr, -1);
    Listen(video);
    ASSERT_TRUE(video.OpenVideo("video/intro.qvm"));
    video.Play(true);
    Image(video)->frame = 3;
    Draw(video);
    // Puts the second pass in its middle, so that the frame 0 and the count 0 seen after the next
    // Play can only come from a restart.
    Image(video)->frame = 2;
    ASSERT_EQ(video.GetPlayCount(), 1);
    Calls();
    video.Play(true);
    EXPECT_EQ(Calls(), (CCallLog{"video/intro.qvm Stop", "video/intro.qvm Play 0"}));
    EXPECT_EQ(Image(video)->frame, 0);
    EXPECT_EQ(video.GetPlayCount(), 0);
    // The first end after the restart signals 1 again, not 2, so `finished` holds 1 from each of
    // the two runs.
    Image(video)->frame = 3;
    Draw(video);
    EXPECT_EQ(finished, (std::vector<int>{1, 1}));
    // Play without loop after a looping one: the next end stops it.
    video.Play(false);
    Image(video)->frame = 3;
    Draw(video);
    EXPECT_EQ(finished, (std::vector<int>{1, 1, 0}));
    EXPECT_FALSE(video.IsPlaying());
}

TEST_F(VideoQVMTest, TheStretchFlagsChooseTheDrawnSize)
{
    // A 320 x 240 video in a control of 100 x 50 drawn at (30, 40).
    const struct
    {
        bool horizontal;
        bool vertical;
        const char* blit;
    } cases[] = {
        {false, false, "BlitRect 30 40 320 240 0 0 320 240"},
        {true, false, "BlitRect 30 40 100 240 0 0 320 240"},
        {false, true, "BlitRect 30 40 320 50 0 0 320 240"},
        {true, true, "BlitRect 30 40 100 50 0 0 320 240"},
    };
    // Each axis is decided by itself: with its flag the control's size is used, without it the
    // video's. With only the horizontal flag, for example, the target is 100 wide and 240 high.
    // The source part stays the full 320 x 240.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.blit);
        CVideoQVM video("v", nullptr, -1);
        video.SetSize(100, 50);
        video.SetStretchHorizontal(c.horizontal);
        video.SetStretchVertical(c.vertical);
        ASSERT_TRUE(video.OpenVideo("video/intro.qvm"));
        // Leaves a tint behind on purpose: the draw has to set white itself, or the picture would
        // take the colour of whatever was drawn before.
        m_renderer.SetColor(0xFF102030u);
        const std::vector<std::string> calls = Draw(video, 30, 40);
        // The image of the current frame, asked for at the draw, is the source.
        EXPECT_EQ(Only(calls, {"SourceImage", "BlitRect", "Color"}),
                  (std::vector<std::string>{"Color FFFFFFFF", "SourceImage null", c.blit}));
        // Checked before the second control draws: `video` still holds the image, so the manager
        // shares it with `loaded`, whose draw raises the same counter.
        EXPECT_EQ(Image(video)->imageRequests, 1);

        // The same from the record's flags.
        SVideoRecord record;
        record.file = "video/intro.qvm";
        record.stretchHorizontal = c.horizontal;
        record.stretchVertical = c.vertical;
        CMemoryChunkStream in(VideoBytes(record, 100, 50));
        CVideoQVM loaded("l", nullptr, -1);
        ASSERT_TRUE(loaded.Load(in));
        EXPECT_EQ(Only(Draw(loaded, 30, 40), {"BlitRect"}), std::vector<std::string>{c.blit});
    }
}

TEST_F(VideoQVMTest, APausedImageIsNotDrawn)
{
    CVideoQVM video("v", nullptr, -1);
    Listen(video);
    ASSERT_TRUE(video.OpenVideo("video/intro.qvm"));
    video.Play(false);
    // Paused on the last frame, so the draw would signal the end if the control did not look at
    // the pause first. Once the pause is lifted, the next draw shows the frame and signals the end
    // that was held back.
    Image(video)->paused = true;
    Image(video)->frame = 3;
    EXPECT_TRUE(Only(Draw(video), {"SourceImage", "BlitRect"}).empty());
    EXPECT_EQ(Image(video)->imageRequests, 0);
    EXPECT_TRUE(finished.empty());
    Image(video)->paused = false;
    EXPECT_EQ(Only(Draw(video), {"BlitRect"}).size(), 1u);
    EXPECT_EQ(finished, std::vector<int>{0});
}

// A stream runs as soon as it is opened; its window lies over the control's display rectangle, owned by the
// application's window, from creation on and after every resize; Stop hides it, takes the owner away and
// stops the stream.
TEST_F(VideoQVMTest, AStreamRunsAtOnceAndItsWindowFollowsTheControl)
{
    auto parent = std::make_unique<CDrawable>("screen", nullptr, -1);
    parent->SetPosition(100, 50);
    parent->SetSize(800, 600);
    // The parent owns the control and deletes it, so the plain pointer must not be used after
    // parent.reset().
    auto* video = new CVideoQVM("v", parent.get(), -1);
    video->SetPosition(10, 20);
    video->SetSize(64, 48);
    ASSERT_TRUE(video->OpenVideo("video/side.wmv"));
    // No window call yet: the stream is pinged and run on opening, but its window waits until the
    // control is created.
    EXPECT_EQ(Calls(), (CCallLog{"video\\side.wmv Ping", "video\\side.wmv Run"}));
    parent->Create();
    // The rectangle is in screen coordinates with right and bottom edges, not sizes: left 100 + 10
    // = 110, top 50 + 20 = 70, right 110 + 64 = 174, bottom 70 + 48 = 118.
    EXPECT_EQ(Calls(), (CCallLog{"video\\side.wmv Owner app", "video\\side.wmv Position 110 70 174 118"}));
    video->SetSize(80, 60);
    // The resize sets the owner again before the position. The corner stays at 110, 70, and the
    // new edges are 110 + 80 = 190 and 70 + 60 = 130.
    EXPECT_EQ(Calls(), (CCallLog{"video\\side.wmv Owner app", "video\\side.wmv Position 110 70 190 130"}));
    // The stream draws itself: the control draws nothing, and Play does not touch it.
    EXPECT_TRUE(Only(Draw(*video), {"SourceImage", "BlitRect"}).empty());
    video->Play(true);
    EXPECT_FALSE(video->IsPlaying());
    EXPECT_TRUE(Calls().empty());
    video->Stop();
    // The window is hidden before it loses its owner, and the stream stops last.
    EXPECT_EQ(Calls(), (CCallLog{"video\\side.wmv Visible 0", "video\\side.wmv Owner none", "video\\side.wmv Stop"}));

    // Opened on a control already created, the window is placed at once; the stream before is stopped first.
    ASSERT_TRUE(video->OpenVideo("video/side.wmv"));
    // Stop did not give the stream back, so opening anew stops it a second time and then releases
    // it. The release has to come before the new request, or the manager would share the old
    // stream because name and type are the same.
    EXPECT_EQ(Calls(), (CCallLog{"video\\side.wmv Visible 0", "video\\side.wmv Owner none", "video\\side.wmv Stop",
                                 "video\\side.wmv deleted", "video\\side.wmv Ping", "video\\side.wmv Run",
                                 "video\\side.wmv Owner app", "video\\side.wmv Position 110 70 190 130"}));
    // Deleted with its parent, the control stops the stream and gives it back.
    parent.reset();
    EXPECT_EQ(Calls(), (CCallLog{"video\\side.wmv Visible 0", "video\\side.wmv Owner none", "video\\side.wmv Stop",
                                 "video\\side.wmv deleted"}));
}

TEST_F(VideoQVMTest, ANewVideoStopsAndGivesBackTheOldOne)
{
    CVideoQVM video("v", nullptr, -1);
    ASSERT_TRUE(video.OpenVideo("video/intro.qvm"));
    video.Play(false);
    Calls();
    // The image is playing, so it is stopped before it is released, and both happen before the
    // stream is asked for.
    ASSERT_TRUE(video.OpenVideo("video/side.wmv"));
    EXPECT_EQ(Calls(), (CCallLog{"video/intro.qvm Stop", "video/intro.qvm deleted", "video\\side.wmv Ping",
                                 "video\\side.wmv Run"}));
    EXPECT_EQ(video.GetVideoImage(), nullptr);
    // A name that cannot be opened leaves the control without video, the running stream stopped.
    EXPECT_FALSE(video.OpenVideo("video/missing.wmv"));
    EXPECT_EQ(Calls(), (CCallLog{"video\\side.wmv Visible 0", "video\\side.wmv Owner none", "video\\side.wmv Stop",
                                 "video\\side.wmv deleted"}));
    EXPECT_EQ(video.GetKind(), CVideoQVM::KIND_NONE);
    EXPECT_EQ(video.GetVideoStream(), nullptr);
}

TEST_F(VideoQVMTest, ADeletedControlStopsItsVideoAndGivesItBack)
{
    {
        // The inner block ends the control's life before the log is read, so the calls checked
        // after it are those of the destructor.
        CVideoQVM video("v", nullptr, -1);
        ASSERT_TRUE(video.OpenVideo("video/intro.qvm"));
        video.Play(true);
        Calls();
    }
    EXPECT_EQ(Calls(), (CCallLog{"video/intro.qvm Stop", "video/intro.qvm deleted"}));
    {
        CVideoQVM video("v", nullptr, -1);
        ASSERT_TRUE(video.OpenVideo("video/side.wmv"));
        Calls();
    }
    EXPECT_EQ(Calls(), (CCallLog{"video\\side.wmv Visible 0", "video\\side.wmv Owner none", "video\\side.wmv Stop",
                                 "video\\side.wmv deleted"}));
}

TEST_F(VideoQVMTest, TheRecordLoadsSavesAndOpensItsVideo)
{
    SVideoRecord record;
    record.file = "video/side.wmv";
    record.stretchVertical = true;
    record.keptFlag = true;
    CMemoryChunkStream in(VideoBytes(record));
    std::unique_ptr<CDrawable> loaded(CVideoQVM::LoadInstance("v", nullptr, &in));
    ASSERT_NE(loaded, nullptr);
    auto& video = static_cast<CVideoQVM&>(*loaded);
    EXPECT_TRUE(video.IsFactoryCreated());
    EXPECT_TRUE(video.GetStretchVertical());
    EXPECT_FALSE(video.GetStretchHorizontal());
    EXPECT_TRUE(video.GetKeptFlag());
    // Loaded, the name keeps its '/'; the stream runs as an opened one does.
    EXPECT_EQ(video.GetKind(), CVideoQVM::KIND_STREAM);
    EXPECT_EQ(m_videos->requests, std::vector<std::string>{"24 video/side.wmv"});
    EXPECT_EQ(Calls(), (CCallLog{"video/side.wmv Ping", "video/side.wmv Run"}));

    CMemoryChunkStream out;
    ASSERT_TRUE(video.Save(out));
    // The common drawable part takes 304 bytes and the video's record 272. The record is compared
    // byte for byte with the one loaded, so the kept flag has to survive the round trip as well.
    ASSERT_EQ(out.Bytes().size(), 304u + 272u);
    EXPECT_EQ(std::vector<std::uint8_t>(out.Bytes().begin() + 304, out.Bytes().end()), WriteVideoRecord(record));
    CMemoryChunkStream failing;
    failing.failWrites = true;
    EXPECT_FALSE(video.Save(failing));

    // A file that is not there loads as a control without video.
    record.file = "video/missing.qvm";
    // Here the name stays although nothing opens, unlike OpenVideo, which leaves it empty for a
    // missing file. Saving such a control can therefore still write its name.
    CMemoryChunkStream missing(VideoBytes(record));
    std::unique_ptr<CDrawable> without(CVideoQVM::LoadInstance("w", nullptr, &missing));
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(static_cast<CVideoQVM&>(*without).GetKind(), CVideoQVM::KIND_NONE);
    EXPECT_EQ(static_cast<CVideoQVM&>(*without).GetFileName(), "video/missing.qvm");
}

TEST_F(VideoQVMTest, ARecordOfAnotherSizeLoadsAndOneCutShortDoesNot)
{
    SVideoRecord record;
    // The size field says 300 while a default record takes 272 bytes; the control accepts the
    // difference and still opens the video.
    record.size = 300;
    record.file = "video/intro.qvm";
    CMemoryChunkStream odd(VideoBytes(record));
    CVideoQVM video("v", nullptr, -1);
    EXPECT_TRUE(video.Load(odd));
    EXPECT_EQ(video.GetKind(), CVideoQVM::KIND_IMAGE);

    std::vector<std::uint8_t> bytes = VideoBytes(SVideoRecord());
    // Nine bytes are missing from the end, which falls within the control's own record, and
    // LoadInstance returns null instead of a half-read control.
    bytes.resize(bytes.size() - 9);
    CMemoryChunkStream cut(bytes);
    EXPECT_EQ(CVideoQVM::LoadInstance("c", nullptr, &cut), nullptr);
}

TEST_F(VideoQVMTest, ANameWithoutTerminatorEndsAtItsField)
{
    std::vector<std::uint8_t> own = WriteVideoRecord(SVideoRecord());
    // Fills the whole name field, bytes 4 to 259, and leaves no zero in it. Reading has to stop
    // after 256 characters; going on would take in the flags at 260 (vertical stretch), 261
    // (horizontal stretch) and 262 (kept flag).
    std::fill(own.begin() + 4, own.begin() + 260, 'v');
    own[260] = 1;
    own[261] = 0;
    own[262] = 1;
    CMemoryChunkStream in(Record(own));
    CVideoQVM video("v", nullptr, -1);
    ASSERT_TRUE(video.Load(in));
    EXPECT_EQ(video.GetFileName(), std::string(256, 'v'));
    EXPECT_TRUE(video.GetStretchVertical());
    EXPECT_FALSE(video.GetStretchHorizontal());
    EXPECT_TRUE(video.GetKeptFlag());
    EXPECT_EQ(video.GetKind(), CVideoQVM::KIND_NONE);
}

// Without the video plug-in no creator answers for the video's image, and a program may lack the stream's:
// the engine's refusal is caught, and the control is left without video.
TEST_F(VideoQVMTest, ATypeWithoutCreatorLeavesTheControlWithoutVideo)
{
    // These types throw before `creators` is looked at, so the fixture's creators can stay
    // registered.
    m_videos->withoutCreator = {CVideoQVM::kImageResourceType, CVideoQVM::kStreamResourceType};
    for (const char* name : {"video/intro.qvm", "video/side.wmv"})
    {
        SCOPED_TRACE(name);
        CVideoQVM video("v", nullptr, -1);
        EXPECT_FALSE(video.OpenVideo(name));
        EXPECT_EQ(video.GetKind(), CVideoQVM::KIND_NONE);
        EXPECT_EQ(video.GetVideoImage(), nullptr);
        EXPECT_EQ(video.GetVideoStream(), nullptr);
    }
    // One deletion for each of the two refused names: the control that catches the error also has
    // to delete it, and only once.
    EXPECT_EQ(m_videos->errorDeletes, 2);

    // A screen naming both loads and is created.
    std::unique_ptr<CDrawable> loaded(LoadScreen({"video/intro.qvm", "video/side.wmv"}));
    ASSERT_NE(loaded, nullptr);
    loaded->Create();
    for (const char* name : {"video/intro.qvm", "video/side.wmv"})
    {
        auto* video = dynamic_cast<CVideoQVM*>(g_pWindowManager->FindDrawable(name));
        ASSERT_NE(video, nullptr) << name;
        EXPECT_EQ(video->GetKind(), CVideoQVM::KIND_NONE) << name;
    }
    // Loading the screen adds two refusals to the earlier two. Create adds none, so the controls
    // do not ask for their videos again.
    EXPECT_EQ(m_videos->errorDeletes, 4);

    // The engine's own manager, without the plug-in, refuses the image with its error 13 as well.
    m_videos->withoutCreator.clear();
    // With neither entry left, the request falls through to the base manager's GetResource, whose
    // own refusal has to be caught in the same way.
    m_videos->creators.erase(CVideoQVM::kImageResourceType);
    CVideoQVM video("v", nullptr, -1);
    EXPECT_FALSE(video.OpenVideo("video/intro.qvm"));
    EXPECT_EQ(video.GetKind(), CVideoQVM::KIND_NONE);
}

TEST_F(VideoQVMTest, AFileTheEngineCannotLoadLeavesTheControlWithoutVideo)
{
    CVideoQVM video("v", nullptr, -1);
    // The creator returns null for this name and the manager throws, so the control meets a
    // failure to load as an exception and not as a null resource.
    EXPECT_FALSE(video.OpenVideo("video/broken.qvm"));
    EXPECT_EQ(video.GetKind(), CVideoQVM::KIND_NONE);
    EXPECT_EQ(m_videos->errorDeletes, 1);
    SVideoRecord record;
    record.file = "video/broken.qvm";
    CMemoryChunkStream in(VideoBytes(record));
    std::unique_ptr<CDrawable> loaded(CVideoQVM::LoadInstance("l", nullptr, &in));
    ASSERT_NE(loaded, nullptr) << "the control loads without its video";
    EXPECT_EQ(static_cast<CVideoQVM&>(*loaded).GetKind(), CVideoQVM::KIND_NONE);
    EXPECT_EQ(m_videos->errorDeletes, 2);

    // A stream the layer cannot decode fails its ping.
    faults.ping = true;
    // The stream exists by the time its ping raises, so the control has to release it. The log
    // shows no Run before that and no Stop, since it was never started.
    EXPECT_FALSE(video.OpenVideo("video/side.wmv"));
    EXPECT_EQ(video.GetKind(), CVideoQVM::KIND_NONE);
    EXPECT_EQ(Calls(), (CCallLog{"video\\side.wmv Ping", "video\\side.wmv deleted"}));
}

// A stream whose window calls raise, on a screen that is created and resized: each raise is caught where it
// happens, and the control gives the stream back and is without video from then on.
TEST_F(VideoQVMTest, AStreamWhoseWindowCallsRaiseIsGivenBack)
{
    // Window calls are counted from the stream's making: Create makes the 1st (owner) and 2nd
    // (position), SetSize the 3rd and 4th, Stop begins with the 5th (visible). The fake logs a
    // call before it raises, so the failing call stands last before "deleted". With 3, for
    // example, the owner set again by the resize raises and no second position follows.
    const struct
    {
        const char* when;
        int windowCallFrom;
        CCallLog calls;
    } cases[] = {
        {"created", 1, {"video/side.wmv Owner app", "video/side.wmv deleted"}},
        {"placed", 2, {"video/side.wmv Owner app", "video/side.wmv Position 0 0 64 48", "video/side.wmv deleted"}},
        {"resized",
         3,
         {"video/side.wmv Owner app", "video/side.wmv Position 0 0 64 48", "video/side.wmv Owner app",
          "video/side.wmv deleted"}},
        {"stopped",
         5,
         {"video/side.wmv Owner app", "video/side.wmv Position 0 0 64 48", "video/side.wmv Owner app",
          "video/side.wmv Position 0 0 80 60", "video/side.wmv Visible 0", "video/side.wmv deleted"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.when);
        // Set before the screen is loaded, because loading makes the stream and the stream copies
        // the faults then.
        faults.windowCallFrom = c.windowCallFrom;
        std::unique_ptr<CDrawable> loaded(LoadScreen({"video/side.wmv"}));
        ASSERT_NE(loaded, nullptr);
        auto* film = dynamic_cast<CVideoQVM*>(loaded->GetChildren()->front());
        ASSERT_NE(film, nullptr);
        ASSERT_EQ(film->GetKind(), CVideoQVM::KIND_STREAM);
        Calls();
        // All three steps run in each case; those after the raise find a control without video and
        // must log nothing.
        loaded->Create();
        film->SetSize(80, 60);
        film->Stop();
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(film->GetKind(), CVideoQVM::KIND_NONE);
        EXPECT_EQ(film->GetVideoStream(), nullptr);
        EXPECT_TRUE(Only(Draw(*film), {"SourceImage", "BlitRect"}).empty());
        // Deletes the control too, so `film` is no longer valid. The stream went back when it
        // raised, and the destructor must not touch it again.
        loaded.reset();
        EXPECT_TRUE(Calls().empty()) << "nothing is left to stop";
    }
}

TEST_F(VideoQVMTest, AnEngineErrorWhileStartingLeavesTheVideoStopped)
{
    CVideoQVM video("v", nullptr, -1);
    ASSERT_TRUE(video.OpenVideo("video/intro.qvm"));
    int deletes = 0;
    // Makes the fake's Play throw an error that adds to `deletes` when it is deleted, which shows
    // that the control disposes of what it catches.
    Image(video)->throwOnPlay = &deletes;
    video.Play(false);
    EXPECT_FALSE(video.IsPlaying());
    EXPECT_EQ(deletes, 1);
    // The failed start keeps the image open, so once the fault is taken away the same control
    // plays without opening the file again.
    Image(video)->throwOnPlay = nullptr;
    video.Play(false);
    EXPECT_TRUE(video.IsPlaying());
}
} // namespace
