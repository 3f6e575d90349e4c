// The flagger over the fixture writer's sail, emblem and damage files: what it composes, writes and loads, read
// back from the files it writes and from the textures on the real Direct3D layer.
#include "ShipSceneFixture.h"

#include "BaseResrc.h"
#include "Bgra32Image.h"
#include "CountedRef.h"
#include "Paths.h"
#include "ResrcStaticTexture.h"
#include "TempFolder.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
using NSeaSceneWriter::Colour;

// The low 24 bits are the colour; the byte above them is the alpha.
constexpr Colour kRgb = 0x00FFFFFF;

// The sail's own alpha with the emblem's colour.
Colour Composed(Colour sail, Colour emblem)
{
    // A sail pixel 0x80A0B0C0 under an emblem pixel 0xFF112233 gives 0x80112233: the emblem's own
    // alpha is dropped.
    return (sail & ~kRgb) | (emblem & kRgb);
}

// FilePixel reads what was composed on disk and TexturePixel what reached the device, so a test
// can tell a stale texture from a stale file. Both return the pixel as one word with the alpha in
// the top byte, ready to compare with Composed.
class FlaggerTest : public ShipSceneTest
{
protected:
    // A pixel of a file of the image library, as the library reads it.
    Colour FilePixel(const char* name, unsigned x, unsigned y)
    {
        auto image = CRef<CImageBase>::Adopt(m_vyrClient->LoadImageFile(name));
        auto pixels = CRef<CBgra32Image>::Adopt(m_vyrClient->ConvertBgra32Image(image.Get()));
        Colour c = 0;
        // Rows are stepped by the pitch, which may be larger than four bytes times the width.
        std::memcpy(&c, pixels->Data() + y * pixels->Pitch() + x * 4, 4);
        return c;
    }

    // A pixel of a texture's first level, read through a copy in system memory.
    static Colour TexturePixel(IDirect3DTexture8* texture, unsigned x, unsigned y)
    {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        CDXAutoPtrDirect3DTexture8 copy;
        // The copy has the size and format of the level because CopyRects neither stretches nor
        // converts. It lies in system memory because a texture in the default pool cannot be
        // locked for reading.
        EXPECT_EQ(D3D_OK, RenderDevice()->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM,
                                                        copy.Out()));
        CDXAutoPtrDirect3DSurface8 from, to;
        texture->GetSurfaceLevel(0, from.Out());
        copy->GetSurfaceLevel(0, to.Out());
        EXPECT_EQ(D3D_OK, RenderDevice()->CopyRects(from, nullptr, 0, to, nullptr));
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(D3D_OK, copy->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
        Colour c = 0;
        // Four bytes a pixel are assumed, so this reads 32-bit formats correctly and no others.
        std::memcpy(&c, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        copy->UnlockRect(0);
        return c;
    }

    // A null resource becomes a text, so that a missing reference shows as a failed comparison and
    // not as a crash.
    static std::string NameOf(CBaseResrc* resource) { return resource ? resource->ResrcName() : "none"; }

    static unsigned Width(IDirect3DTexture8* texture)
    {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        return desc.Width;
    }
};
} // namespace

