/*
 * Plays small generated video files through the resource manager, as type 251 with a dynamic image
 * for its target and as type 252 with a dynamic texture. A test writes a file, gets the resource,
 * moves the fake clock and then looks at the position, the target's pixels or what is still mapped
 * and loaded. The first use of a resource creates its target, and a scene begin brings the target
 * up to date. Releasing the resource takes target, callback and mapping away again, so the tests
 * pair Get with Release.
 */
#include "VideoFixture.h"

#include "DXAPDirect3D.h"
#include "EngineState.h"
#include "PngWriter.h"
#include "Renderer2D.h"
#include "ResrcDynamicImage.h"
#include "ResrcDynamicTexture.h"
#include "ResrcQvmImage.h"
#include "ResrcQvmTexture.h"

#include <cstdlib>
#include <cstring>

using NQvmWriter::CBytes;

namespace
{
// Makes one solid JPEG frame for each colour, in the order given and without sound, so a pixel's
// colour tells which frame is showing.
NQvmWriter::SVideo ColourVideo(std::initializer_list<std::uint32_t> colours)
{
    NQvmWriter::SVideo video;
    for (std::uint32_t c : colours)
        video.frames.push_back({NQvmWriter::SolidJpeg(video.width, video.height, c), {}});
    return video;
}

// Reads 40 bytes fewer than asked for and passes on the smaller count, so the caller can notice.
// Without the comparison a request below 40 would wrap to a huge unsigned count.
std::uint32_t ShortReadOf40(ArcFile* file, void* buffer, std::uint32_t count)
{
    return arc_Read(file, buffer, count > 40 ? count - 40 : 0);
}
} // namespace

class ResrcTest : public VideoTest
{
protected:
    // The type number and the cast must agree: 251 is a CResrcQvmImage and 252 a CResrcQvmTexture,
    // and static_cast does not check it.
    CResrcQvmImage* GetImage(const char* name) { return static_cast<CResrcQvmImage*>(Get(name, 251)); }
    CResrcQvmTexture* GetTexture(const char* name) { return static_cast<CResrcQvmTexture*>(Get(name, 252)); }

    // An empty scene is enough to move the videos on, as their callbacks run when a scene begins.
    void Scene()
    {
        m_graphics->BeginScene();
        m_graphics->EndScene();
    }
    // One pixel stands for the whole picture, because the videos looked at this way have frames of
    // a single colour.
    std::uint32_t ShownColour(CResrcQvmTexture* video)
    {
        CResrcDynamicTexture* texture = video->Texture();
        return TexturePixel(texture->Texture(), 3, 5);
    }
};

TEST_F(ResrcTest, ImageAndTextureOfOneFileKeepTheirOwnClocks)
{
    WriteFile("video\\intro.qvm", NQvmWriter::Write(NQvmWriter::SolidVideo(150)));
    CResrcQvmImage* image = GetImage("video\\intro.qvm");
    CResrcQvmTexture* texture = GetTexture("video\\intro.qvm");
    ASSERT_NE(nullptr, image);
    ASSERT_NE(nullptr, texture);
    EXPECT_NE(&image->Stream(), &texture->Stream());
    EXPECT_EQ(251u, image->TypeId());
    EXPECT_EQ(252u, texture->TypeId());
    // Compares pointers, not text: the resource's name is the very string the archive holds for
    // the mapping.
    EXPECT_EQ(arc_MappedName(m_archive, "video\\intro.qvm"), image->ResrcName());
    image->Play(0);
    texture->Play(0);
    // The clock starts 50 ms late and a frame lasts 1000 / 15 = 66 ms, so both videos now stand at
    // frame 3.
    m_clock.Advance(50 + 3 * 66);
    image->Pause(true);
    // Only the texture sees these ten frames, so it goes on to 3 + 10 = 13 while the paused image
    // stays at 3.
    m_clock.Advance(10 * 66);
    EXPECT_TRUE(image->IsPaused());
    EXPECT_FALSE(texture->IsPaused());
    EXPECT_EQ(3, image->GetPosition(0));
    EXPECT_EQ(13, texture->GetPosition(0));
    texture->SetFrameRate(30);
    EXPECT_EQ(30, texture->Stream().FramesPerSecond());
    EXPECT_EQ(15, image->Stream().FramesPerSecond());
    // Unit 1 is milliseconds: 5000 × 30 / 1000 = 150, which is cut to the last frame, 149.
    texture->SetPosition(5000, 1);
    EXPECT_EQ(149, texture->GetPosition(0)) << "5000 ms at 30 frames a second is past the end";
    EXPECT_EQ(3, image->GetPosition(0));

    // Both resources share one mapping, so the first release must leave it and only the second may
    // end it.
    m_manager->Release(image);
    EXPECT_NE(nullptr, arc_MappedName(m_archive, "video\\intro.qvm")) << "the texture plays from the mapping";
    m_manager->Release(texture);
    EXPECT_EQ(nullptr, arc_MappedName(m_archive, "video\\intro.qvm"));
    EXPECT_FALSE(m_manager->IsLoaded("video\\intro.vyr"));
}

