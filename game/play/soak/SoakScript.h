#pragma once

// A soak run's input as a script: what it pushed, at which frame of which start of the program, one step a line,
// so that a failure found from a seed plays again as a scripted run.
//
//     # vendral_soak seed 17
//     start
//     12 click 512 384 1
//     14 drag 100 100 300 300 1
//     15 wheel 512 384 -1
//     16 key 41
//     17 text Anna
//
// Frames count from 1 at each start; a line that begins with '#' is a comment.

#include <cstdint>
#include <string>
#include <vector>

namespace NSoak
{
struct SSoakStep
{
    enum class EKind
    {
        Start,
        Click,
        Drag,
        Wheel,
        Key,
        Text,
    };
    EKind kind = EKind::Start;
    int frame = 0;
    int x = 0;
    int y = 0;
    int toX = 0;
    int toY = 0;
    // Click and drag: the mouse button (1 left, 2 middle, 3 right); wheel: the turns; key: the SDL scancode.
    int value = 0;
    std::string text;

    bool operator==(const SSoakStep&) const = default;
};

// The longest typed text of one step, and the bounds of what a line may hold.
constexpr std::size_t kMaxSoakText = 32;
constexpr int kMaxSoakCoordinate = 8192;
constexpr int kMaxSoakScancode = 511;
constexpr int kMaxSoakWheel = 16;

// One step as its line, without the line end.
std::string SoakStepLine(const SSoakStep& step);
// The whole script: the comment lines of the header, then one line a step.
std::string WriteSoakScript(const std::vector<std::string>& header, const std::vector<SSoakStep>& steps);
// Reads a script; on a line it cannot take, false with the line's number and why in error, and steps as they were.
// Frames run forward within a start, and every step follows a start.
bool ReadSoakScript(const std::string& text, std::vector<SSoakStep>& steps, std::string& error);
} // namespace NSoak
