#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <memory>
#include <string>

namespace NK2dLib
{
class CButton;
class CDrawable;
} // namespace NK2dLib
class CVideoPlaylist;

// The governor's list of wanted pirates: one pirate at a time with an animated portrait, name, rating, ships,
// whereabouts and reward, with arrows to page through the list; without a pirate a text stands instead. It
// keeps the texts it was given and how often each was set, so that its opener's tests read them back.
class CGouverneurVendrallisteScreen : public ScreenController
{
public:
    static constexpr std::uint16_t ArrowRepeat = 70;

    struct SSetterCalls
    {
        std::uint32_t name = 0;
        std::uint32_t rating = 0;
        std::uint32_t ships = 0;
        std::uint32_t place = 0;
        std::uint32_t rewardHeading = 0;
        std::uint32_t reward = 0;
        std::uint32_t headline = 0;
    };

    explicit CGouverneurVendrallisteScreen(int argument = 1);
    ~CGouverneurVendrallisteScreen() override;

    // "scripts/GOUVERNEUR_VENDRALLISTE_800x600.screen"; nothing is bound when it does not load.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // Pairs 0 to 49; another number changes nothing.
    void SetPortrait(std::int32_t pair);
    void SetName(const std::u16string& text);
    void SetRating(const std::u16string& text);
    void SetShips(const std::u16string& text);
    void SetPlace(const std::u16string& text);
    void SetRewardHeading(const std::u16string& text);
    void SetReward(const std::u16string& text);
    // The pirate list's caption.
    void SetHeadline(const std::u16string& text);
    void SetPreviousEnabled(bool enabled);
    void SetNextEnabled(bool enabled);
    // Without a pirate only the palm, the background, the large headline and the no-pirate text stay.
    void ShowPirate(bool shown);

    const std::u16string& GetName() const { return m_name; }
    const std::u16string& GetRating() const { return m_rating; }
    const std::u16string& GetShips() const { return m_ships; }
    const std::u16string& GetPlace() const { return m_place; }
    const std::u16string& GetRewardHeading() const { return m_rewardHeading; }
    const std::u16string& GetReward() const { return m_reward; }
    const std::u16string& GetHeadlineText() const { return m_headlineText; }
    bool IsPreviousEnabled() const;
    bool IsNextEnabled() const;
    const SSetterCalls& GetSetterCalls() const { return m_calls; }
    CVideoPlaylist* GetPortraitPlaylist() const { return m_portraitList.get(); }

    SigC::Signal_ PreviousClicked;
    SigC::Signal_ NextClicked;

private:
    void SetBoxText(NK2dLib::CDrawable* box, std::u16string& kept, std::uint32_t& calls, const std::u16string& text);

    std::unique_ptr<CVideoPlaylist> m_portraitList;
    NK2dLib::CDrawable* m_portraitFrame = nullptr;
    NK2dLib::CDrawable* m_nameBox = nullptr;
    NK2dLib::CDrawable* m_ratingBox = nullptr;
    NK2dLib::CDrawable* m_shipsBox = nullptr;
    NK2dLib::CDrawable* m_placeBox = nullptr;
    NK2dLib::CDrawable* m_rewardHeadingBox = nullptr;
    NK2dLib::CDrawable* m_rewardBox = nullptr;
    NK2dLib::CDrawable* m_noPirateText = nullptr;
    NK2dLib::CDrawable* m_headline = nullptr;
    NK2dLib::CDrawable* m_headlineBig = nullptr;
    NK2dLib::CButton* m_previous = nullptr;
    NK2dLib::CButton* m_next = nullptr;
    NK2dLib::CDrawable* m_background = nullptr;
    NK2dLib::CDrawable* m_palm = nullptr;

    std::u16string m_name, m_rating, m_ships, m_place, m_rewardHeading, m_reward, m_headlineText;
    SSetterCalls m_calls;
};
