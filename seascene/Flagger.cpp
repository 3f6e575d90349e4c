#include "Flagger.h"

#include "Bgra32Image.h"
#include "CountedRef.h"
#include "EngineLinks.h"
#include "Graphics.h"
#include "IVyrClient.h"
#include "IVyrException.h"
#include "ImageTiler.h"
#include "MipMapContainer.h"
#include "NumberedName.h"
#include "Paths.h"
#include "ResrcManager.h"
#include "ResrcStaticTexture.h"
#include "VyrResource.h"
#include "WriteFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The part of the sail texture that holds the picture of square sail 1.
constexpr std::uint32_t kEmblemSize = 64;
constexpr std::uint32_t kWhite = 0x00FFFFFF;

CResrcManager* SailResources()
{
    return NGantrovaExtension::EngineLinks().resrcManager;
}

CBaseResrc* LoadTexture(const std::string& name)
{
    return SailResources()->GetResource(name.c_str(), CResrcStaticTexture::kTypeId, nullptr, false);
}

IDirect3DTexture8* DeviceTexture(CBaseResrc* resource)
{
    resource->Ping();
    return static_cast<CResrcStaticTexture*>(resource)->Texture();
}

// Where a picture row starts in the pixels, whichever way the image keeps its rows.
std::size_t RowOffset(const CPixelImage& image, std::uint32_t y)
{
    const std::uint32_t stored = image.BottomUp() ? image.Height() - 1 - y : y;
    return std::size_t(stored) * image.Pitch();
}

} // namespace

CFlagger::~CFlagger()
{
    RebuildTextures();
}

void CFlagger::ReleaseGroup(CBaseResrc** group, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Without an engine there is nothing left to give them back to.
        if (group[i] && SailResources())
            SailResources()->Release(group[i]);
        group[i] = nullptr;
    }
}

void CFlagger::RebuildTextures()
{
    for (auto& group : m_damage)
        ReleaseGroup(group, kDamageLevels);
    for (auto& group : m_sails)
        ReleaseGroup(group, kSailRows);
}

void CFlagger::Reserved1() {}

void CFlagger::LoadSailGroup(int group, int player, bool plain)
{
    std::string names[kSailRows];
    if (group < kPlayers && !plain)
    {
        names[0] = NumberedName("Run\\Player%dL0.vyr", player);
        names[1] = NumberedName("Run\\Player%dL1.vyr", player);
    }
    else
    {
        names[0] = group == kPirate ? "Run\\PiratL0.vyr" : "Run\\SegelL0.vyr";
        names[1] = group == kPirate ? "Run\\PiratL1.vyr" : "Run\\SegelL1.vyr";
    }
    names[2] = names[3] = "Run\\SegelL3.vyr";
    for (int row = 0; row < kSailRows; ++row)
    {
        CBaseResrc* loaded = LoadTexture(names[row]);
        ReleaseGroup(&m_sails[group][row], 1);
        m_sails[group][row] = loaded;
    }
}

IDirect3DTexture8* CFlagger::SailTexture(int row, int player)
{
    if (row < 0 || row >= kSailRows)
        return nullptr;
    const int group = player >= 0 && player < kPlayers ? player : player == kPirate ? kPirate : kPlain;
    if (!m_sails[group][row])
    {
        const bool composed = group < kPlayers && ComposePlayer(player);
        LoadSailGroup(group, player, group < kPlayers && !composed);
    }
    return DeviceTexture(m_sails[group][row]);
}

IDirect3DTexture8* CFlagger::DamageTexture(int row, int level)
{
    if (level < 1 || level > kDamageLevels || row < 0)
        return nullptr;
    const int group = row == 0 ? 0 : row <= 2 ? 1 : 2;
    static const char* const kPatterns[kDamageGroups] = {"Run\\L0K%d.vyr", "Run\\L1K%d.vyr", "Run\\L3K%d.vyr"};
    CBaseResrc*& reference = m_damage[group][level - 1];
    if (!reference)
        reference = LoadTexture(NumberedName(kPatterns[group], level));
    return DeviceTexture(reference);
}

