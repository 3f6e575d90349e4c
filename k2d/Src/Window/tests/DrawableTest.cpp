/*
 * Checks a drawable's state, messages, file records, naming, stacking order and tooltip. The
 * record tests build the bytes in memory, alter single fields, write them to a temp folder and
 * load them through a chunk file, so the field offsets used here must match the record layout. The
 * create, destroy and order tests go through the window manager, which defers additions, deletions
 * and moves, so a frame has to run before the z-order list can be compared. Messages are compared
 * through a shared log of "name:number" entries, cleared just before the step under test.
 */
#include "WindowFixture.h"

#include "ChunkFile.h"
#include "ExceptionCreationFailed.h"
#include "ScreenWriter.h"
#include "SoundSample.h"
#include "TempFolder.h"

#include <cstring>
#include <fstream>

using namespace NK2dLib;

namespace
{
class DrawableTest : public WindowFixture
{
};

// Binary mode keeps the bytes untranslated. The stream truncates an existing file, so loops can
// reuse one path, and it closes on return, before the caller opens the file for reading.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
} // namespace

TEST_F(DrawableTest, NewAndResetSizes)
{
    CDrawable drawable("D", nullptr, -1);
    EXPECT_EQ(drawable.GetRect(), CScreenRect());
    EXPECT_EQ(drawable.GetPosition(), CScreenPoint(0, 0));
    EXPECT_TRUE(drawable.IsVisible());
    EXPECT_TRUE(drawable.IsEnabled());
    EXPECT_TRUE(drawable.IsTopLevel());
    EXPECT_TRUE(drawable.IsDrawable());
    // Moves off the origin first; otherwise the position check after the reset would pass even if
    // the reset left the position alone.
    drawable.SetPosition(5, 6);
    drawable.ResetProperties();
    EXPECT_EQ(drawable.GetRect(), CScreenRect(0, 0, 64, 32));
    EXPECT_EQ(drawable.GetPosition(), CScreenPoint(0, 0));
}

TEST_F(DrawableTest, SetVisibleSendsOnlyChangesAndLeavesChildren)
{
    CLoggingDrawable parent("P", nullptr, &log);
    auto* child = new CLoggingDrawable("C", &parent, &log);
    log.clear();
    // A new drawable is already visible, so this sets the value it has and must send nothing.
    parent.SetVisible(true);
    EXPECT_TRUE(log.empty());
    parent.SetVisible(false);
    // The one entry is the parent's: hiding it neither messages the child nor clears the child's
    // own flag.
    EXPECT_EQ(log, std::vector<std::string>{"P:22"});
    EXPECT_TRUE(child->IsVisible());
    EXPECT_FALSE(child->IsTopLevel());
}

namespace
{
// Records what a handler sees while a change is under way. Neither override calls the base class,
// yet the rectangle still ends at the new size, so storing the size does not depend on the base
// handler.
class CSizeWatcher : public CDrawable
{
public:
    using CDrawable::CDrawable;
    void OnSize(CSizeMessage& message) override
    {
        // The announced size comes first, then the rectangle as it stands during the call. Going
        // from 10 x 10 to 100 x 40 gives {100, 40, 10, 10}.
        seen = {message.GetWidth(), message.GetHeight(), GetRect().Width(), GetRect().Height()};
    }
    void OnMove(CPositionMessage& message) override { moveSeenOld = GetPosition().x; (void)message; }
    std::vector<int> seen;
    int moveSeenOld = -1;
};
} // namespace

TEST_F(DrawableTest, SizeAndPositionHandlersSeeTheOldValues)
{
    CSizeWatcher drawable("D", nullptr, -1);
    // Gives the drawable a non-zero old size, so the next call's old values cannot be mistaken for
    // the empty starting rectangle.
    drawable.SetSize(10, 10);
    drawable.SetSize(100, 40);
    EXPECT_EQ(drawable.seen, (std::vector<int>{100, 40, 10, 10}));
    EXPECT_EQ(drawable.GetRect(), CScreenRect(0, 0, 100, 40));
    drawable.SetPosition(7, 0);
    drawable.SetPosition(9, 0);
    // The second move announces 9 while the position still reads 7. The initial -1 would remain if
    // the handler never ran.
    EXPECT_EQ(drawable.moveSeenOld, 7);
}

