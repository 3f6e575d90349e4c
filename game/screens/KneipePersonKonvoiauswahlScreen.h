#pragma once

#include "ScreenController.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace NK2dLib
{
class CButton;
class CDrawable;
class CTextBoxEx;
} // namespace NK2dLib
class CVideoPlaylist;

// The panel on which a person met in the tavern speaks and the player picks one of his convoys: a headline, the
// person's text beside an animated portrait or wide without one, the convoy list's place with its arrows, a text
// under the list or one shown without a list, and the OK button. The panel's height follows its text on a grid
// of 152 plus steps of 75, and the controls anchored to its foot keep their distance from the bottom edge.
class CKneipePersonKonvoiauswahlScreen : public ScreenController
{
public:
    static constexpr std::int32_t GridBase = 152;
    static constexpr std::int32_t GridStep = 75;
    static constexpr std::int32_t PortraitMinimum = 452;
    static constexpr std::uint16_t ArrowRepeat = 70;

    // A control of the panel's foot with its x and its y taken from the bottom edge.
    struct SBottomControl
    {
        NK2dLib::CDrawable* control = nullptr;
        std::int32_t x = 0;
        std::int32_t offset = 0;
    };
    enum EBottom
    {
        BottomText,
        NoListText,
        OkButton,
        ListPlaceholder,
        LeftArrow,
        RightArrow,
        BottomCount
    };

    explicit CKneipePersonKonvoiauswahlScreen(int argument = 1);
    ~CKneipePersonKonvoiauswahlScreen() override;

    // "scripts/Kneipe_Person_Konvoiauswahl_800x600.screen"; nothing is bound when it does not load.
    void Init(NK2dLib::CDrawable* parent) override;
    void Close() override;

    // The list placeholder's position; (0, 0) before Init.
    NK2dLib::CScreenPoint GetListAnchor() const;
    // Into the shown one of the two text boxes, and kept for the other; Relayout follows.
    void SetText(const std::u16string& text);
    const std::u16string& GetText() const { return m_text; }
    void SetTextMode(bool withPortrait);
    void SetHeadline(const std::u16string& text);
    void SetBottomText(const std::u16string& text);
    void SetNoListText(const std::u16string& text);
    // The OK button's fourth and fifth state captions.
    void SetOkCaption(const std::u16string& text);
    void SetOkEnabled(bool enabled);
    void ShowListControls(bool shown);
    void SetPreviousEnabled(bool enabled);
    void SetNextEnabled(bool enabled);
    // Pairs 0 to 49; another number changes nothing.
    void SetPortrait(std::int32_t pair);
    void Relayout();
    void PlaceBottomControls();

    // What the panel was told last, for its opener's tests.
    const std::u16string& GetHeadlineText() const { return m_headlineKept; }
    const std::u16string& GetBottomText() const { return m_bottomKept; }
    const std::u16string& GetNoListText() const { return m_noListKept; }
    const std::u16string& GetOkCaption() const { return m_okCaption; }
    bool IsOkEnabled() const { return IsEnabled(OkButton); }
    bool IsPreviousEnabled() const { return IsEnabled(LeftArrow); }
    bool IsNextEnabled() const { return IsEnabled(RightArrow); }
    NK2dLib::CDrawable* GetBackground() const { return m_background; }
    NK2dLib::CTextBoxEx* GetTextBox() const { return m_textBox; }
    NK2dLib::CTextBoxEx* GetWideTextBox() const { return m_wideTextBox; }
    const SBottomControl& GetBottomControl(EBottom which) const { return m_bottom[which]; }
    NK2dLib::CDrawable* GetPalm() const { return m_palm; }
    NK2dLib::CDrawable* GetHeadline() const { return m_headline; }
    CVideoPlaylist* GetPortraitPlaylist() const { return m_portraitList.get(); }

    SigC::Signal_ NextClicked;
    SigC::Signal_ PreviousClicked;
    SigC::Signal_ OkClicked;
    // Connected by openers; the panel has no button for it.
    SigC::Signal_ CancelClicked;

private:
    NK2dLib::CDrawable* BindBottom(EBottom which, const char* name);
    NK2dLib::CDrawable* PortraitDrawable() const;
    NK2dLib::CButton* Arrow(EBottom which) const;
    bool IsEnabled(EBottom which) const;

    std::u16string m_text;
    NK2dLib::CDrawable* m_background = nullptr;
    NK2dLib::CTextBoxEx* m_textBox = nullptr;
    NK2dLib::CTextBoxEx* m_wideTextBox = nullptr;
    std::array<SBottomControl, BottomCount> m_bottom{};
    std::unique_ptr<CVideoPlaylist> m_portraitList;
    NK2dLib::CDrawable* m_portraitFrame = nullptr;
    NK2dLib::CDrawable* m_headline = nullptr;
    NK2dLib::CDrawable* m_palm = nullptr;
    std::int32_t m_spaceBelowText = 0;
    std::u16string m_headlineKept, m_bottomKept, m_noListKept, m_okCaption;
};
