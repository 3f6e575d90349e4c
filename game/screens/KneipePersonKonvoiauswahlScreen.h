#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>

// The convoy choice of a conversation: the person's headline and words, a portrait, the description of the
// candidate chosen in the panel pair that stands on the list placeholder, and the previous, next, choose and
// cancel buttons.
class CKneipePersonKonvoiauswahlScreen : public ScreenController
{
public:
    explicit CKneipePersonKonvoiauswahlScreen(int argument = 1);

    // "scripts/Kneipe_Person_Konvoiauswahl_800x600.screen" under the parent, its buttons bound to the signals.
    void Init(NK2dLib::CDrawable* parent) override;

    // Where the placeholder "S0000_KN_Person_Konvoi_Liste_PH" stands on the display; (0, 0) without one.
    NK2dLib::CScreenPoint GetListAnchor() const;
    void SetDescription(const std::u16string& text);
    void SetCaption(const std::u16string& text);
    void SetHeadline(const std::u16string& text);
    void SetBodyText(const std::u16string& text);
    // 255 hides the portrait.
    void SetPortrait(std::uint8_t portrait);
    void EnableChoose(bool on);
    void EnablePrevious(bool on);
    void EnableNext(bool on);
    // The controls placed again for the texts they hold.
    void Relayout() { ++m_layouts; }

    const std::u16string& GetDescription() const { return m_description; }
    std::uint32_t GetDescriptionCalls() const { return m_descriptionCalls; }
    const std::u16string& GetCaption() const { return m_caption; }
    const std::u16string& GetHeadline() const { return m_headline; }
    const std::u16string& GetBodyText() const { return m_body; }
    std::uint8_t GetPortrait() const { return m_portrait; }
    bool IsChooseEnabled() const { return m_choose; }
    bool IsPreviousEnabled() const { return m_previous; }
    bool IsNextEnabled() const { return m_next; }
    std::uint32_t GetLayoutCount() const { return m_layouts; }

    SigC::Signal_ previousSignal;
    SigC::Signal_ nextSignal;
    SigC::Signal_ chooseSignal;
    SigC::Signal_ cancelSignal;

private:
    void Enable(const char* name, bool on);

    std::u16string m_description, m_caption, m_headline, m_body;
    std::uint32_t m_descriptionCalls = 0;
    std::uint8_t m_portrait = 255;
    bool m_choose = false, m_previous = false, m_next = false;
    std::uint32_t m_layouts = 0;
};