TEST_F(FlaggerTest, APlayersFirstSailTextureComposesBothFilesWhichThenLoadAsTextures)
{
    // The file must be absent first, or its presence below would not prove that this call composed
    // it.
    EXPECT_FALSE(std::filesystem::exists("Run/Player3L0.vyr"));
    // Asking for row 0 alone composes the files of rows 0 and 1. SailTexture takes the row before
    // the player, while SailReference takes the group before the row.
    IDirect3DTexture8* texture = m_flagger.SailTexture(0, 3);
    ASSERT_NE(nullptr, texture);
    EXPECT_TRUE(std::filesystem::exists("Run/Player3L0.vyr"));
    EXPECT_TRUE(std::filesystem::exists("Run/Player3L1.vyr"));
    // Rows 2 and 3 share one plain file, which carries no emblem.
    const char* names[4] = {"Run\\Player3L0.vyr", "Run\\Player3L1.vyr", "Run\\SegelL3.vyr", "Run\\SegelL3.vyr"};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(names[row], NameOf(m_flagger.SailReference(3, row))) << row;
    EXPECT_EQ(256u, Width(texture));
    // The emblem's square sits in the picture of square sail 1; the rest is the plain sail.
    const Colour emblem = NSeaSceneWriter::EmblemColour(3);
    EXPECT_EQ(Composed(NSeaSceneWriter::kPlainSail, emblem), TexturePixel(texture, 20, 20));
    EXPECT_EQ(NSeaSceneWriter::kPlainSail, TexturePixel(texture, 5, 5));
    EXPECT_EQ(NSeaSceneWriter::kPlainSail, TexturePixel(texture, 100, 20));
    IDirect3DTexture8* middle = m_flagger.SailTexture(1, 3);
    ASSERT_NE(nullptr, middle);
    EXPECT_EQ(128u, Width(middle));
    EXPECT_EQ(Composed(NSeaSceneWriter::kPlainSail, emblem), TexturePixel(middle, 47, 47));
    EXPECT_EQ(NSeaSceneWriter::kPlainSail, TexturePixel(middle, 70, 20));
    EXPECT_EQ(64u, Width(m_flagger.SailTexture(3, 3)));
}

// A player who chose no picture, or whose picture is no picture, has no emblem to compose: the player sails under
// the plain sails, and nothing is thrown at the ships being drawn.
TEST_F(FlaggerTest, APlayerWithoutAPictureSailsUnderThePlainSails)
{
    // The first pass has no picture file, the second one whose bytes are no bitmap; both must end
    // in the same plain sails.
    for (const bool broken : {false, true})
    {
        SCOPED_TRACE(broken ? "a file that is no picture" : "no picture");
        // Without this the second pass would get the texture held from the first, and the broken
        // file would not be read.
        m_flagger.RebuildTextures();
        const std::filesystem::path picture = NWin32::ResolvePath("run\\6.bmp");
        std::filesystem::remove(picture);
        if (broken)
            std::ofstream(picture, std::ios::binary) << "no bitmap";
        IDirect3DTexture8* texture = nullptr;
        ASSERT_NO_THROW(texture = m_flagger.SailTexture(0, 6));
        ASSERT_NE(nullptr, texture);
        // No composed file may be left behind: it would hold no emblem, yet carry the player's
        // name.
        EXPECT_FALSE(std::filesystem::exists("Run/Player6L0.vyr"));
        const char* names[4] = {"Run\\SegelL0.vyr", "Run\\SegelL1.vyr", "Run\\SegelL3.vyr", "Run\\SegelL3.vyr"};
        // The plain files are held in the player's own group 6, not in the group kPlain, so the
        // lookup by player still works.
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(names[row], NameOf(m_flagger.SailReference(6, row))) << row;
        EXPECT_EQ(NSeaSceneWriter::kPlainSail, TexturePixel(texture, 20, 20)) << "no emblem in the square";
        EXPECT_NE(nullptr, m_flagger.SailTexture(1, 6));
    }
}

