#pragma once

#include "ScreenController.h"

#include <array>
#include <cstdint>
#include <string>

class CHaendler;

// The log book's page of the player's pirate accounts: the current loot, the crew's and the player's own share,
// the private fortune, and a picture that grows richer in ten steps with the fortune.
class CLogbuchVermoegenScreen : public ScreenController
{
public:
    static constexpr std::array<std::int32_t, 10> Thresholds = {0,      10000,  30000,  60000,  100000,
                                                                150000, 210000, 280000, 360000, 450000};

    explicit CLogbuchVermoegenScreen(int argument = 1);
    // "logbuch_vermoegen_800x600.screen" under the parent, then a refresh.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // The record may be null; the page then keeps what its layout shows.
    void SetTrader(const CHaendler* trader);
    void Refresh();

    // The highest level whose threshold the fortune reaches, -1 below them all.
    static std::int32_t LevelOf(std::int32_t fortune);
    // "images\menu\logbuch_vermoegen_%02i.vyr".
    static std::string PictureFile(std::int32_t number);

    const CHaendler* GetTrader() const { return m_trader; }
    std::int32_t GetLevel() const { return m_level; }
    // The picture files asked for, the last one and how many times.
    const std::string& GetLastPicture() const { return m_lastPicture; }
    std::uint32_t GetPictureLoads() const { return m_pictureLoads; }

private:
    const CHaendler* m_trader = nullptr;
    std::int32_t m_level = -1;
    std::string m_lastPicture;
    std::uint32_t m_pictureLoads = 0;
};