TEST_F(ResrcTest, FirstUseLoadsAndNamesTheTarget)
{
    struct SCase
    {
        const char* video;
        const char* target;
        unsigned type;
    };
    // The target's name is the video's with the last extension changed to .vyr. A name without one
    // just gains it, and the other dots in a.b\film.x.qvm stay as they are.
    const SCase cases[] = {
        {"video\\intro.qvm", "video\\intro.vyr", 251},
        {"video\\intro.qvm", "video\\intro.vyr", 252},
        {"clip", "clip.vyr", 251},
        {"clip", "clip.vyr", 252},
        {"a.b\\film.x.qvm", "a.b\\film.x.vyr", 252},
    };
    NQvmWriter::SVideo video = NQvmWriter::SolidVideo(4);
    video.width = video.height = 16;
    for (const SCase& c : cases)
    {
        WriteFile(c.video, NQvmWriter::Write(video));
        CBaseResrc* resource = Get(c.video, c.type);
        // Getting the resource opens the file but builds no target yet; the GetInfo call below is
        // the first use that does.
        EXPECT_TRUE(resource->Flags() & CBaseResrc::FLAG_SUSPENDED) << "not loaded before its first use";
        EXPECT_FALSE(m_manager->IsLoaded(c.target)) << c.video;
        SQvmInfo info{};
        if (c.type == 251)
            static_cast<CResrcQvmImage*>(resource)->GetInfo(&info);
        else
            static_cast<CResrcQvmTexture*>(resource)->GetInfo(&info);
        EXPECT_EQ(4u, info.frames) << c.video;
        EXPECT_TRUE(m_manager->IsLoaded(c.target)) << c.video;
        EXPECT_FALSE(resource->Flags() & CBaseResrc::FLAG_SUSPENDED);
        if (c.type == 251)
        {
            CResrcDynamicImage* target = static_cast<CResrcQvmImage*>(resource)->Image();
            EXPECT_STREQ(c.target, target->ResrcName());
            EXPECT_EQ(16u, target->Width());
            // The part format is 16-bit 5-6-5, as is the texture's below, so colours read back
            // from a target are rounded.
            EXPECT_EQ(D3DFMT_R5G6B5, target->PartFormat());
        }
        else
        {
            CResrcDynamicTexture* target = static_cast<CResrcQvmTexture*>(resource)->Texture();
            EXPECT_STREQ(c.target, target->ResrcName());
            EXPECT_EQ(16u, target->Width());
            D3DSURFACE_DESC desc{};
            target->Texture()->GetLevelDesc(0, &desc);
            EXPECT_EQ(D3DFMT_R5G6B5, desc.Format);
        }
        m_manager->Release(resource);
        EXPECT_FALSE(m_manager->IsLoaded(c.target)) << "the target goes with the video";
    }
}

