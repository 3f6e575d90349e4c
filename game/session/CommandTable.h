#pragma once

#include "CommandRecord.h"

#include <array>

// The handlers of the 137 game command types. Handlers of the command families plug in here; a type
// without a handler does nothing.
class CCommandTable
{
public:
    using Handler = void (*)(CommandRecord& record);

    static CCommandTable& Instance();

    void Set(CommandType type, Handler handler);
    Handler Get(CommandType type) const;
    void Clear();

    void Execute(CommandRecord& record) const;

private:
    std::array<Handler, GameCommandTypeCount> m_handlers{};
};

// The client whose command runs now, as the host stamped it in the stream: 0 for the host's own commands, for a
// local game and outside the pump. Every machine reads the same stamp, so every machine refuses alike.
std::uint32_t CommandSender();
void SetCommandSender(std::uint32_t client);

// Whether the command that runs now may act for this trader: anything the host sends, a client's only for the
// house its own machine made.
bool SenderActsFor(std::uint32_t trader);