TEST_F(DrawableTest, RecordFlagsLayoutsAndSizeChecks)
{
    CTempFolder temp("drawable_records");
    const std::string folder = temp.Path().string();
    // In the flags, bit 1 stands for enabled and bit 2 for visible: flags 1 loads as hidden and
    // enabled, flags 2 as visible and disabled. The corrupt rows carry flags 0 but expect both
    // states true, because a refused record must leave the defaults in place.
    const struct
    {
        std::uint32_t version;
        std::uint32_t flags;
        bool corruptSize;
        bool loads;
        bool visible;
        bool enabled;
    } cases[] = {
        {13, 1, false, true, false, true},  {13, 2, false, true, true, false}, {12, 3, false, true, true, true},
        {12, 0, true, false, true, true},   {13, 0, true, false, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.version << " flags " << c.flags << " corrupt " << c.corruptSize);
        SScreenDrawable spec;
        spec.x = 3;
        spec.y = 4;
        spec.width = 50;
        spec.height = 60;
        spec.flags = c.flags;
        // An out-of-range mode does not fail the load; the drawable just keeps the mode it had.
        spec.renderMode = 15;
        std::vector<std::uint8_t> bytes = WriteScreenHeader(c.version);
        std::vector<std::uint8_t> record = WriteDrawableRecord(spec, c.version);
        // Byte 8 is the low byte of the record's size field, so flipping its lowest bit puts the
        // stored size off by one. A version 13 record without sounds would claim 305 instead of
        // 304.
        if (c.corruptSize)
            record[8] ^= 1;
        bytes.insert(bytes.end(), record.begin(), record.end());
        const std::string path = folder + "/d.k2d";
        WriteFile(path, bytes);
        CChunkFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CChunkStream::MODE_READ));
        CDrawable drawable("D", nullptr, -1);
        EXPECT_EQ(drawable.Load(file), c.loads);
        EXPECT_EQ(drawable.IsVisible(), c.visible);
        EXPECT_EQ(drawable.IsEnabled(), c.enabled);
        EXPECT_EQ(drawable.GetRect().Width(), c.loads ? 50 : 0);
        // A render mode outside 0 to 14 is not taken.
        EXPECT_EQ(drawable.GetRenderMode(), 7);
    }
}

// A record's geometry reached the clipping and drawing sums unchecked: x + width overflowed in the clip rectangle.
TEST_F(DrawableTest, GeometryOutsideTheDisplaysRangeIsRefused)
{
    CTempFolder temp("drawable_geometry");
    const std::string path = temp.Path().string() + "/g.k2d";
    // The accepted rows reach 32767 and -32767, and the 32768 rows lie one past the upper limit.
    // The smallest 32-bit value is written as -2147483647 - 1 because the literal 2147483648 does
    // not fit an int before the minus is applied.
    const struct
    {
        std::int32_t x, y, width, height;
        bool loads;
    } cases[] = {
        {2147483647, 0, 1, 1, false},
        {0, -2147483647 - 1, 1, 1, false},
        {0, 0, 2147483647, 1, false},
        {0, 0, 1, -40000, false},
        {32768, 0, 1, 1, false},
        {0, 0, 1, 32768, false},
        {32767, -32767, 32767, 32767, true},
        {-5, 7, 640, 480, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.width << " " << c.height);
        SScreenDrawable spec;
        spec.x = c.x;
        spec.y = c.y;
        spec.width = c.width;
        spec.height = c.height;
        spec.flags = 3;
        std::vector<std::uint8_t> bytes = WriteScreenHeader(13);
        const std::vector<std::uint8_t> record = WriteDrawableRecord(spec, 13);
        bytes.insert(bytes.end(), record.begin(), record.end());
        WriteFile(path, bytes);
        CChunkFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CChunkStream::MODE_READ));
        CDrawable drawable("D", nullptr, -1);
        // No row uses these values for the same fields, so a record that was taken in part before
        // being refused would show up below.
        drawable.SetSize(9, 8);
        drawable.SetPosition(1, 2);
        EXPECT_EQ(drawable.Load(file), c.loads);
        if (c.loads)
        {
            EXPECT_EQ(drawable.GetPosition(), CScreenPoint(c.x, c.y));
            continue;
        }
        EXPECT_EQ(drawable.GetPosition(), CScreenPoint(1, 2)) << "a refused record changes nothing";
        EXPECT_EQ(drawable.GetRect().Width(), 9);
        EXPECT_EQ(drawable.GetRect().Height(), 8);
        EXPECT_TRUE(drawable.IsVisible());
    }
}