TEST_F(ResrcTest, SceneBeginPutsTheCurrentFrameIntoTheTexture)
{
    WriteFile("film.qvm", NQvmWriter::Write(ColourVideo({0xFF0000, 0x00FF00, 0x0000FF})));
    CResrcQvmTexture* video = GetTexture("film.qvm");
    video->Play(0);
    m_sink.debug.clear();
    Scene();
    // The tolerance of 12 takes up the JPEG loss and the rounding to 5-6-5.
    EXPECT_TRUE(ColoursNear(0xFF0000, ShownColour(video), 12)) << std::hex << ShownColour(video);
    // 116 ms after Play is the first moment of frame 1: (116 - 50) / 66 = 1.
    m_clock.Advance(50 + 66);
    Scene();
    EXPECT_TRUE(ColoursNear(0x00FF00, ShownColour(video), 12)) << std::hex << ShownColour(video);
    video->Stop();
    // A running clock would now be at frame 2, the blue one, so green shows that Stop holds the
    // picture.
    m_clock.Advance(66);
    Scene();
    EXPECT_TRUE(ColoursNear(0x00FF00, ShownColour(video), 12)) << "a stopped video keeps its last picture";
    video->Play(0);
    Scene();
    EXPECT_TRUE(ColoursNear(0xFF0000, ShownColour(video), 12)) << "Play starts at frame 0 again";
    m_manager->Release(video);
}

TEST_F(ResrcTest, ImageHandsOutTheCurrentFrame)
{
    WriteFile("film.qvm", NQvmWriter::Write(ColourVideo({0x0000FF, 0xFFFF00})));
    CResrcQvmImage* video = GetImage("film.qvm");
    // The argument 1 makes the video loop, which the last check here needs.
    video->Play(1);
    m_clock.Advance(50 + 66);
    // No scene has run since Play, so Image itself must bring the picture up to frame 1.
    CResrcDynamicImage* image = video->Image();
    std::vector<std::uint32_t> pixels(16 * 16);
    // The second argument is the length of a row in bytes, 16 pixels of 4 bytes each. Pixel 5 * 16
    // + 3 is then row 5, column 3, and the mask drops its top byte.
    image->ReadPixels(pixels.data(), 16 * 4);
    EXPECT_TRUE(ColoursNear(0xFFFF00, pixels[5 * 16 + 3] & 0xFFFFFF, 12)) << std::hex << pixels[5 * 16 + 3];
    // Frame 2 of a two-frame loop is frame 0 again. This time the scene updates the image already
    // handed out.
    m_clock.Advance(66);
    Scene();
    image->ReadPixels(pixels.data(), 16 * 4);
    EXPECT_TRUE(ColoursNear(0x0000FF, pixels[5 * 16 + 3] & 0xFFFFFF, 12)) << "the loop shows frame 0 again";
    m_manager->Release(video);
}

TEST_F(ResrcTest, DestroyingAVideoTakesItsCallbackAway)
{
    WriteFile("film.qvm", NQvmWriter::Write(NQvmWriter::SolidVideo(3)));
    CResrcQvmImage* image = GetImage("film.qvm");
    CResrcQvmTexture* texture = GetTexture("film.qvm");
    // Both addresses are taken before the releases, as a destroyed video can no longer be asked
    // for its callback.
    const ICallBack* imageCall = &image->CallBack();
    const ICallBack* textureCall = &texture->CallBack();
    EXPECT_TRUE(m_graphics->Holds(imageCall));
    EXPECT_TRUE(m_graphics->Holds(textureCall));
    texture->Play(0);
    m_manager->Release(image);
    EXPECT_FALSE(m_graphics->Holds(imageCall));
    EXPECT_TRUE(m_graphics->Holds(textureCall));
    // Were the image's callback still registered, this scene would call into a destroyed object.
    // The last scene checks the same for the texture.
    Scene();
    m_manager->Release(texture);
    EXPECT_TRUE(m_graphics->registered.empty());
    Scene();
}

TEST_F(ResrcTest, AMissingFileIsError7)
{
    for (unsigned type : {251u, 252u})
    {
        const SQvmCaught caught = CatchEngineError([&] { Get("video\\none.qvm", type); });
        EXPECT_EQ(7, caught.id) << type;
        // 21 characters are "File: " with 6, the name with 14 and the line feed.
        EXPECT_EQ("File: video\\none.qvm\n", caught.info.substr(0, 21)) << caught.info;
        EXPECT_EQ(nullptr, arc_MappedName(m_archive, "video\\none.qvm"));
    }
}

