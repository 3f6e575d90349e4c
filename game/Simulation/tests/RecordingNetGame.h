#pragma once

#include "NetGame.h"

#include <array>
#include <vector>

// A local session that keeps what the world hands it: queued commands, messages and notifications. It stands in
// for the program's session while it lives.
class CRecordingNetGame : public NetGame
{
public:
    CRecordingNetGame()
    {
        HostGame(1, u"SinglePlayerGame");
        SetNetGame(this);
    }
    ~CRecordingNetGame() override
    {
        CloseSession();
        SetNetGame(nullptr);
    }

    void EnqueueCommand(const CommandRecord& record) override { sent.push_back(record); }
    void PostMessage(std::uint8_t kind, std::uint8_t trader, std::uint32_t third, std::uint32_t w,
                     std::uint32_t v) override
    {
        messages.push_back({kind, trader, third, w, v});
    }
    void PostNotification(std::uint8_t kind, std::uint32_t a, std::uint32_t b, std::uint32_t c) override
    {
        notifications.push_back({kind, a, b, c});
    }

    std::vector<CommandRecord> sent;
    std::vector<std::array<std::uint32_t, 5>> messages;
    std::vector<std::array<std::uint32_t, 4>> notifications;
};