TEST_F(DrawableTest, SaveWritesFlagsAsVisibleAndEnabledBits)
{
    CTempFolder temp("drawable_save");
    const std::string path = temp.Path().string() + "/s.k2d";
    CDrawable drawable("D", nullptr, -1);
    drawable.SetSize(20, 10);
    drawable.SetEnabled(false);
    {
        // The inner scope destroys the writing chunk file before the same path is opened for
        // reading.
        CChunkFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CChunkStream::MODE_WRITE));
        EXPECT_TRUE(drawable.Save(file));
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // The record starts at byte 28 and takes 304 bytes when the drawable has no sounds.
    ASSERT_EQ(bytes.size(), 28u + 304u);
    // The size is stored low byte first: 304 is 0x130, so 0x30 is followed by 0x01.
    EXPECT_EQ(bytes[28 + 8], 304 & 0xFF);
    EXPECT_EQ(bytes[28 + 8 + 1], 304 >> 8);
    EXPECT_EQ(bytes[28 + 20], 20);
    // Only the visible bit is set, since the drawable was disabled before saving.
    EXPECT_EQ(bytes[28 + 28], 2);
    CChunkFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CChunkStream::MODE_READ));
    // A new drawable starts enabled, so the disabled state checked below can only come from the
    // file.
    CDrawable loaded("L", nullptr, -1);
    EXPECT_TRUE(loaded.Load(file));
    EXPECT_FALSE(loaded.IsEnabled());
    EXPECT_TRUE(loaded.IsVisible());
}

TEST_F(DrawableTest, SoundEntriesEndTheirNameAtTheFieldAndKeepTheFirstPerType)
{
    CTempFolder temp("drawable_sounds");
    const std::string folder = temp.Path().string();
    // A sound name that fills its whole field without a terminator names the 256 characters only.
    const std::string longName = folder + "/" + std::string(254 - folder.size(), 'x') + "y";
    // Folder, slash, 254 minus the folder's length of 'x', and a final 'y' add up to 256. The
    // folder path may therefore be at most 254 characters long, as the subtraction is unsigned.
    ASSERT_EQ(longName.size(), 256u);
    std::ofstream(longName.substr(0, 256), std::ios::binary) << "RIFF";
    std::ofstream(folder + "/b.wav", std::ios::binary) << "RIFF";
    SScreenDrawable spec;
    // Two entries share type 4, and the first, b.wav, must win. The third only reserves an entry
    // whose name is replaced below.
    spec.sounds = {{4, folder + "/b.wav"}, {4, folder + "/c.wav"}, {9, "placeholder"}};
    std::vector<std::uint8_t> bytes = WriteScreenHeader(13);
    std::vector<std::uint8_t> record = WriteDrawableRecord(spec, 13);
    // Overwrite the third entry's name field with 256 bytes and no zero.
    const std::size_t third = 304 + 2 * 272 + 8;
    // The offset is 304 for the fixed part, two entries of 272 bytes and 8 bytes into the third
    // entry, 856 in all. Copying exactly 256 bytes leaves no terminator in the field.
    std::memcpy(&record[third], longName.data(), 256);
    bytes.insert(bytes.end(), record.begin(), record.end());
    // The bytes behind the field would extend the name if the reader ran on.
    bytes.insert(bytes.end(), {'z', 'z', 0});
    WriteFile(folder + "/s.k2d", bytes);
    CChunkFile file;
    ASSERT_TRUE(file.Open((folder + "/s.k2d").c_str(), CChunkStream::MODE_READ));
    CDrawable drawable("D", nullptr, -1);
    EXPECT_TRUE(drawable.Load(file));
    ASSERT_EQ(drawable.GetSounds().size(), 2u);
    EXPECT_EQ(std::string(drawable.GetSounds().at(4).Get()->GetName()), folder + "/b.wav");
    EXPECT_EQ(std::string(drawable.GetSounds().at(9).Get()->GetName()), longName);
}

TEST_F(DrawableTest, SoundEntryOfWrongSizeFailsTheLoad)
{
    CTempFolder temp("drawable_badsound");
    const std::string folder = temp.Path().string();
    SScreenDrawable spec;
    spec.sounds = {{4, "missing.wav"}};
    std::vector<std::uint8_t> bytes = WriteScreenHeader(13);
    std::vector<std::uint8_t> record = WriteDrawableRecord(spec, 13);
    // The sound entries follow the 304-byte fixed part, so this changes the first byte of the
    // first entry. The whole load must then fail, not just skip that entry.
    record[304] = 1;
    bytes.insert(bytes.end(), record.begin(), record.end());
    WriteFile(folder + "/s.k2d", bytes);
    CChunkFile file;
    ASSERT_TRUE(file.Open((folder + "/s.k2d").c_str(), CChunkStream::MODE_READ));
    CDrawable drawable("D", nullptr, -1);
    EXPECT_FALSE(drawable.Load(file));
    EXPECT_TRUE(drawable.GetSounds().empty());
}

TEST_F(DrawableTest, RefusedNameThrowsWithoutCreateMessage)
{
    Make("Same", 0, 0, 10, 10);
    // Constructing a drawable with a taken name is allowed; the name is refused only when Create
    // tries to register it.
    CLoggingDrawable second("Same", nullptr, &log);
    log.clear();
    try
    {
        second.Create();
        // FAIL returns from the test, so the checks after the catch block run only when the
        // exception was thrown.
        FAIL() << "no exception";
    }
    catch (const CExceptionCreationFailed& failure)
    {
        EXPECT_EQ(failure.windowName, "Same");
    }
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(second.IsCreated());
    // The failed attempt must not displace the first holder of the name.
    EXPECT_EQ(Wm().FindDrawable("Same"), m_owned[0].get());
}