TEST_F(FlaggerTest, AReadOnlyInstallComposesIntoThePlayersOwnFolder)
{
    CTempFolder data("flagger_data");
    CTempFolder cache("flagger_cache");
    CEnvironmentSetting home("XDG_DATA_HOME", data.Path().c_str());
    CEnvironmentSetting rebuildable("XDG_CACHE_HOME", cache.Path().c_str());
    // The program folder is reported as read-only without changing any rights on disk, so the
    // result does not depend on the user who runs the test.
    NWin32::SetProgramFolderWritableTest([] { return false; });
    IDirect3DTexture8* texture = nullptr;
    EXPECT_NO_THROW(texture = m_flagger.SailTexture(0, 3));
    // The replacement is taken away before the first ASSERT, which returns from the test when it
    // fails and would leave it in force for the tests after this one. The call above uses
    // EXPECT_NO_THROW for the same reason.
    NWin32::SetProgramFolderWritableTest({});
    ASSERT_NE(nullptr, texture);
    // Nothing may be written beside the program, even though the working folder of the test would
    // in fact allow it.
    EXPECT_FALSE(std::filesystem::exists("Run/Player3L0.vyr"));
    EXPECT_TRUE(std::filesystem::exists(data.Path() / "vendral/Run/Player3L0.vyr"));
    EXPECT_TRUE(std::filesystem::exists(data.Path() / "vendral/Run/Player3L1.vyr"));
    EXPECT_EQ(Composed(NSeaSceneWriter::kPlainSail, NSeaSceneWriter::EmblemColour(3)), TexturePixel(texture, 20, 20));
    // The textures are dropped while the two folders and the settings that lead to them still
    // exist.
    m_flagger.RebuildTextures();
}

TEST_F(FlaggerTest, TheOutputsFolderIsMadeWhenItIsMissing)
{
    ASSERT_FALSE(std::filesystem::exists("Neu"));
    // Two levels are missing, Neu and Tiefer inside it, so making just the last folder would not
    // be enough.
    m_flagger.ComposeEmblem("Run\\SegelL0.vyr", "run\\2.bmp", "Neu\\Tiefer\\Segel.vyr");
    EXPECT_TRUE(std::filesystem::exists("Neu/Tiefer/Segel.vyr"));
    EXPECT_EQ(Composed(NSeaSceneWriter::kPlainSail, NSeaSceneWriter::EmblemColour(2)),
              FilePixel("Neu\\Tiefer\\Segel.vyr", 30, 30));
}

TEST_F(FlaggerTest, AComposedPixelIsTheEmblemColourWithTheSailsAlphaAndOnlyPureWhiteIsLeftOut)
{
    // The alpha changes from pixel to pixel, so a wrong offset shows as well as a wrong colour:
    // (1, 0) has alpha 3, (9, 9) has 72, and (100, 0) has 300 & 0xFF = 44.
    const auto sail = [](unsigned x, unsigned y) { return ((x * 3 + y * 5) & 0xFF) << 24 | 0x00A0B0C0u; };
    NSeaSceneWriter::WriteTexture(Folder(), "Sail.vyr", 128, 128, sail);
    // The emblem is white but for three pixels of its first row. Two of them miss white by one
    // step, in blue at x = 1 and in red at x = 3, so a comparison with a tolerance or of one
    // channel would fail.
    NSeaSceneWriter::WriteBmp(Folder(), "Emblem.bmp", 64, 64,
                              [](unsigned x, unsigned y) -> Colour
                              {
                                  if (y != 0)
                                      return 0xFFFFFFFF;
                                  return x == 1 ? 0xFFFFFFFE : x == 2 ? 0xFF112233 : x == 3 ? 0xFFFEFFFF : 0xFFFFFFFF;
                              });
    m_flagger.ComposeEmblem("Sail.vyr", "Emblem.bmp", "Out.vyr");
    EXPECT_EQ(sail(0, 0), FilePixel("Out.vyr", 0, 0)) << "pure white keeps the sail";
    // The sail's alpha 3 with the emblem's colour gives 0x03FFFFFE.
    EXPECT_EQ(Composed(sail(1, 0), 0xFFFFFE), FilePixel("Out.vyr", 1, 0)) << "one bit off white is copied";
    EXPECT_EQ(Composed(sail(2, 0), 0x112233), FilePixel("Out.vyr", 2, 0));
    EXPECT_EQ(Composed(sail(3, 0), 0xFEFFFF), FilePixel("Out.vyr", 3, 0));
    // This pixel lies inside the 64 x 64 part, where the emblem is white; x = 100 below lies
    // beyond it.
    EXPECT_EQ(sail(9, 9), FilePixel("Out.vyr", 9, 9));
    EXPECT_EQ(sail(100, 0), FilePixel("Out.vyr", 100, 0)) << "outside the part";
}

