/*
 * Forwards input-method events to the window manager held in g_pWindowManager. The pointer is
 * tested on each call, so an event that arrives while there is no manager is dropped. Only the
 * start of a composition reports back: its result is the manager's answer, or false when there is
 * none.
 */
#include "InputHandler.h"

#include "LibraryGlobals.h"
#include "WindowManager.h"

namespace NK2dLib
{
bool CInputHandler::OnStartComposition(const SCompositionRecord& record)
{
    return g_pWindowManager && g_pWindowManager->OnImeStartComposition(record);
}

void CInputHandler::OnComposition(const SCompositionRecord& record)
{
    if (g_pWindowManager)
        g_pWindowManager->OnImeComposition(record);
}

void CInputHandler::OnEndComposition(const SCompositionRecord& record)
{
    if (g_pWindowManager)
        g_pWindowManager->OnImeEndComposition(record);
}

void CInputHandler::OnOpenCandidate(const SCandidateRecord& record)
{
    if (g_pWindowManager)
        g_pWindowManager->OnImeOpenCandidate(record);
}

void CInputHandler::OnChangeCandidate(const SCandidateRecord& record)
{
    if (g_pWindowManager)
        g_pWindowManager->OnImeChangeCandidate(record);
}

void CInputHandler::OnCloseCandidate(const SCandidateRecord& record)
{
    if (g_pWindowManager)
        g_pWindowManager->OnImeCloseCandidate(record);
}
} // namespace NK2dLib
