#include "Options.h"

#include "DeviceCapabilities.h"
#include "MusicPlayer.h"
#include "NetGame.h"
#include "Paths.h"
#include "SafeWrite.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr std::uint32_t FieldOffset = 4;
// Marks the files this program writes; readers ignore it.
constexpr std::uint32_t WriterMark = 0x56440001;
} // namespace

Options& Options::Get()
{
    static Options program;
    return program;
}

bool Options::Load()
{
    std::FILE* file = NWin32::OpenFile(FileName, "rb");
    if (!file)
        return false;
    std::uint8_t image[FileSize] = {};
    const std::size_t read = std::fread(image, 1, FileSize, file);
    std::fclose(file);
    std::uint8_t* fields[] = {&viewSwitch, &reserved5,   &musicVolume,    &sampleVolume,   &effectVolume, &gameSpeed,
                              &tooltips,   &detailLevel, &detailSetting2, &detailSetting3, &autoSave,     &reserved15};
    // A value past its field's range (a broken or edited file) keeps the field as it was: a view switch of 2
    // would name the menus' display mode, and a new game would wait for a rebuild into it that never comes.
    constexpr std::uint8_t kHighest[] = {1, 0xFF, 9, 9, 9, 2, 1, 2, 2, 2, 1, 0xFF};
    for (std::size_t i = FieldOffset; i < read; ++i)
        if (image[i] <= kHighest[i - FieldOffset])
            *fields[i - FieldOffset] = image[i];
    return true;
}

bool Options::Save() const
{
    const std::uint8_t image[FileSize] = {static_cast<std::uint8_t>(WriterMark),
                                          static_cast<std::uint8_t>(WriterMark >> 8),
                                          static_cast<std::uint8_t>(WriterMark >> 16),
                                          static_cast<std::uint8_t>(WriterMark >> 24),
                                          viewSwitch,
                                          reserved5,
                                          musicVolume,
                                          sampleVolume,
                                          effectVolume,
                                          gameSpeed,
                                          tooltips,
                                          detailLevel,
                                          detailSetting2,
                                          detailSetting3,
                                          autoSave,
                                          reserved15};
    return NWin32::WriteFileSafely(FileName, image, sizeof image);
}

namespace
{
Options::TooltipSwitch s_tooltipSwitch = nullptr;
}

void Options::Apply()
{
    detailLevel = std::min(detailLevel, DetectDetailLevel());
    ApplyVolumes();
    SetToggle(tooltips);
}

void Options::SetToggle(std::uint8_t value)
{
    tooltips = value;
    if (s_tooltipSwitch)
        s_tooltipSwitch(value != 0);
}

void Options::SetTooltipSwitch(TooltipSwitch tooltipSwitch)
{
    s_tooltipSwitch = tooltipSwitch;
}

std::uint32_t Options::SliderToVolume(std::uint8_t slider)
{
    // 127 / 9 in single precision, truncated: the top position gives 126.
    // The product is taken at double width, as the single-precision product would round 9 × 14.111111 up to 127.
    return static_cast<std::uint32_t>(static_cast<double>(slider) * static_cast<double>(14.111111f));
}

void Options::ApplyVolumes() const
{
    if (MusicPlayer* player = g_pMusicPlayer)
    {
        player->SetStreamVolume(SliderToVolume(musicVolume));
        player->SetEffectVolume(SliderToVolume(effectVolume));
        player->SetSampleVolume(SliderToVolume(sampleVolume));
    }
}

void Options::SetGameSpeed(std::uint8_t speed)
{
    SetGameSpeed(speed, GetNetGame());
}

void Options::SetGameSpeed(std::uint8_t speed, NetGame& session)
{
    gameSpeed = speed;
    session.SetGameSpeeds(speed, 0, 0);
}

std::uint8_t Options::DetectDetailLevel() const
{
    IDeviceCapabilities* device = GetNetGame().GetDeviceCapabilities();
    if (!device)
        return 2;
    const std::uint32_t caps = device->GetTextureOpCaps();
    if ((caps & IDeviceCapabilities::TexOpDotProduct3) == 0)
        return 0;
    return (caps & IDeviceCapabilities::TexOpBumpEnvMap) == 0 ? 1 : 2;
}