// A smaller emblem used to be read 64 x 64 whatever its size, past its own pixels.
TEST_F(FlaggerTest, ASmallEmblemComposesOnlyItsOwnPixels)
{
    // One colour without white, so that each emblem pixel must be copied and the edge of the
    // copied part is sharp.
    NSeaSceneWriter::WriteBmp(Folder(), "Small.bmp", 32, 32, [](unsigned, unsigned) { return 0xFF00C000u; });
    m_flagger.ComposeEmblem("Run\\SegelL0.vyr", "Small.bmp", "Out.vyr");
    const Colour green = Composed(NSeaSceneWriter::kPlainSail, 0x00C000);
    // The corners of the 32 x 32 emblem: 31 is the last column and row that may change.
    for (const auto& [x, y] : {std::pair{0u, 0u}, {31u, 0u}, {0u, 31u}, {31u, 31u}})
        EXPECT_EQ(green, FilePixel("Out.vyr", x, y)) << x << " " << y;
    // The first pixels past the edge on either side, and (63, 63), the far corner of a full 64 x
    // 64 part.
    for (const auto& [x, y] : {std::pair{32u, 0u}, {40u, 10u}, {10u, 40u}, {0u, 32u}, {63u, 63u}})
        EXPECT_EQ(NSeaSceneWriter::kPlainSail, FilePixel("Out.vyr", x, y)) << x << " " << y;
}

TEST_F(FlaggerTest, RebuildTexturesMakesThePlayerComposeAgainAndTheDamageLoadAgain)
{
    ASSERT_NE(nullptr, m_flagger.SailTexture(0, 3));
    ASSERT_NE(nullptr, m_flagger.DamageTexture(0, 2));
    ASSERT_NE(nullptr, m_flagger.DamageReference(0, 2));
    // Composing another player's textures drops the damage textures.
    ASSERT_NE(nullptr, m_flagger.SailTexture(0, 4));
    EXPECT_EQ(nullptr, m_flagger.DamageReference(0, 2));
    // Loaded once more so that the rebuild below has a damage texture to drop.
    ASSERT_NE(nullptr, m_flagger.DamageTexture(0, 2));

    // The player's picture becomes blue all over, which tells a new composition from the held one.
    NSeaSceneWriter::WriteBmp(Folder(), "run\\3.bmp", 64, 64, [](unsigned, unsigned) { return 0xFF0000FFu; });
    // Held as before until the rebuild: nothing is composed again.
    EXPECT_EQ(Composed(NSeaSceneWriter::kPlainSail, NSeaSceneWriter::EmblemColour(3)),
              TexturePixel(m_flagger.SailTexture(0, 3), 20, 20));
    m_flagger.RebuildTextures();
    // kPlain is itself a group, so this bound is inclusive. The damage groups below end before
    // their count, while the levels run from 1 to their count.
    for (int group = 0; group <= CFlagger::kPlain; ++group)
        for (int row = 0; row < CFlagger::kSailRows; ++row)
            EXPECT_EQ(nullptr, m_flagger.SailReference(group, row)) << group << " " << row;
    for (int group = 0; group < CFlagger::kDamageGroups; ++group)
        for (int level = 1; level <= CFlagger::kDamageLevels; ++level)
            EXPECT_EQ(nullptr, m_flagger.DamageReference(group, level));
    // Empty references alone would not do: a picture the manager still holds under this name could
    // be handed out again in place of the new file.
    EXPECT_FALSE(Manager().IsLoaded("Run\\Player3L0.vyr"));
    EXPECT_FALSE(Manager().IsLoaded("Run\\L0K2.vyr"));

    EXPECT_EQ(Composed(NSeaSceneWriter::kPlainSail, 0x0000FF), TexturePixel(m_flagger.SailTexture(0, 3), 20, 20));
    // Row 1 was not asked for, but its file is composed again together with row 0's.
    EXPECT_EQ(Composed(NSeaSceneWriter::kPlainSail, 0x0000FF), FilePixel("Run\\Player3L1.vyr", 20, 20));
    // Damage textures come back on demand, not with the sails.
    EXPECT_EQ(nullptr, m_flagger.DamageReference(0, 2));
    EXPECT_NE(nullptr, m_flagger.DamageTexture(0, 2));
    EXPECT_EQ("Run\\L0K2.vyr", NameOf(m_flagger.DamageReference(0, 2)));
}

