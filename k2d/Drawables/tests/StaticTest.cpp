/*
 * Checks two kinds of static control, one that plays an animation and one that draws an image:
 * when they start and stop, how they load from records and definitions, what they save and what
 * they do when the engine gives nothing or throws. The fixture swaps in a resource manager that
 * serves two images of known size and counts their references. Tests compare those counts, the
 * recorded draw calls and the saved bytes with expected ones. The manager owns the images, so a
 * control holding one has to be gone before it.
 */
#include "Static.h"
#include "ControlFixture.h"
#include "StaticImg.h"

#include "ResrcStaticImage.h"

#include <map>
#include <memory>

using namespace NK2dLib;

namespace
{
// An engine image of a fixed size that never loads pixels.
class CFixedImage : public CResrcStaticImage
{
public:
    CFixedImage(const char* name, unsigned width, unsigned height)
        : CResrcStaticImage(name, nullptr), m_width(width), m_height(height)
    {
    }
    void Ping() override {}
    // Width and height are fixed by the constructor, so the source rectangles and blits expected
    // below can be worked out by hand.
    unsigned Width() override { return m_width; }
    unsigned Height() override { return m_height; }

private:
    unsigned m_width;
    unsigned m_height;
};

// The resource manager giving the fixed images by name and counting their references; every other name goes
// to the engine's own lookup.
class CImageResrcManager : public CRecordingResrcManager
{
public:
    // A fixed image is given only for the image type and an exactly equal name; the null check has
    // to come before the name is compared. The same object is returned on each request, whatever
    // unique says, and each request adds one reference.
    CBaseResrc* GetResource(const char* name, unsigned type, void* parameters, bool unique) override
    {
        for (auto& image : images)
            if (type == CStaticImg::kImageResourceType && name && image->ResrcName() == std::string(name))
            {
                requests.push_back(std::to_string(type) + " " + name);
                ++counts[image.get()];
                return image.get();
            }
        return CRecordingResrcManager::GetResource(name, type, parameters, unique);
    }
    // An image has an entry in the counts once it was requested or asked about through Count;
    // until then its pointer goes to the base class.
    CBaseResrc* AddRef(CBaseResrc* resource) override
    {
        if (counts.count(resource))
        {
            ++counts[resource];
            return resource;
        }
        return CRecordingResrcManager::AddRef(resource);
    }
    // Lowers the count without deleting the image, which stays owned by the list. The entry
    // remains at 0, so a later release is still recognised and would show as a negative count.
    void Release(CBaseResrc* resource) override
    {
        if (counts.count(resource))
        {
            released.push_back(resource);
            --counts[resource];
            return;
        }
        CRecordingResrcManager::Release(resource);
    }
    std::vector<std::unique_ptr<CFixedImage>> images;
    // Keyed by the plain pointer and never erased, so the images must not be removed from the list
    // while the counts are in use.
    std::map<CBaseResrc*, int> counts;
};

class StaticTest : public ControlFixture
{
protected:
    // The base fixture runs first, then its manager is replaced. Controls may be made only after
    // the last line, when the global pointer names the new manager.
    void SetUp() override
    {
        ControlFixture::SetUp();
        m_manager.reset();
        auto manager = std::make_unique<CImageResrcManager>();
        // Taken before the move below; moving the smart pointer leaves the object where it is, so
        // this typed view stays valid.
        m_images = manager.get();
        m_images->images.push_back(std::make_unique<CFixedImage>("pics/panel.vyr", 64, 16));
        m_images->images.push_back(std::make_unique<CFixedImage>("pics/other.vyr", 32, 8));
        m_manager = std::move(manager);
        g_pResrcManager = m_manager.get();
    }
    // Gives -1 for a name that is not in the list, and 0 both for an image never requested and for
    // one fully returned. A test must therefore first show that the image was held before 0 proves
    // a release.
    int Count(const char* name)
    {
        for (auto& image : m_images->images)
            if (image->ResrcName() == std::string(name))
                return m_images->counts[image.get()];
        return -1;
    }
    CImageResrcManager* m_images = nullptr;
};

// Auto-play is on without being set. Loading alone does not start the animation: the first draw
// does, or becoming visible again, and hiding stops it.
TEST_F(StaticTest, AutoPlayStartsOnShowAndDrawAndStopsOnHide)
{
    CStatic shown("s", nullptr, -1);
    ASSERT_TRUE(shown.GetAnimation().Load(AnimationFile(1).c_str()));
    EXPECT_FALSE(shown.GetAnimation().IsPlaying());
    Draw(shown);
    EXPECT_TRUE(shown.GetAnimation().IsPlaying());
    shown.SetVisible(false);
    EXPECT_FALSE(shown.GetAnimation().IsPlaying());
    shown.SetVisible(true);
    EXPECT_TRUE(shown.GetAnimation().IsPlaying());
    // Hidden, then drawn: the idle animation starts again.
    shown.SetVisible(false);
    Draw(shown);
    EXPECT_TRUE(shown.GetAnimation().IsPlaying());

    // Without auto-play the screen drives the animation.
    CStatic driven("d", nullptr, -1);
    driven.SetAutoPlay(false);
    ASSERT_TRUE(driven.GetAnimation().Load(AnimationFile(1).c_str()));
    // With auto-play off, neither showing nor drawing starts the animation, and hiding does not
    // stop one that was started by hand.
    driven.SetVisible(false);
    driven.SetVisible(true);
    Draw(driven);
    EXPECT_FALSE(driven.GetAnimation().IsPlaying());
    driven.GetAnimation().Play(true);
    driven.SetVisible(false);
    EXPECT_TRUE(driven.GetAnimation().IsPlaying());
}

// Saving does not keep the animation's name: "-none-" is written in its place. Loading that
// succeeds and simply leaves the static without an animation.
TEST_F(StaticTest, ASavedStaticLoadsWithoutAnimation)
{
    CMemoryChunkStream in(Record(WriteStaticRecord(AnimationFile(1))));
    std::unique_ptr<CDrawable> loaded(CStatic::LoadInstance("s", nullptr, &in));
    ASSERT_NE(loaded, nullptr);
    auto& original = static_cast<CStatic&>(*loaded);
    EXPECT_TRUE(original.GetAnimation().IsLoaded());
    EXPECT_TRUE(original.IsFactoryCreated());

    CMemoryChunkStream out;
    ASSERT_TRUE(original.Save(out));
    // 304 bytes of common drawable data come first, then the static's own 268, which are compared
    // separately.
    ASSERT_EQ(out.Bytes().size(), 304u + 268u);
    EXPECT_EQ(std::vector<std::uint8_t>(out.Bytes().begin() + 304, out.Bytes().end()), WriteStaticRecord("-none-"));
    CMemoryChunkStream again(out.Bytes());
    CStatic reloaded("r", nullptr, -1);
    EXPECT_TRUE(reloaded.Load(again));
    EXPECT_FALSE(reloaded.GetAnimation().IsLoaded());
    EXPECT_EQ(reloaded.GetRect(), original.GetRect());

    CMemoryChunkStream failing;
    failing.failWrites = true;
    EXPECT_FALSE(original.Save(failing));
}

TEST_F(StaticTest, LoadPropertiesTakesTheAnimationAndThePosition)
{
    // The id picks the section, so id 1 reads ANIM1. The first four share one valid frame list and
    // differ only in Pos; ANIM9 has a position but no frames.
    const std::string frames = "Timers=timers.ini\nTimerIDs=1\nCount=1\nFrame0=1 0 0 0 0 10 10 0\n";
    WriteFile("scripts/statics.ini", "[ANIM1]\n" + frames + "Pos=10 20\n[ANIM2]\n" + frames + "Pos=7\n[ANIM3]\n" +
                                         frames + "Pos=\n[ANIM4]\n" + frames + "[ANIM9]\nPos=30 40\n");
    struct SCase
    {
        std::int32_t id;
        bool result;
        CScreenPoint position;
    };
    const SCase cases[] = {
        {1, true, CScreenPoint(10, 20)},  // two numbers
        {2, true, CScreenPoint(0, 0)},    // one number
        {3, true, CScreenPoint(3, 4)},    // present but empty: unchanged
        {4, true, CScreenPoint(0, 0)},    // absent: the default
        {9, false, CScreenPoint(30, 40)}, // no animation can be made; the position is still read
    };
    for (const SCase& c : cases)
    {
        CStatic decoration("s", nullptr, c.id);
        decoration.SetSize(40, 30);
        // Starting at (3, 4) separates a position left unchanged from one set to the default (0,
        // 0).
        decoration.SetPosition(3, 4);
        // The result follows the animation alone, so case 9 fails although its position has been
        // taken over.
        EXPECT_EQ(decoration.LoadProperties("scripts/statics.ini"), c.result) << c.id;
        EXPECT_EQ(decoration.GetPosition(), c.position) << c.id;
        EXPECT_EQ(decoration.GetAnimation().IsLoaded(), c.result) << c.id;
    }
    // Through the creator: a failed definition deletes the static.
    EXPECT_EQ(CStatic::CreateWithProperties("s", nullptr, 9, "scripts/statics.ini"), nullptr);
    std::unique_ptr<CDrawable> made(CStatic::CreateWithProperties("s", nullptr, 1, "scripts/statics.ini"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsFactoryCreated());
    EXPECT_EQ(CStatic::CreateWithProperties("s", nullptr, 1, "scripts/missing.ini"), nullptr);
}

// The engine throws a pointer to the exception, and whoever catches it has to delete it. The
// counter shows that this happens exactly once and that the error ends in a null result instead of
// leaving the loader.
TEST_F(StaticTest, AnEngineExceptionWhileTheAnimationLoadsFailsTheLoadAndIsDeleted)
{
    int deletes = 0;
    CRecordingException exception;
    exception.deletes = &deletes;
    const std::string file = AnimationFile(1);
    // Set only around the load, so that the second half of the test fails because of its short
    // record and not because of the exception.
    m_manager->throwOnGetResource = &exception;
    CMemoryChunkStream in(Record(WriteStaticRecord(file)));
    EXPECT_EQ(CStatic::LoadInstance("s", nullptr, &in), nullptr);
    m_manager->throwOnGetResource = nullptr;
    EXPECT_EQ(deletes, 1);

    // A record cut short fails as well.
    std::vector<std::uint8_t> cut = Record(WriteStaticRecord(file));
    // The last 10 bytes belong to the static's own part, so the common data is still complete when
    // the read fails.
    cut.resize(cut.size() - 10);
    CMemoryChunkStream shortIn(cut);
    CStatic s("s", nullptr, -1);
    EXPECT_FALSE(s.Load(shortIn));
}

// A name that fills its whole field ends there instead of running into the bytes behind it.
TEST_F(StaticTest, NamesWithoutTerminatorEndAtTheirField)
{
    // The own part is a four-byte size, low byte first, and a 264-byte name. 268 is 0x010C, which
    // gives the bytes 12, 1, 0, 0, and the remaining A's fill the name without a terminator.
    std::vector<std::uint8_t> own(268, 'A');
    own[0] = 268 & 0xFF;
    own[1] = 268 >> 8;
    own[2] = own[3] = 0;
    std::vector<std::uint8_t> bytes = Record(own);
    // If the name ran past its field, this Z would appear in the requested name.
    bytes.push_back('Z');
    std::vector<std::string> asked;
    m_manager->onRequest = [&](const char* name, unsigned, void*) { asked.push_back(name); };
    CMemoryChunkStream in(bytes);
    CStatic s("s", nullptr, -1);
    EXPECT_FALSE(s.Load(in));
    // The callback refers to the local list, so it is removed before that list goes away.
    m_manager->onRequest = nullptr;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::string(264, 'A'));

    SStaticImgRecord image;
    std::vector<std::uint8_t> imageOwn = WriteStaticImgRecord(image);
    // Bytes 4 to 259 are the 256-byte name; the rectangle follows directly and would be read as
    // text if the name did not end at its field.
    std::fill(imageOwn.begin() + 4, imageOwn.begin() + 260, 'B');
    CMemoryChunkStream imageIn(Record(imageOwn));
    CStaticImg picture("p", nullptr, -1);
    // Unlike the animated static, an image static loads successfully when its image cannot be
    // found; it keeps the name and has no image.
    EXPECT_TRUE(picture.Load(imageIn));
    EXPECT_EQ(picture.GetStoredFileName(), std::string(256, 'B'));
    EXPECT_FALSE(picture.HasImage());
}

TEST_F(StaticTest, ImageStaticLoadsDrawsAndKeepsItsStoredName)
{
    SStaticImgRecord record;
    record.image = "pics/panel.vyr";
    record.top = 2;
    record.left = 4;
    record.bottom = 12;
    record.right = 30;
    CMemoryChunkStream in(Record(WriteStaticImgRecord(record)));
    std::unique_ptr<CDrawable> loaded(CStaticImg::LoadInstance("p", nullptr, &in));
    ASSERT_NE(loaded, nullptr);
    auto& picture = static_cast<CStaticImg&>(*loaded);
    ASSERT_TRUE(picture.HasImage());
    EXPECT_EQ(picture.GetFileName(), "pics/panel.vyr");
    // The record holds edges, the control a position and size: 30 - 4 gives width 26 and 12 - 2
    // gives height 10.
    EXPECT_EQ(picture.GetSourceRect(), CScreenRect(4, 2, 26, 10));

    // Width 26 and height 10 of the rectangle; the source from (4, 2) to the image's far corner.
    m_renderer.SetTextureFilter(3);
    const std::vector<std::string> drawn = Draw(picture, 100, 50);
    // The last two numbers of the blit are what is left of the 64 by 16 image: 64 - 4 = 60 and 16
    // - 2 = 14.
    const std::vector<std::string> expected = {
        "Mode 7",  "Filter 1", "Color FFFFFFFF", "SourceImage pics/panel.vyr", "BlitRect 100 50 26 10 4 2 60 14",
        "Filter 3"};
    EXPECT_EQ(drawn, expected);

    // A run-time image shows whole, but the file keeps the name it was loaded with.
    ASSERT_TRUE(picture.SetImageFile("pics/other.vyr"));
    EXPECT_EQ(picture.GetFileName(), "pics/other.vyr");
    EXPECT_EQ(picture.GetSourceRect(), CScreenRect(0, 0, 32, 8));
    // One reference each: the new image's, none left of the old one.
    EXPECT_EQ(Count("pics/other.vyr"), 1);
    EXPECT_EQ(Count("pics/panel.vyr"), 0);
    CMemoryChunkStream out;
    ASSERT_TRUE(picture.Save(out));
    // Starts from the loaded record, so the old name pics/panel.vyr stays while the edges become
    // those of the new 32 by 8 image.
    SStaticImgRecord whole = record;
    whole.top = whole.left = 0;
    whole.bottom = 8;
    whole.right = 32;
    EXPECT_EQ(std::vector<std::uint8_t>(out.Bytes().begin() + 304, out.Bytes().end()), WriteStaticImgRecord(whole));

    // A copy shows nothing until it has an image of its own.
    CStaticImg copy("c", nullptr, -1);
    // The copy receives the stored name but not the image, so it takes no reference and draws
    // nothing.
    picture.CopyTo(&copy);
    EXPECT_FALSE(copy.HasImage());
    EXPECT_EQ(copy.GetStoredFileName(), "pics/panel.vyr");
    EXPECT_EQ(Only(Draw(copy), {"BlitRect", "SourceImage"}), std::vector<std::string>{});
    ASSERT_TRUE(copy.SetImageFile("pics/panel.vyr"));
    EXPECT_EQ(Only(Draw(copy), {"BlitRect"}), std::vector<std::string>{"BlitRect 0 0 64 16 0 0 64 16"});
    // Deleting the static returns its image. The reference picture refers to that object and must
    // not be used after this.
    loaded.reset();
    EXPECT_EQ(Count("pics/other.vyr"), 0);
}

// A failed change does not fall back to the previous image: the old one is released and the
// control is left empty.
TEST_F(StaticTest, AnImageTheEngineCannotGiveLeavesNothingToDraw)
{
    CStaticImg picture("p", nullptr, -1);
    ASSERT_TRUE(picture.SetImageFile("pics/panel.vyr"));
    EXPECT_FALSE(picture.SetImageFile("pics/missing.vyr"));
    EXPECT_FALSE(picture.HasImage());
    EXPECT_EQ(picture.GetImage(), nullptr);
    // Without an image, drawing stops before the texture filter is touched, so there is nothing to
    // restore.
    EXPECT_EQ(Only(Draw(picture), {"BlitRect", "SourceImage", "Filter"}), std::vector<std::string>{});
    // The image that was held went back to the engine.
    EXPECT_EQ(Count("pics/panel.vyr"), 0);
}
} // namespace
