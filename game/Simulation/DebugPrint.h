#pragma once

// The simulation's diagnostic trace. It does nothing, and nothing may come to depend on it.
template <typename... Args> inline void DebugPrint(const char* /*format*/, Args&&... /*args*/) {}
