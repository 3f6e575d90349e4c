#pragma once

class CEreignisListe;

// Gives the queue one handler for every world event type that has one; types left without stay on the queue's
// path for unknown entries.
void RegisterWorldEventHandlers(CEreignisListe& queue);
