// Mission opcodes for log-book messages, notifications, interface and sound.
//
// A log-book message as the rows name its parts, in the pool's record:
//
// | role                   | field                                     |
// |------------------------|-------------------------------------------|
// | value (16-bit)         | `senderA` (low byte), `senderB` (high)    |
// | category               | `senderKind` (the pool refuses 5 and up)  |
// | four 32-bit parameters | `parameters` bytes 0-3, 4-7, 8-11, 12-15  |

#include "InGameController.h"
#include "MissionInstance.h"
#include "MissionOpcodes.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "NetGame.h"
#include "Seamarker.h"
#include "SituationSoundPlayer.h"
#include "Stadt.h"
#include "World.h"
#include "game/interface/SoundManager.h"

namespace NMissionOpcodes
{
namespace
{
// Fills the parts that the rows here share; parameters and texts are added by the caller before
// the message is posted. Only the low 16 bits of the value survive: 0x1234 gives senderA 0x34 and
// senderB 0x12, and -1 gives 0xFF in both.
CNachricht Message(std::uint16_t type, std::int32_t category, std::int32_t value)
{
    CNachricht message;
    message.type = type;
    message.senderKind = static_cast<std::uint8_t>(category);
    message.senderA = static_cast<std::uint8_t>(value);
    message.senderB = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> 8);
    return message;
}

std::int32_t Add(std::int32_t trader, CNachricht& message)
{
    return CNachrichtenListe::Get().Add(trader, message);
}

// The range is tested on the full 32-bit operand, before the cast: 65536 would otherwise become
// marker 0.
CSeamarker* MarkerAt(std::int32_t index)
{
    return index >= 0 && index < World::GetSeamarkerTableSize() ? World::GetSeamarker(static_cast<std::uint16_t>(index))
                                                                : nullptr;
}

// Returns 0 if the first matching chronicle record for the town, counted from the head, has type
// 311, 1 if it has type 312, and -1 if there is none or the town does not exist.
std::int32_t TownNews(std::int32_t town)
{
    if (town < 0 || town >= World::GetTownCount())
        return -1;
    const CNachrichtenListe& pool = CNachrichtenListe::Get();
    std::uint32_t steps = 0;
    for (std::uint16_t i = pool.GetChronicleHead(); const CNachricht* m = pool.GetRecord(i); i = m->next)
    {
        // An intact chain cannot hold more records than the pool, so exceeding the capacity means
        // the links run in a circle and the walk has to stop.
        if (++steps > pool.GetCapacity())
            break;
        if ((m->type == 311 || m->type == 312) && m->parameters[0] == town)
            return m->type == 311 ? 0 : 1;
    }
    return -1;
}

// Ties a log-book message and a sea marker to each other: the message carries the marker's index,
// and the marker's map data carries the message's entry. The recipient is the map's owner, not an
// operand.
void MarkerMessage(const Operands& x, Results& put)
{
    const std::int32_t* a = x.a;
    CSeamarker* marker = MarkerAt(a[2]);
    std::uint8_t* map = marker ? marker->GetMapData() : nullptr;
    // Covers both an index without a marker and a marker without map data. Nothing is posted in
    // either case.
    if (map == nullptr)
    {
        put(a[3], -1);
        return;
    }
    CNachricht message = Message(marker->kind == 2 ? 10 : 9, a[0], a[1]);
    message.SetU16(0, static_cast<std::uint16_t>(a[2]));
    const std::uint16_t entry = CNachrichtenListe::Get().Add(marker->MapOwner(), message);
    // This has to follow the Add, which supplies the entry number.
    marker->SetDataU16(10, entry);
    put(a[3], entry);
}
} // namespace