TEST_F(FlaggerTest, RowsAndLevelsOutsideTheTablesGiveNoTextureAndOtherPlayersTheirFiles)
{
    // Levels run from 1 to 4 and rows from 0 to 3; level 0 is an undamaged sail and has no
    // picture.
    EXPECT_EQ(nullptr, m_flagger.DamageTexture(0, 0));
    EXPECT_EQ(nullptr, m_flagger.DamageTexture(0, 5));
    EXPECT_EQ(nullptr, m_flagger.SailTexture(4, 0));
    EXPECT_EQ(nullptr, m_flagger.SailTexture(-1, 0));
    // The refused rows return before anything is composed, though player 0 is a valid player.
    EXPECT_FALSE(std::filesystem::exists("Run/Player0L0.vyr"));

    // Player 8 is the pirate, whose sails are finished files, so no emblem is put on them.
    ASSERT_NE(nullptr, m_flagger.SailTexture(0, 8));
    const char* pirate[4] = {"Run\\PiratL0.vyr", "Run\\PiratL1.vyr", "Run\\SegelL3.vyr", "Run\\SegelL3.vyr"};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(pirate[row], NameOf(m_flagger.SailReference(CFlagger::kPirate, row))) << row;
    EXPECT_FALSE(std::filesystem::exists("Run/Player8L0.vyr"));
    EXPECT_EQ(NSeaSceneWriter::kPirateSail, TexturePixel(m_flagger.SailTexture(0, 8), 20, 20));
    // Numbers past the pirate and negative ones share the group kPlain and must not index the
    // table themselves.
    for (int player : {9, -1, 100})
    {
        ASSERT_NE(nullptr, m_flagger.SailTexture(1, player));
        EXPECT_EQ("Run\\SegelL1.vyr", NameOf(m_flagger.SailReference(CFlagger::kPlain, 1))) << player;
    }

    const struct
    {
        int row, level;
        const char* file;
    } damage[] = {{0, 1, "Run\\L0K1.vyr"}, {1, 3, "Run\\L1K3.vyr"}, {2, 3, "Run\\L1K3.vyr"}, {3, 4, "Run\\L3K4.vyr"}};
    for (const auto& d : damage)
    {
        IDirect3DTexture8* texture = m_flagger.DamageTexture(d.row, d.level);
        ASSERT_NE(nullptr, texture);
        // Four rows share three groups: row 0 is group 0, rows 1 and 2 are group 1, row 3 is group
        // 2. Row 2 at level 3 therefore finds L1K3, the file of row 1.
        const int group = d.row == 0 ? 0 : d.row <= 2 ? 1 : 2;
        EXPECT_EQ(d.file, NameOf(m_flagger.DamageReference(group, d.level))) << d.row << " " << d.level;
    }
    // Level 3 lacks its alpha in the first two quarters of each sail picture.
    IDirect3DTexture8* level3 = m_flagger.DamageTexture(0, 3);
    // Alpha 0 with white colour at y = 10, in the left and the right half; at y = 40 the alpha is
    // full again.
    EXPECT_EQ(0x00FFFFFFu, TexturePixel(level3, 10, 10));
    EXPECT_EQ(0x00FFFFFFu, TexturePixel(level3, 40, 10));
    EXPECT_EQ(0xFFFFFFFFu, TexturePixel(level3, 10, 40));
}
