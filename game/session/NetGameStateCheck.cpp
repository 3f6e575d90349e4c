/*
 * Compares the state of all machines in a network game, passes round set-up and player names, and
 * filters the commands of clients. IssueSyncCommand opens a round; CheckClientState then takes one
 * report per sender and kind, uses the host's as the reference and holds back client reports that
 * come before it. A difference in a decisive kind stops all checks until the next round is opened.
 * Client commands are tested twice with the same rules: by the host in MergeClientCommands and
 * again through ClientCommandHolds on the world they are about to change.
 */
#include "NetGame.h"

#include "ClientCommandRules.h"
#include "CommandTable.h"
#include "GameSetup.h"
#include "MessageTexts.h"
#include "SaveGameInfo.h"
#include "SessionWorld.h"
#include "StateCheckCommands.h"
#include "TextIds.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Stored in answerCount to switch a kind off; CheckClientState then ignores its reports until
// IssueSyncCommand sets the count back to 0.
constexpr std::uint32_t CheckOff = 255;
constexpr std::size_t CheckKinds = 6;
constexpr std::size_t PlayerNameLimit = 255;

// Names a view on a report's bytes, not separate storage: U16At16 covers the same bytes as Byte16
// and Byte17. The report's kind decides which views make sense.
enum class EField : std::uint8_t
{
    A1,
    A2,
    A3,
    U16At8,
    U16At10,
    U16At12,
    U16At14,
    U16At16,
    Byte16,
    Byte17,
    Byte18,
    Byte19,
    Reputation, // a1 and a2 as one 64-bit sum
};

struct SCompared
{
    std::uint8_t kind; // report code - 0x1000D
    EField field;
    // Must take three unsigned numbers: the client and then two values.
    const char* trace;
};

// In the order they are compared. The texts are the system's own, in its 8-bit character set.
constexpr SCompared Compared[] = {
    {0, EField::A1, "&&& Client %u: Einwohner ungleich %u != %u\n"},
    {0, EField::A2, "&&& Client %u: Waren ungleich: %u != %u\n"},
    {0, EField::U16At12, "&&& Client %u: erlaubte Lq ungleich: %u != %u\n"},
    {0, EField::U16At14, "&&& Client %u: akt Lq ungleich: %u != %u\n"},
    {0, EField::U16At16, "&&& Client %u:Situation ungleich: %u != %u\n"},
    {0, EField::Byte18, "&&& Client %u: Bedarf ungleich: %u != %u\n"},
    {1, EField::A1, "&&& Client %u: Hitpoints ungleich: %u != %u\n"},
    {1, EField::U16At8, "&&& Client %u: Status ungleich: %u != %u\n"},
    {1, EField::U16At10, "&&& Client %u: Elements ungleich: %u != %u\n"},
    {1, EField::U16At12, "&&& Client %u: Uses Elements ungleich: %u != %u\n"},
    {1, EField::U16At14, "&&& Client %u: Kanonenzahl ungleich: %u != %u\n"},
    {1, EField::Byte16, "&&& Client %u: Kriegsschiffzahl ungleich: %u != %u\n"},
    {1, EField::Byte17, "&&& Client %u: Besatzungsflag ungleich: %u != %u\n"},
    {1, EField::Byte18, "&&& Client %u: Typen ungleich: %u != %u\n"},
    {2, EField::A1, "&&& Client %u: Ladung ungleich: %u != %u\n"},
    {2, EField::A2, "&&& Client %u: Munition ungleich: %u != %u\n"},
    {2, EField::U16At14, "&&& Client %u: Besatzung ungleich: %u != %u\n"},
    {2, EField::Byte16, "&&& Client %u: Status ungleich: %u != %u\n"},
    {2, EField::Byte17, "&&& Client %u: Typen ungleich: %u != %u\n"},
    {2, EField::Byte18, "&&& Client %u: Kapit\xE4ne ungleich: %u != %u\n"},
    {2, EField::Byte19, "&&& Client %u: Moral ungleich: %u != %u\n"},
    {3, EField::Reputation, "&&& Client %u: Ansehen ungleich: %u != %u\n"},
    {3, EField::A3, "&&& Client %u: Geld ungleich: %u != %u\n"},
    {3, EField::U16At16, "&&& Client %u: Erfahrung ungleich: %u != %u\n"},
    {3, EField::Byte18, "&&& Client %u: Kontore ungleich: %u != %u\n"},
    {4, EField::A1, "&&& Client %u: X-Positionen ungleich: %u != %u\n"},
    {4, EField::A2, "&&& Client %u: Y-Positionen ungleich: %u != %u\n"},
    {4, EField::A3, "&&& Client %u: tempor\xE4re Werte ungleich: %u != %u\n"},
    {4, EField::U16At16, "&&& Client %u: tempor\xE4re Werte ungleich: %u != %u\n"},
    {4, EField::Byte18, "&&& Client %u: tempor\xE4re Werte ungleich: %u != %u\n"},
    {5, EField::A2, "&&& Client %u: aktuelle Zufallszahl ungleich: %u != %u\n"},
    {5, EField::U16At12, "&&& Client %u: Zufallszahlenrest ungleich: %u != %u\n"},
};

