#pragma once

#include "DirectInput.h"

#include <cstdint>

namespace NK2dLib
{
// Carries the main window's key messages to the library's window manager.
class CW32Keyboard : public CDirectInput
{
public:
    // The keyboard needs no DirectInput object.
    bool Initialize(std::uintptr_t target) override;
    virtual std::int32_t GetNextEventTime() { return -1; }
    virtual void ProcessNextEvent() {}

    void OnKeyDown(std::uint32_t virtualKey, std::uint32_t repeat, std::int32_t keyData);
    void OnKeyUp(std::uint32_t virtualKey, std::uint32_t repeat, std::int32_t keyData);
};
} // namespace NK2dLib
