#pragma once

#include <cstdint>

class NetGame;

// The player's settings, kept in the 16-byte file "save\options.sav": four bytes that only mark the writer,
// then the twelve fields below in this order. One object serves the program (Options::Get()).
class Options
{
public:
    static constexpr const char* FileName = "save\\options.sav";
    static constexpr std::uint32_t FileSize = 16;

    Options() = default;
    virtual ~Options() = default;

    static Options& Get();

    // False when the file cannot be opened (the fields stay); fields beyond the end of a short file keep theirs.
    bool Load();
    // False when the file cannot be written; an existing file then stays as it was.
    bool Save() const;
    // The detail level capped by the device, the tooltips and the volumes.
    void Apply();
    void SetToggle(std::uint8_t value);
    void ApplyVolumes() const;
    // Stores the speed and sets it in the session (the program's own by default).
    void SetGameSpeed(std::uint8_t speed);
    void SetGameSpeed(std::uint8_t speed, NetGame& session);
    // The highest detail level the 3D device allows; 2 without an engine, so the loaded level stays.
    std::uint8_t DetectDetailLevel() const;

    // Slider position 0 to 9 to volume 0 to 126.
    static std::uint32_t SliderToVolume(std::uint8_t slider);

    // The window manager's tooltip switch, installed by the program that starts the 2D library (the core
    // does not link it); with none installed the toggle is only stored.
    using TooltipSwitch = void (*)(bool enabled);
    static void SetTooltipSwitch(TooltipSwitch tooltipSwitch);

    std::uint8_t viewSwitch = 0;
    std::uint8_t reserved5 = 2;
    std::uint8_t musicVolume = 8;
    std::uint8_t sampleVolume = 6;
    std::uint8_t effectVolume = 7;
    std::uint8_t gameSpeed = 1;
    std::uint8_t tooltips = 1;
    std::uint8_t detailLevel = 2;
    std::uint8_t detailSetting2 = 2;
    std::uint8_t detailSetting3 = 2;
    std::uint8_t autoSave = 1;
    std::uint8_t reserved15 = 0;
};
