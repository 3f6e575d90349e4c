#pragma once

#include "ImeRecords.h"
#include "k2d/Src/Object.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
// The base of the input-method handler. Its statics hand input-method events to the window manager, which
// sends them as messages 41 to 46 to the drawable with the input focus (or the application).
class CInputHandler : public CObject
{
public:
    CInputHandler() : CObject("", nullptr) {}

    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsActive() const = 0;
    virtual bool SelectCandidate(std::uint32_t listIndex, std::uint32_t candidateIndex) = 0;
    virtual int SetCompositionString(const std::u16string& text) = 0;
    virtual int CancelComposition() = 0;
    virtual void CloseCandidate(std::uint32_t listIndex) = 0;
    virtual void CompleteComposition() = 0;

    // True when the receiver of message 41 marked it processed; false without a window manager.
    static bool OnStartComposition(const SCompositionRecord& record);
    static void OnComposition(const SCompositionRecord& record);
    static void OnEndComposition(const SCompositionRecord& record);
    static void OnOpenCandidate(const SCandidateRecord& record);
    static void OnChangeCandidate(const SCandidateRecord& record);
    static void OnCloseCandidate(const SCandidateRecord& record);
};
} // namespace NK2dLib
