#pragma once

#include "ScreenController.h"

#include <cstdint>

class CKonvoi;

// The treasure chest: what the convoy may take of a treasure found in a town; the choice is the chest's value.
class CSchatzkisteScreen : public ScreenController
{
public:
    explicit CSchatzkisteScreen(int argument = 1);

    // "Schatzkiste_800x600.screen" under the parent.
    void Init(NK2dLib::CDrawable* parent) override;

    // Null without a convoy.
    void SetConvoy(const CKonvoi* convoy) { m_convoy = convoy; }
    const CKonvoi* GetConvoy() const { return m_convoy; }

    SigC::Connection ConnectTaken(const SigC::Slot1<void, std::uint16_t>& slot);
    void Take(std::uint16_t value) { m_taken.emit(value); }

private:
    const CKonvoi* m_convoy = nullptr;
    SigC::Signal1<void, std::uint16_t> m_taken;
};
