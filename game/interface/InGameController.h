#pragma once

#include <cstdint>
#include <string>

// The one object through which the player acts on a running game. The program keeps it in a global pointer that
// is null outside a running game; every caller in the simulation tests it first. Below are the calls the game
// session makes of it.
class InGameController
{
public:
    virtual ~InGameController() = default;

    virtual std::uint32_t GetMode() const = 0;
    virtual std::uint32_t GetPreviousMode() const = 0;
    // Display kind 255 shows nothing.
    virtual void ShowMessage(std::uint32_t target, std::uint32_t b, std::uint32_t c, std::uint32_t displayKind,
                             const std::u16string& text) = 0;
    // permanent 0: the line disappears after 5,000 ms.
    virtual void AddChatLine(const std::u16string& text, std::uint8_t permanent) = 0;
    // Opens the dialog of the notification that has come to the front of the queue.
    virtual void DispatchNotification(std::uint8_t kind, std::uint32_t a, std::uint32_t b, std::uint32_t c) = 0;
};

extern InGameController* g_pInGameController;