// Every cut of a small file, a forged frame count and a frame table reaching past the file: refused with error
// 4 and nothing left mapped.
TEST_F(ResrcTest, ABrokenFileIsRefusedAndLeavesNoMapping)
{
    const CBytes valid = NQvmWriter::Write(ColourVideo({0xFF0000, 0x00FF00}));
    std::vector<std::pair<std::string, CBytes>> files;
    // Starts with an empty file and ends one byte short of the whole, so cuts inside the header,
    // the table and the pictures are all tried.
    for (std::size_t cut = 0; cut < valid.size(); ++cut)
        files.emplace_back("cut" + std::to_string(cut) + ".qvm", CBytes(valid.begin(), valid.begin() + cut));
    CBytes forged = valid;
    // The frame count is a little-endian word at offset 16. Its low byte, 2, is cleared and its
    // high byte set.
    forged[16] = 0;
    forged[19] = 0x20; // 0x20000000 frames: 8n wraps to 0 in 32 bits
    files.emplace_back("forged.qvm", forged);
    CBytes none = valid;
    // Clearing the low byte is enough for a count of 0, because two frames fit in it. The same
    // holds for the width at offset 4 and the height at offset 8 below.
    none[16] = 0;
    files.emplace_back("none.qvm", none);
    CBytes narrow = valid;
    narrow[4] = 0;
    files.emplace_back("narrow.qvm", narrow);
    CBytes flat = valid;
    flat[8] = 0;
    files.emplace_back("flat.qvm", flat);
    for (const auto& file : files)
    {
        const std::string& name = file.first;
        const CBytes& bytes = file.second;
        WriteFile(name, bytes);
        for (unsigned type : {251u, 252u})
        {
            const SQvmCaught caught = CatchEngineError([&] { Get(name.c_str(), type); });
            EXPECT_EQ(4, caught.id) << name << " " << type;
            EXPECT_EQ("File: " + name + "\n", caught.info.substr(0, name.size() + 7)) << caught.info;
            // Checked after each type, so a mapping left by the image cannot be taken for one left
            // by the texture.
            EXPECT_EQ(nullptr, arc_MappedName(m_archive, name.c_str())) << name;
            EXPECT_FALSE(m_manager->IsLoaded(name.c_str()));
        }
    }
    EXPECT_TRUE(m_graphics->registered.empty());
    // The unspoiled file still plays after all the refusals, so they have not upset the manager or
    // the archive.
    WriteFile("whole.qvm", valid);
    CResrcQvmTexture* whole = GetTexture("whole.qvm");
    whole->Play(0);
    Scene();
    EXPECT_TRUE(ColoursNear(0xFF0000, ShownColour(whole), 12));
    m_manager->Release(whole);
}

