#pragma once

#include <functional>

// Runs the game; a loader exception that nothing else caught is shown in a message box ("Exception in <source
// file> : <message>", caption "Exception", error icon) and the program goes on to its ordinary shut-down.
// Returns the run's result, or 0 after a shown exception.
int RunShowingLoaderErrors(const std::function<int()>& run);
