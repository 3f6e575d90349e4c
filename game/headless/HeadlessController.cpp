/*
 * Empties the session's notification queue once the frame's commands have run.
 */
#include "HeadlessController.h"

#include "NetGame.h"
#include "NotificationQueue.h"

void CHeadlessController::EndFrame(NetGame& session)
{
    session.GetNotifications().Clear();
}