TEST_F(ResrcTest, AShortReadOfTheCopyLeavesZeros)
{
    NQvmWriter::SVideo video = ColourVideo({0xFF0000, 0x00FF00});
    // The sound of the last frame lies at the very end of the file and is longer than 40 bytes, so
    // the missing bytes all fall into it and header, table and pictures stay whole.
    video.frames[1].sound.assign(64, 0xAB);
    const CBytes bytes = NQvmWriter::Write(video);
    WriteFile("short.qvm", bytes);
    // Must be set before the resource is got, since that is when the file is copied.
    NQvm::SetArchiveReader(ShortReadOf40);
    m_sink.debug.clear();
    CResrcQvmImage* image = GetImage("short.qvm");
    // A short read is only reported in the debug output; the video is still made and keeps the
    // full file size.
    EXPECT_NE(std::string::npos, m_sink.debug.find("\nFehler beim Laden"));
    SQvmInfo info{};
    image->GetInfo(&info);
    EXPECT_EQ(bytes.size(), info.fileSize);
    const SQvmFrame& last = image->Stream().LoadFrame(1);
    ASSERT_EQ(64u, last.soundSize);
    // 64 - 40 = 24 sound bytes arrived, and the other 40 must read as zero, not as leftover
    // memory.
    for (std::uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(i < 24 ? 0xAB : 0x00, last.sound[i]) << i;
    m_manager->Release(image);
    EXPECT_EQ(nullptr, arc_MappedName(m_archive, "short.qvm"));
}

// The video's image drawn by the 2D renderer onto the back buffer; the frame is written as a PNG when the colours
// are wrong, or always to the file QVM_TEST_PNG names, to be looked at.
TEST_F(ResrcTest, TheVideoImageIsDrawnByThe2DRenderer)
{
    NQvmWriter::SVideo video;
    video.width = 64;
    video.height = 48;
    // Red on the left, blue on the right, a white square in the middle.
    video.frames.push_back({NQvmWriter::Jpeg(64, 48,
                                             [](unsigned x, unsigned y) -> std::uint32_t
                                             {
                                                 if (x >= 24 && x < 40 && y >= 16 && y < 32)
                                                     return 0xFFFFFF;
                                                 return x < 32 ? 0xE02020 : 0x2020E0;
                                             }),
                            {}});
    WriteFile("drawn.qvm", NQvmWriter::Write(video));
    CResrcQvmImage* film = GetImage("drawn.qvm");
    film->Play(0);
    // The renderer is handed no graphics object, so the fixture's is put into the engine state for
    // the drawing and the old one put back afterwards.
    CGraphics* savedGraphics = EngineState().graphics;
    EngineState().graphics = m_graphics;
    m_graphics->BeginScene();
    // Black all over, so that a pixel outside the drawn image reads as 0.
    m_graphics->Clear(D3DCLEAR_TARGET, 0, nullptr, 0xFF000000, CFloat(1.0f), 0);
    {
        // The inner block destroys the renderer while the scene is open and the graphics pointer
        // is still in place.
        CRenderer2D renderer;
        renderer.Begin();
        renderer.SetSourceImage(film->Image());
        // The 64 × 48 image now covers x 100 to 163 and y 60 to 107.
        renderer.BlitAll(100, 60);
        renderer.End();
    }
    m_graphics->EndScene();
    EngineState().graphics = savedGraphics;

    std::vector<std::uint8_t> frame;
    const unsigned width = BackBuffer(frame);
    auto at = [&](unsigned x, unsigned y)
    {
        // Pixels lie in memory as blue, green, red and a fourth byte, which is left out of the
        // 0xRRGGBB result.
        const std::uint8_t* p = &frame[(y * width + x) * 4];
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    };
    // In the image's own coordinates the first three points are (4, 4) in the red, (59, 44) in the
    // blue and (32, 24) in the white square. The other three lie one pixel outside its left, right
    // and lower edges, so an image drawn one pixel off is noticed.
    const bool right = ColoursNear(0xE02020, at(104, 64), 16) && ColoursNear(0x2020E0, at(159, 104), 16) &&
                       ColoursNear(0xFFFFFF, at(132, 84), 16) && at(99, 60) == 0 && at(164, 60) == 0 &&
                       at(120, 108) == 0;
    EXPECT_TRUE(right) << std::hex << at(104, 64) << " " << at(159, 104) << " " << at(132, 84) << " " << at(99, 60);
    const char* wanted = std::getenv("QVM_TEST_PNG");
    if (!right || wanted)
        NPngWriter::Write(wanted ? wanted : (m_folder / "drawn.png").string(), static_cast<int>(width),
                          static_cast<int>(frame.size() / 4 / width), frame);
    m_manager->Release(film);
}

// A size the image library cannot make an image of fails the first use with an engine error, which the game's
// callers catch, and the video can still be given back.
TEST_F(ResrcTest, AnImpossibleSizeIsAnEngineErrorAtFirstUse)
{
    NQvmWriter::SVideo video = NQvmWriter::SolidVideo(2);
    // Only the size in the header is changed; the two pictures were made before at their normal
    // size. The file therefore opens, and the error comes when the target is created.
    video.width = 0x61600000;
    video.height = 4;
    WriteFile("huge.qvm", NQvmWriter::Write(video));
    for (unsigned type : {251u, 252u})
    {
        CBaseResrc* resource = Get("huge.qvm", type);
        const SQvmCaught caught = CatchEngineError(
            [&]
            {
                SQvmInfo info{};
                if (type == 251)
                    static_cast<CResrcQvmImage*>(resource)->GetInfo(&info);
                else
                    static_cast<CResrcQvmTexture*>(resource)->GetInfo(&info);
            });
        EXPECT_EQ(31, caught.id) << type;
        // The error names the target, not the video file.
        EXPECT_EQ(0u, caught.info.find("Image Name: huge.vyr\n")) << caught.info;
        // Releasing must work although the target was never made; the checks after the loop show
        // that the mapping is gone and a scene still runs.
        m_manager->Release(resource);
    }
    EXPECT_EQ(nullptr, arc_MappedName(m_archive, "huge.qvm"));
    Scene();
}
