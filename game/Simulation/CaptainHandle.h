#pragma once

#include "DialogHandle.h"

// The handle of a person of the world's NPC table. It only reads the local world; every change travels as a
// conversation command, so that each machine of a network game makes it alike.
class CaptainHandle : public DialogHandle, public SigC::ObjectScoped
{
public:
    CaptainHandle() { kind = 1; }
    ~CaptainHandle() override;

    bool OnBind(std::uint32_t trader, std::uint32_t town, std::uint32_t person) override;
    void OnUnbind(std::uint32_t argument) override;
    std::uint32_t GetLine(std::u16string& out) override;
    bool GetTitle(std::u16string& out) override;
    void GetAnswerText(std::uint8_t which, std::u16string& out) override;
    void AnswerYes(std::uint32_t argument) override;
    void AnswerNo() override;
    std::uint32_t GetEndDate() override;
    std::uint8_t GetNation() override;
    std::uint16_t GetFirstName() override;
    std::uint16_t GetFamilyName() override;
    void CollectShips(std::vector<std::uint16_t>& ships, std::vector<std::uint16_t>& convoys) override;
    std::uint8_t GetDealCount() override;
    void GetDealSlot(std::uint8_t slot, std::uint8_t* item, std::int32_t* progress, std::int32_t* target,
                     std::int32_t* extra) override;
    std::uint16_t TransferDeal(std::uint8_t item, std::int32_t amount, std::uint16_t reference) override;
    std::uint32_t GetDate() override;
    std::uint8_t GetDealMode() override;
    std::uint8_t GetPortrait() override;
    std::uint8_t GetBridePortrait() override;

    // Any person changed: the window of this handle redraws.
    void OnPersonChanged(std::uint16_t person);

    std::uint16_t GetPerson() const { return person; }
    std::uint8_t GetShipListFlag() const { return shipListFlag; }

private:
    class CNPC* Person() const;

    std::uint16_t person = 65535;
    std::uint8_t shipListFlag = 0;
    SigC::ScopedConnection connection;
};
