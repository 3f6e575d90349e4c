#pragma once

#include "CommandType.h"

#include <cstdint>

class ISessionWorld;
struct CommandRecord;

// What the host takes from a client. Every machine executes the merged stream, so a command the host lets
// through from one player acts on all machines: a client may send only what a player of its own may ask for.

// Whether a client may send commands of this type at all (the network thread sorts with it; it reads no world).
bool ClientMaySendType(CommandType type);

enum class EClientVerdict : std::uint8_t
{
    Accepted,
    TypeRefused, // a session command, or a command only the host issues
    WrongSender, // the command's own sender field names another client
    NotOwner,    // it names another player's trader, or an object such a trader owns
    NotInBattle, // a battle scene's report for a battle the sender's trader takes no part in
    NotNow,      // a command a client may send once, sent again
    BadValue,    // a price or an amount that no honest screen sends
};

// The full check against a world: the type, then every argument that names a sender, a trader or a trader's
// object, read at the width its handler reads it. The host runs it before it relays a command, and every
// machine again as the command runs. A client names only its own house and what that house owns: objects that no
// trader owns, and indices that name nothing, are refused. What a handler alone can judge (prices, amounts, a
// battle's winner, a conversation) its handler checks against the sender's stamp.
EClientVerdict CheckClientCommand(const CommandRecord& record, std::uint32_t client, ISessionWorld& world);

const char* DescribeVerdict(EClientVerdict verdict);
