#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <string>

// The pirate list, a page of the wanted-poster centre: one pirate report's name, class, count, town and amount,
// with a previous and a next button.
class CGouverneurVendrallisteScreen : public ScreenController
{
public:
    // How often each text was set.
    struct SSetterCalls
    {
        std::uint32_t name = 0;
        std::uint32_t className = 0;
        std::uint32_t count = 0;
        std::uint32_t town = 0;
        std::uint32_t amount = 0;
        std::uint32_t caption = 0;
    };

    explicit CGouverneurVendrallisteScreen(int argument = 1);

    // "Gouverneur_Vendralliste_800x600.screen" under the parent; "S0000_Vendralliste_Zurueck_Btn" and
    // "S0000_Vendralliste_Vor_Btn" raise the previous and next signals.
    void Init(NK2dLib::CDrawable* parent) override;

    void SetNameText(const std::u16string& text);
    void SetClassText(const std::u16string& text);
    void SetCountText(const std::u16string& text);
    // The town's name and the text beside it.
    void SetTownText(const std::u16string& town, const std::u16string& label);
    void SetAmountText(const std::u16string& text);
    void SetCaption(const std::u16string& text);
    void EnablePrevious(bool on);
    void EnableNext(bool on);

    const std::u16string& GetNameText() const { return m_name; }
    const std::u16string& GetClassText() const { return m_class; }
    const std::u16string& GetCountText() const { return m_count; }
    const std::u16string& GetTownText() const { return m_town; }
    const std::u16string& GetTownLabel() const { return m_townLabel; }
    const std::u16string& GetAmountText() const { return m_amount; }
    const std::u16string& GetCaption() const { return m_caption; }
    bool IsPreviousEnabled() const { return m_previous; }
    bool IsNextEnabled() const { return m_next; }
    const SSetterCalls& GetSetterCalls() const { return m_calls; }

    SigC::Connection ConnectPrevious(const SigC::Slot0<void>& slot) { return m_previousSignal.connect(slot); }
    SigC::Connection ConnectNext(const SigC::Slot0<void>& slot) { return m_nextSignal.connect(slot); }
    void PressPrevious() { m_previousSignal.emit(); }
    void PressNext() { m_nextSignal.emit(); }

private:
    void Enable(const char* name, bool on);

    std::u16string m_name, m_class, m_count, m_town, m_townLabel, m_amount, m_caption;
    bool m_previous = false;
    bool m_next = false;
    SSetterCalls m_calls;
    SigC::Signal_ m_previousSignal;
    SigC::Signal_ m_nextSignal;
};
