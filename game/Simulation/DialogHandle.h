#pragma once

#include "SigC.h"

#include <cstdint>
#include <string>
#include <vector>

// What a conversation window holds instead of the person itself: it binds to one person for the length of a
// conversation, turns the user's actions into game commands, reads what the window shows and announces, on its
// own signal, that the window should redraw.
class DialogHandle
{
public:
    DialogHandle() = default;
    DialogHandle(const DialogHandle&) = delete;
    DialogHandle& operator=(const DialogHandle&) = delete;
    virtual ~DialogHandle();

    virtual bool OnBind(std::uint32_t trader, std::uint32_t town, std::uint32_t person) = 0;
    virtual void OnUnbind(std::uint32_t argument) = 0;
    virtual std::uint32_t GetLine(std::u16string& out) = 0;
    virtual bool GetTitle(std::u16string& out) = 0;
    virtual std::uint32_t Reserved0() { return 0; }
    virtual void Reserved1(std::uint32_t, std::uint32_t) {}
    virtual void GetAnswerText(std::uint8_t which, std::u16string& out) = 0;
    virtual void AnswerYes(std::uint32_t argument) = 0;
    virtual void AnswerNo() = 0;
    virtual std::uint32_t GetEndDate() = 0;
    virtual std::uint8_t GetNation() = 0;
    virtual std::uint16_t GetFirstName() { return 65535; }
    virtual std::uint16_t GetFamilyName() { return 65535; }
    virtual void CollectShips(std::vector<std::uint16_t>& /*ships*/, std::vector<std::uint16_t>& /*convoys*/) {}
    virtual void GetNote(std::u16string& out);
    virtual void GetDefaultText(std::u16string& out);
    virtual std::uint8_t GetDealCount() { return 0; }
    virtual void GetDealSlot(std::uint8_t slot, std::uint8_t* item, std::int32_t* progress, std::int32_t* target,
                             std::int32_t* extra);
    virtual std::uint16_t TransferDeal(std::uint8_t /*item*/, std::int32_t /*amount*/, std::uint16_t /*reference*/)
    {
        return 0;
    }
    virtual std::uint32_t GetDate() { return 0; }
    virtual std::uint8_t GetDealMode() { return 0; }
    virtual std::uint32_t Reserved2() { return 0; }
    virtual std::uint32_t Reserved3() { return 0; }
    virtual std::uint32_t Reserved4() { return 0; }
    virtual std::uint32_t Reserved5() { return 0; }
    virtual std::uint8_t GetPortrait() { return 255; }
    virtual std::uint8_t GetBridePortrait() { return 255; }

    // False, and nothing stored, when the implementation refuses the binding.
    bool Bind(std::uint32_t trader, std::uint32_t town, std::uint32_t reference);
    std::uint16_t Reset(std::uint32_t argument);
    std::uint8_t IsActive() const { return active; }
    std::uint16_t GetTrader() const { return trader; }
    std::uint16_t GetTown() const { return town; }
    std::uint32_t GetReference() const { return reference; }
    std::uint8_t GetKind() const { return kind; }

    // Carries the reference whenever the window should redraw.
    SigC::Signal1<void, std::uint32_t> changed;

protected:
    std::uint8_t kind = 0;
    std::uint8_t active = 0;
    std::uint16_t trader = 65535;
    std::uint16_t town = 65535;
    std::uint32_t reference = 4294967295u;
};