// A difference in these kinds means the machines have parted; the traders' and the sea objects' figures are
// only traced.
constexpr bool EndsCheck[CheckKinds] = {true, true, true, false, false, true};

// The sender's number has no common place because the kinds use their bytes differently. Kind 2
// compares byte 19 as a figure and kind 5 compares bytes 12 and 13, so each keeps the number
// elsewhere.
std::uint32_t ClientOf(std::size_t kind, const CommandRecord& r)
{
    switch (kind)
    {
    case 2:
        return r.GetU16(12);
    case 5:
        return r.GetU8(14);
    default:
        return r.GetU8(19);
    }
}

std::uint32_t FieldOf(EField field, const CommandRecord& r)
{
    switch (field)
    {
    case EField::A1:
        return r.a1;
    case EField::A2:
        return r.a2;
    case EField::A3:
        return r.a3;
    case EField::U16At8:
        return r.GetU16(8);
    case EField::U16At10:
        return r.GetU16(10);
    case EField::U16At12:
        return r.GetU16(12);
    case EField::U16At14:
        return r.GetU16(14);
    case EField::U16At16:
        return r.GetU16(16);
    case EField::Byte16:
        return r.GetU8(16);
    case EField::Byte17:
        return r.GetU8(17);
    case EField::Byte18:
        return r.GetU8(18);
    case EField::Byte19:
        return r.GetU8(19);
    // CompareWithReference handles this field before it gets here, since one 32-bit result cannot
    // hold both halves.
    case EField::Reputation:
        return r.a1;
    }
    return 0;
}

void Trace(const char* format, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    char line[160];
    std::snprintf(line, sizeof line, format, a, b, c);
    OutputDebugStringA(line);
}
} // namespace

void NetGame::IssueSyncCommand()
{
    if (!IsNetworkSession() || !IsHost())
        return;
    // The first record's 20 bytes serve as the command; its arguments are not read.
    CommandRecord check;
    check.Reset();
    check.type = CmdSyncStateA;
    EnqueueCommand(check);
    // Opens the new round for all kinds, including those a mismatch had switched off. The old
    // reference may stay, because an answerCount of 0 already says that the host has not reported
    // yet.
    for (CheckRecord& record : m_checkRecords)
    {
        record.answerCount = 0;
        record.answered = 0;
        record.earlyMask = 0;
    }
}

void NetGame::CheckClientState(const CommandRecord& report)
{
    if (!IsHost() || report.type < SysCmdSyncStepA || report.type >= SysCmdSyncStepA + CheckKinds)
        return;
    // The six report codes follow one another, so the distance from the first gives a kind from 0
    // to 5 that is a valid index for the records and tables.
    const std::size_t kind = report.type - SysCmdSyncStepA;
    CheckRecord& check = m_checkRecords[kind];
    if (check.answerCount >= CheckOff)
        return;
    // A report counts only as its sender's own, once a kind and a round: a client cannot answer for another,
    // nor make its report the reference by sending it early or often.
    const std::uint32_t sender = CommandSender();
    // The first test also keeps the shift and the array index below in range. For sender 2 the bit
    // is 1 << 2 = 4; once it is set, a second report of this kind is ignored for the rest of the
    // round.
    if (sender >= HostConnectionCount || ClientOf(kind, report) != sender || (check.answered & (1u << sender)) != 0)
        return;
    check.answered |= 1u << sender;
    // A count of 0 means that there is no reference yet, so the report is kept whole and compared
    // as soon as the host's arrives.
    if (sender != 0 && check.answerCount == 0)
    {
        check.early[sender] = report;
        check.earlyMask |= 1u << sender;
        return;
    }
    if (sender == 0)
    {
        check.reference = {report.a1, report.a2, report.a3, report.a4};
        // The host's own report counts as the first answer, and from here on client reports are
        // compared directly.
        check.answerCount = 1;
        // Held-back reports are compared in the order of client numbers. The loop ends at the
        // first one that stops the checks, so the others raise no further message.
        for (std::uint32_t client = 1; client < HostConnectionCount; ++client)
        {
            if ((check.earlyMask & (1u << client)) != 0 && !CompareWithReference(kind, check.early[client]))
                return;
        }
        check.earlyMask = 0;
        return;
    }
    CompareWithReference(kind, report);
}