TEST_F(DrawableTest, CreateRegistersBeforeOnCreateAndOnce)
{
    // Destroyed drawables belong to the window manager, which deletes them at the next frame.
    auto* parent = new CLoggingDrawable("P", nullptr, &log);
    new CLoggingDrawable("C", parent, &log);
    log.clear();
    parent->Create();
    // The repeated call must add nothing to the log, which holds one create entry per drawable,
    // parent before child.
    parent->Create();
    EXPECT_EQ(log, (std::vector<std::string>{"P:16", "C:16"}));
    EXPECT_NE(Wm().FindDrawable("C"), nullptr);
    parent->Destroy();
    Wm().UpdateFrame();
    EXPECT_TRUE(Wm().GetZOrder().empty());
}

TEST_F(DrawableTest, DestroyedStateAndNoSecondDestroy)
{
    auto* drawable = new CLoggingDrawable("D", nullptr, &log);
    drawable->Create();
    log.clear();
    drawable->Destroy();
    EXPECT_EQ(drawable->GetWindowName(), "Invalid");
    EXPECT_EQ(drawable->GetDefinitionId(), -1);
    EXPECT_TRUE(drawable->IsDestroyed());
    EXPECT_EQ(log, std::vector<std::string>{"D:17"});
    EXPECT_EQ(Wm().FindDrawable("D"), nullptr);
    log.clear();
    // No frame has run since Destroy, so the drawable still exists and the test deletes it itself.
    // The destructor must not send the destroy message again.
    delete drawable;
    EXPECT_TRUE(log.empty());
}

TEST_F(DrawableTest, PlaceUnderWithAndWithoutParent)
{
    CLoggingDrawable* parent = Make("P", 0, 0, 100, 100);
    CLoggingDrawable* a = Make("A", 0, 0, 10, 10, parent);
    CLoggingDrawable* b = Make("B", 0, 0, 10, 10, parent);
    CLoggingDrawable* other = Make("O", 0, 0, 10, 10);
    NextFrame();
    // The child list changes at once, moving A to its end, while the z-order move waits for the
    // next frame.
    a->PlaceUnder(parent);
    EXPECT_EQ(parent->GetChildren()->back(), a);
    NextFrame();
    // Directly below the parent's entry: A goes to the parent's index.
    EXPECT_EQ(Wm().GetZOrder(), (std::vector<CDrawable*>{a, parent, b, other}));
    // The parent is now at index 1, so O is inserted there and pushes it up to 2. O is no child of
    // P and must stay top-level.
    other->PlaceUnder(parent);
    NextFrame();
    EXPECT_EQ(Wm().GetZOrder(), (std::vector<CDrawable*>{a, other, parent, b}));
    EXPECT_EQ(parent->GetChildren()->size(), 2u);
    EXPECT_EQ(other->GetParent(), nullptr);
}

TEST_F(DrawableTest, TooltipTextFromTheTablesAndTheQuery)
{
    CDrawable drawable("D", nullptr, -1);
    // An id for which no text is found is not kept: it reads back as 0.
    drawable.SetTooltipId(77);
    EXPECT_EQ(drawable.GetTooltipText(), nullptr);
    EXPECT_EQ(drawable.GetTooltipId(), 0u);
    drawable.SetTooltipText(u"Hi");
    CTooltipMessage query;
    SendLibraryMessage(&drawable, query);
    EXPECT_EQ(query.GetResult(), 1);
    EXPECT_EQ(query.text, u"Hi");
    EXPECT_EQ(query.lookUp, 0);
}

TEST_F(DrawableTest, CopyToTakesVisibilityButNotEnabled)
{
    CDrawable source("S", nullptr, -1);
    source.SetSize(30, 20);
    source.SetPosition(1, 2);
    source.SetVisible(false);
    // The target starts enabled, so disabling the source reveals whether the copy carries that
    // flag over.
    source.SetEnabled(false);
    source.SetTooltipText(u"T");
    CDrawable target("T", nullptr, -1);
    source.CopyTo(&target);
    EXPECT_EQ(target.GetRect(), source.GetRect());
    EXPECT_EQ(target.GetPosition(), source.GetPosition());
    EXPECT_FALSE(target.IsVisible());
    EXPECT_TRUE(target.IsEnabled());
    // Stops the test on null, because the next line dereferences the pointer.
    ASSERT_NE(target.GetTooltipText(), nullptr);
    EXPECT_EQ(*target.GetTooltipText(), u"T");
}
