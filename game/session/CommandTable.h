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