bool NetGame::CompareWithReference(std::size_t kind, const CommandRecord& report)
{
    // Returns false only if this report stopped the checks. A difference that is merely traced
    // still gives true, and the caller goes on with the next client.
    CheckRecord& check = m_checkRecords[kind];
    ++check.answerCount;

    // The four stored words are put back into a command record so that FieldOf reads both sides at
    // the same offsets.
    CommandRecord reference;
    reference.type = report.type;
    reference.a1 = check.reference[0];
    reference.a2 = check.reference[1];
    reference.a3 = check.reference[2];
    reference.a4 = check.reference[3];
    const std::uint32_t client = ClientOf(kind, report);

    // All rows of this kind are gone through even after a difference, so the trace shows
    // everything that differs and not just the first figure.
    bool differs = false;
    for (const SCompared& compared : Compared)
    {
        if (compared.kind != kind)
            continue;
        if (compared.field == EField::Reputation)
        {
            // The two words form one value, so a difference in either half counts and is traced
            // once.
            if (report.a1 != reference.a1 || report.a2 != reference.a2)
            {
                differs = true;
                Trace(compared.trace, client, reference.a1, reference.a2);
            }
            continue;
        }
        // If the host has 500 and the client 480, a line of kind 0 shows 500 != 480, while kind 5
        // shows its two numbers the other way round.
        const std::uint32_t expected = FieldOf(compared.field, reference);
        const std::uint32_t reported = FieldOf(compared.field, report);
        if (expected == reported)
            continue;
        differs = true;
        // The generator's lines show the reported value first.
        if (kind == 5)
            Trace(compared.trace, client, reported, expected);
        else
            Trace(compared.trace, client, expected, reported);
    }
    if (!differs || !EndsCheck[kind])
        return true;

    // The text goes out as commands no machine executes; without a text table there is nothing to send.
    if (m_texts)
    {
        CommandRecord text;
        text.Reset();
        IssueTextCommands(text, 255, CmdTextPiece, m_texts->LoadText(NTextIds::StateMismatch), 0);
    }
    // All kinds are switched off, not just this one: machines that have parted would differ in
    // further reports too, and each would send the message again.
    for (CheckRecord& record : m_checkRecords)
        record.answerCount = CheckOff;
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// The start of a game: the host's set-up and the players' names

void NetGame::IssueStartGame()
{
    // The index travels in a1, where TakeHostSetup reads it.
    CommandRecord start;
    start.Reset();
    start.type = SysCmdStartGame;
    start.a1 = GameSetupTable::GetChosenIndex();
    EnqueueCommand(start);
}

// The index is stored in one byte, so it has to lie between 0 and 255.
void NetGame::TakeHostSetup(const CommandRecord& record)
{
    // A local session is its own host: its chosen set-up is already the one it plays.
    if (IsNetworkSession())
        g_SaveGameInfo.setupRecord = static_cast<std::uint8_t>(record.a1);
}

void NetGame::SendPlayerNames()
{
    // Nothing is sent while the own number is not a valid index for the names, since
    // KeepPlayerName would drop such pieces on every machine.
    if (!IsNetworkSession() || m_ownNumber >= PlayerNameClients)
        return;
    const auto sender = static_cast<std::uint8_t>(m_ownNumber);
    CommandRecord piece;
    piece.Reset();
    // The last argument tells the two names apart: 0 is the first name and 1 the house name, the
    // same order GetNamesForClient uses.
    IssueTextCommands(piece, sender, CmdPlayerNames, g_SaveGameInfo.firstName, 0);
    IssueTextCommands(piece, sender, CmdPlayerNames, g_SaveGameInfo.houseName, 1);
}

// Pieces are added in the order they arrive, so a name sent again without ClearPlayerNames in
// between is appended to the old one. Numbers outside the table are ignored.
void NetGame::KeepPlayerName(std::uint8_t client, std::uint8_t which, const std::u16string& piece)
{
    if (client >= PlayerNameClients || which > 1)
        return;
    std::u16string& name = m_playerNames[client][which];
    // With 250 characters stored and a piece of 10, only 255 - 250 = 5 are taken, and a full name
    // takes none. The min keeps the subtraction from wrapping below zero.
    name.append(piece, 0, PlayerNameLimit - std::min(name.size(), PlayerNameLimit));
}

// Returns a reference in every case; the static empty string outlives each call, so an unknown
// client or name kind needs no special handling by the caller.
const std::u16string& NetGame::GetPlayerName(std::uint8_t client, std::uint8_t which) const
{
    static const std::u16string none;
    return client < PlayerNameClients && which <= 1 ? m_playerNames[client][which] : none;
}

// A local session does not look at the client number and gives the names from the save game info,
// because SendPlayerNames sends none there.
void NetGame::GetNamesForClient(std::uint8_t client, std::u16string& first, std::u16string& house) const
{
    if (IsNetworkSession())
    {
        first = GetPlayerName(client, 0);
        house = GetPlayerName(client, 1);
        return;
    }
    first = g_SaveGameInfo.firstName;
    house = g_SaveGameInfo.houseName;
}

void NetGame::ClearPlayerNames()
{
    for (auto& names : m_playerNames)
        for (std::u16string& name : names)
            name.clear();
}

// ---------------------------------------------------------------------------------------------------------
// What the host takes from a client

bool NetGame::AcceptClientCommand(const CommandRecord& record, std::uint32_t client)
{
    // Runs on the host before a command enters the stream. A refused command is traced and left
    // out; the client gets no answer about it.
    const EClientVerdict verdict = CheckClientCommand(record, client, SessionWorld());
    if (verdict == EClientVerdict::Accepted)
        return true;
    char line[160];
    std::snprintf(line, sizeof line, "NetGame: dropped command %u (0x%X) of client %u: %s\n", record.type, record.type,
                  client, DescribeVerdict(verdict));
    OutputDebugStringA(line);
    return false;
}

bool NetGame::ClientCommandHolds(const CommandRecord& record)
{
    const std::uint32_t client = CommandSender();
    // The host's own commands are not tested against the client rules.
    if (client == 0)
        return true;
    // What changed hands since the host's check counts: every machine checks again on the world it runs on.
    const EClientVerdict verdict =
        client == NoCommandSender ? EClientVerdict::WrongSender : CheckClientCommand(record, client, SessionWorld());
    if (verdict == EClientVerdict::Accepted)
        return true;
    char line[160];
    std::snprintf(line, sizeof line, "NetGame: refused command %u of client %u: %s\n", record.type, client,
                  DescribeVerdict(verdict));
    OutputDebugStringA(line);
    return false;
}

bool NetGame::MergeClientCommands(const CommandPacket& received, std::uint32_t client, CommandPacket& merged)
{
    // The stamp goes ahead of the client's first command that passes, so every machine knows whose they are.
    bool stamped = false;
    // Goes through the overflow packets as well, so a long chain is merged completely and in
    // order.
    for (const CommandPacket* packet = &received; packet; packet = packet->Overflow())
    {
        for (std::size_t i = 0; i < packet->Count(); ++i)
        {
            const CommandRecord& record = packet->Slot(i);
            if (!AcceptClientCommand(record, client))
                continue;
            // Written once and only when a command has passed. If the second of three commands is
            // refused, merged gets the stamp, the first and the third; if all are refused, it
            // stays unchanged.
            if (!stamped && !merged.Append(SenderStamp(client)))
                return false;
            stamped = true;
            // False means that memory ran out and merged may hold part of the commands, so the
            // caller must not go on with it. A refused command does not lead to false.
            if (!merged.Append(record))
                return false;
        }
    }
    return true;
}

// Marks the commands behind it as those of this client until the next stamp. HandOnCommands uses 0
// to return to the host after the clients' commands.
CommandRecord NetGame::SenderStamp(std::uint32_t client)
{
    CommandRecord stamp;
    stamp.Reset();
    stamp.type = SysCmdCommandSender;
    stamp.a1 = client;
    return stamp;
}
