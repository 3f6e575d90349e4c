#include "WatchEvents.h"

#include "MissionHandler.h"
#include "SeaObject.h"

void NotifyWatchers(const SeaObject& object, std::uint32_t bit, std::uint32_t first, std::uint32_t second,
                    std::uint32_t third)
{
    // The instance may end its watch while it is told, so the next watch is taken first.
    for (SeaEventWatch* watch = object.eventWatches; watch != nullptr;)
    {
        SeaEventWatch* next = watch->next;
        if ((watch->mask & bit) != 0)
        {
            MissionEvent event;
            event.words[0] = MissionEvent::KindWorldEvent;
            event.words[1] = bit;
            event.words[2] = first;
            event.words[3] = second;
            event.words[4] = third;
            MissionHandler::Get().SendEvent(watch->instance, event);
        }
        watch = next;
    }
}