bool CFlagger::ComposePlayer(int player)
{
    if (player < 0 || player >= kPlayers)
        return false;
    for (auto& group : m_damage)
        ReleaseGroup(group, kDamageLevels);
    ReleaseGroup(m_sails[player], kSailRows);
    const std::string emblem = NumberedName("run\\%d.bmp", player);
    try
    {
        return ComposeEmblem("Run\\SegelL0.vyr", emblem.c_str(), NumberedName("Run\\Player%dL0.vyr", player).c_str()) &&
               ComposeEmblem("Run\\SegelL1.vyr", emblem.c_str(), NumberedName("Run\\Player%dL1.vyr", player).c_str());
    }
    catch (IVyrException* e)
    {
        // A picture that is no picture: the plain sails, as without one.
        e->Release();
        return false;
    }
}

bool CFlagger::ComposeEmblem(const char* sailFile, const char* emblemFile, const char* outputFile)
{
    // A player who chose no picture has no emblem; and the image library reads files from the disk only, so a
    // sail packed into an archive cannot be composed. Neither is asked for when it is not there.
    if (!NWin32::FileExists(sailFile) || !NWin32::FileExists(emblemFile))
        return false;
    IVyrClient* vyr = NGantrovaExtension::EngineLinks().graphics->VyrInterface();
    auto sailPicture = CRef<CImageBase>::Adopt(vyr->LoadImageFile(sailFile));
    auto emblemPicture = CRef<CImageBase>::Adopt(vyr->LoadImageFile(emblemFile));
    // Both in 32 bits, so that every part handed out holds four bytes a pixel whatever kind the files are.
    auto sail = CRef<CBgra32Image>::Adopt(vyr->ConvertBgra32Image(sailPicture.Get()));
    auto emblem = CRef<CBgra32Image>::Adopt(vyr->ConvertBgra32Image(emblemPicture.Get()));
    auto tiler = CRef<CImageTiler>::Adopt(vyr->CreateImageTiler(sail.Get()));
    auto partImage = CRef<CImageBase>::Adopt(tiler->GetPartForWriting({0, 0, kEmblemSize, kEmblemSize}));
    // Reached as plain pixel images: the library's own classes hold the code.
    const CPixelImage* emblemPixels = emblem.Get();
    auto* part = static_cast<CPixelImage*>(partImage.Get());

    // Only what the emblem and the part both hold: a smaller emblem leaves the rest of the sail as it is.
    const std::uint32_t width = std::min({kEmblemSize, emblemPixels->Width(), part->Width()});
    const std::uint32_t height = std::min({kEmblemSize, emblemPixels->Height(), part->Height()});
    const std::uint8_t* from = emblemPixels->Data();
    std::uint8_t* to = part->WritableData();
    for (std::uint32_t y = 0; y < height; ++y)
    {
        const std::uint8_t* emblemRow = from + RowOffset(*emblemPixels, y);
        std::uint8_t* sailRow = to + RowOffset(*part, y);
        for (std::uint32_t x = 0; x < width; ++x)
        {
            std::uint32_t e = 0, s = 0;
            std::memcpy(&e, emblemRow + 4 * x, 4);
            if ((e & kWhite) == kWhite)
                continue;
            std::memcpy(&s, sailRow + 4 * x, 4);
            s = (s & ~kWhite) | (e & kWhite);
            std::memcpy(sailRow + 4 * x, &s, 4);
        }
    }
    tiler->Commit();

    const SMipMapParams params{12, 1, 0};
    auto container = CRef<CMipMapContainer>::Adopt(vyr->CreateMipMapContainer(&params, sail.Get()));
    auto resource = CRef<CVyrResource>::Adopt(vyr->ResourceFromMipMap(container.Get()));
    NGantrovaExtension::MakeFolderOf(outputFile);
    resource->Save(outputFile);
    return true;
}
