#pragma once

#include "SoakScript.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace NSoak
{
// The damaged name of a run whose damage may hit any file (an archive's bytes).
constexpr const char* kAnyFileNamed = "*";

struct SSoakSettings
{
    std::uint32_t seed = 1;
    // The frames of the whole run, over every start of the program.
    int frames = 2000;
    // The run's own folder: the copy of the sample world it plays on, its script, trace and terminal files.
    std::filesystem::path folder;
    // When given, the steps played instead of random ones.
    std::vector<SSoakStep> replay;
    bool replaying = false;
    // The base name of the file damaged before the run: a box that names it is the sound answer, not a fault
    // (kAnyFileNamed: any box that asks for the game to be reinstalled).
    std::string damagedName;
    // Bounds: the wall time of one frame, no frame at all (a hang), frames of a screen of one colour, and terminal
    // lines in one simulated second.
    double frameSeconds = 10.0;
    double hangSeconds = 60.0;
    int blankFrames = 500;
    int terminalLines = 40;
    // The kind of file damaged, when one was asked for ("save" among them); written into the script for the replay.
    std::string damagedKind;
    // Given, the run saves its game as "good" and "soak" once the road has reached it, damages "soak" with this (it
    // says how), ends the program and loads "soak" from the title. The save left out of the load menu, or its load
    // refused, is the sound answer; "good" must stay as it was written.
    std::function<std::string(const std::filesystem::path&)> damageSave;
    // Kills the program inside a write of this file once the file is there whole ("options", "halloffame",
    // "save"); the earlier file is kept beside it as "<file>.earlier" for the check.
    std::string kill;
    // The first start plays a LAN game that the program hosts on 127.0.0.1 (SoakLan.h).
    bool lan = false;
    // A replay's frames of the vanishing and the nonsense, as its script's head names them (-1: none named).
    int lanVanishFrame = -1;
    int lanNonsenseFrame = -1;
};

// The file each kind of kill writes, as the game names it.
std::string KilledFileName(const std::string& kill);

// Plays the real program in this process, in the run's folder, and says what failed: empty when nothing did. The
// steps it pushed are in the folder's "run.soak" as they go, so that a crash leaves them too.
std::string RunSoak(const SSoakSettings& settings);

// Copies the sample world's archives and logos from the folder the build made into the run's folder.
bool PrepareSoakFolder(const std::filesystem::path& sampleWorld, const std::filesystem::path& folder);
} // namespace NSoak
