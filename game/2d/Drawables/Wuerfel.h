#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "ResourceRef.h"
#include "SigC.h"

#include <array>
#include <cstdint>
#include <string>

namespace NK2dLib
{
class CTimerEntry;
}

// One die of the tavern's dice game. Given a result it rolls through its faces every 100 ms, passes the result
// once, stops on it the second time and raises RollFinished.
class CWuerfel : public NK2dLib::CDrawable
{
public:
    static constexpr std::int32_t kFaceCount = 6;
    static constexpr std::uint32_t kRollInterval = 100;
    static constexpr std::uint32_t kTimerUserId = 0xFFFFFFFFu;
    // How often the rolling face must reach the result.
    static constexpr std::uint8_t kPasses = 2;

    // Throws CPartMapperException when the part map lacks one of the faces.
    CWuerfel(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CWuerfel() override;

    const std::string& GetClassName() const override;
    // One step of the roll.
    void OnTimer(NK2dLib::CTimerMessage& message) override;
    // The drawable's copy, then the faces and the roll; a copy of a rolling die rolls on by itself.
    void CopyTo(NK2dLib::CDrawable* other) override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;

    // Rolls to the result 1 to 6, from the face shown now; a roll in progress starts its count again. Another
    // result is refused and changes nothing: no face would ever meet it.
    void Roll(std::uint8_t result);

    std::uint8_t GetValue() const { return m_value; }
    std::uint8_t GetPassesLeft() const { return m_passesLeft; }
    std::uint8_t GetShownFace() const { return m_shownFace; }
    bool IsRolling() const { return m_timer != nullptr; }
    NK2dLib::CTimerEntry* GetTimer() const { return m_timer; }
    // The face drawn: the rolling one during a roll, else the result.
    std::uint8_t GetFace() const { return m_passesLeft != 0 ? m_shownFace : m_value; }

    SigC::Signal0<void> RollFinished;

private:
    void StartTimer();
    void StopTimer();

    std::array<NK2dLib::CResourceRef, kFaceCount> m_facePages;
    std::array<std::int32_t, kFaceCount> m_faceParts{};
    std::uint8_t m_value = 1;
    std::uint8_t m_passesLeft = 0;
    std::uint8_t m_shownFace = 1;
    NK2dLib::CTimerEntry* m_timer = nullptr;
};