// The controller can be null, so the cases that use it test it first; the net game is fetched once
// for all cases.
Outcome Messages(std::uint32_t op, const Operands& x)
{
    const std::int32_t* a = x.a;
    Results put(x);
    InGameController* controller = g_pInGameController;
    NetGame& net = GetNetGame();
    switch (op)
    {
    case 115:
        return put(a[4], x.instance.PostLogMessage(static_cast<std::uint8_t>(a[0]), static_cast<std::uint32_t>(a[1]),
                                                   static_cast<std::uint32_t>(a[2]), static_cast<std::uint32_t>(a[3])));
    case 159:
    {
        // The category comes from a1, which also names the result variable; a4 is not read.
        CNachricht message = Message(static_cast<std::uint16_t>(101 + a[5]), a[1] & 0xFF, a[2]);
        message.SetText1(x.instance.MissionText(static_cast<std::uint32_t>(a[3])));
        message.SetText2(x.instance.MissionText(static_cast<std::uint32_t>(a[2])));
        return put(a[1], Add(a[0], message));
    }
    case 160:
    {
        // The entry number returned by Add is dropped, since this row has no result variable.
        CNachricht message = Message(7, 0, a[1]);
        message.parameters[0] = static_cast<std::uint8_t>(a[2]);
        Add(a[0], message);
        return put;
    }
    case 320:
    {
        // Parameter bytes 0-3 take a3, bytes 4-5 take a4 and bytes 6-7 take a5. Case 271 fills the
        // same layout but takes the last two from a marker's position.
        CNachricht message = Message(12, a[1], a[2]);
        message.SetU32(0, static_cast<std::uint32_t>(a[3]));
        message.SetU16(4, static_cast<std::uint16_t>(a[4]));
        message.SetU16(6, static_cast<std::uint16_t>(a[5]));
        return put(a[6], Add(a[0], message));
    }
    case 271:
    {
        const CSeamarker* marker = MarkerAt(a[4]);
        if (marker == nullptr)
            return put(a[5], -1);
        CNachricht message = Message(12, a[1], a[2]);
        message.SetU32(0, static_cast<std::uint32_t>(a[3]));
        message.SetU16(4, static_cast<std::uint16_t>(marker->WholeX()));
        message.SetU16(6, static_cast<std::uint16_t>(marker->WholeY()));
        return put(a[5], Add(a[0], message));
    }
    case 190:
        MarkerMessage(x, put);
        return put;
    case 373:
    {
        // Posted to the chronicle instead of to a trader. TownNews walks the same chain but looks
        // for types 311 and 312, so this record does not change its answer.
        CNachricht message = Message(314, 0, 0);
        message.parameters[0] = static_cast<std::uint8_t>(a[0]);
        return put(a[1], Add(CNachrichtenListe::Chronicle, message));
    }
    case 274:
        CNachrichtenListe::Get().Remove(a[0], static_cast<std::uint32_t>(a[1]));
        return put;
    case 395:
        return put(a[1], -1)(a[1], TownNews(a[0]));

    case 265:
        // Acts just on the machine whose local trader is a0. Negative values are refused before
        // the cast, because -1 would become 0xFFFFFFFF and could match an index of that value.
        if (a[0] < 0 || static_cast<std::uint32_t>(a[0]) != net.GetLocalTraderIndex())
            return put;
        net.PostMessage(0x14, static_cast<std::uint8_t>(a[0]), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFF);
        net.PostNotification(0x17, x.instance.slotId, static_cast<std::uint32_t>(a[0]),
                             static_cast<std::uint32_t>(a[1]));
        return put;
    case 322:
        net.PostMessage(static_cast<std::uint8_t>(a[0]), static_cast<std::uint8_t>(a[1]),
                        static_cast<std::uint32_t>(a[2]), static_cast<std::uint32_t>(a[3]),
                        static_cast<std::uint32_t>(a[4]));
        return put;
    case 403:
        net.PostMessage(4, static_cast<std::uint8_t>(a[0]), 0xFFFFFFFFu, 0xFFFFFFFFu, static_cast<std::uint32_t>(a[1]));
        return put;
    case 410:
        // Exactly 1 pauses; any other value resumes. The game state changes even without a
        // controller, and just the pause screen depends on one.
        if (a[0] == 1)
        {
            net.Pause();
            if (controller)
                controller->ShowPauseScreen();
        }
        else
        {
            net.Resume();
        }
        return put;

    case 323:
        if (!controller)
            return put;
        // Zero closes the tutorial and any other value opens it. The element's visibility is set
        // after opening, and a1 has no effect when closing.
        if (a[0] == 0)
            controller->CloseTutorial();
        else
        {
            controller->OpenTutorial();
            controller->ShowTutorialElement(a[1] == 1);
        }
        return put;
    case 324:
        if (controller)
        {
            // Both buttons are set on every call, and just the value 1 enables: a 2 disables.
            controller->EnableTutorialPrevButton(a[0] == 1);
            controller->EnableTutorialNextButton(a[1] == 1);
        }
        return put;
    case 328:
        // The view mode is this machine's; a network game keeps it out of the shared variables.
        return put(a[0], controller && !net.IsNetworkSession() && controller->GetMode() == 2 ? 1 : 0);
    case 377:
    {
        // Without a controller or in a network session both variables receive 0, so a screen
        // position that differs between machines does not enter the shared variables.
        std::int32_t sx = 0;
        std::int32_t sy = 0;
        if (controller && !net.IsNetworkSession())
            controller->GetSeaChartScreenPos(0x0A000000, sx, sy);
        return put(a[0], sx)(a[1], sy);
    }
    case 325:
        // The tutorial's music, by its entry; an entry the catalogue lacks is an empty name, which plays nothing.
        if (g_pSituationSoundPlayer)
            g_pSituationSoundPlayer->PlayScriptMusic(SoundManager::Get().GetStreamFile(16, a[0]));
        return put;
    case 329:
        if (g_pSituationSoundPlayer)
            g_pSituationSoundPlayer->BeginScriptMusic();
        return put;
    case 330:
        if (g_pSituationSoundPlayer)
            g_pSituationSoundPlayer->EndScriptMusic();
        return put;
    default:
        // No case matched, so no variable was written and nothing was posted.
        return Outcome::Unknown;
    }
}
} // namespace NMissionOpcodes
