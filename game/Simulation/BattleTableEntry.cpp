/*
 * Moves an entry out of the harbour list into the sea list.
 */
#include "BattleTableEntry.h"

#include "SeaListHead.h"

void BattleTableEntry::TickInHarbour()
{
    Unlink();
    InsertSorted(&g_SeaList);
}
