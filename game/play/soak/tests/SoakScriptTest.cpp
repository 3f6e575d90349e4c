/*
 * Checks the text form of recorded input steps in both directions. The first test writes a list of
 * steps, compares the exact text, then reads that text back into equal steps. The second feeds the
 * reader broken text and expects a refusal with an exact message. Both build their steps through
 * one helper and compare whole steps with ==.
 */
#include "SoakScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using NSoak::SSoakStep;

// The button, wheel or key number comes after the drag's target, so a click passes two zeros
// before its button. Fields a kind has no use for stay zero, as the steps read back must equal
// these in every field.
SSoakStep Step(SSoakStep::EKind kind, int frame, int x = 0, int y = 0, int toX = 0, int toY = 0, int value = 0,
               std::string text = {})
{
    SSoakStep step;
    step.kind = kind;
    step.frame = frame;
    step.x = x;
    step.y = y;
    step.toX = toX;
    step.toY = toY;
    step.value = value;
    step.text = std::move(text);
    return step;
}
} // namespace

// What a run wrote is what its replay plays: every kind of step, over two starts of the program.
TEST(SoakScript, AWrittenScriptReadsBackStepForStep)
{
    // Frames may repeat, as the two steps at 12 do, but not fall within one start. The second
    // start begins the count anew, so frame 3 may follow 17.
    const std::vector<SSoakStep> steps = {
        Step(SSoakStep::EKind::Start, 0),
        Step(SSoakStep::EKind::Click, 12, 512, 384, 0, 0, 1),
        Step(SSoakStep::EKind::Drag, 12, 0, 767, 1023, 0, 3),
        Step(SSoakStep::EKind::Wheel, 15, 10, 20, 0, 0, -1),
        Step(SSoakStep::EKind::Key, 16, 0, 0, 0, 0, 41),
        Step(SSoakStep::EKind::Text, 17, 0, 0, 0, 0, 0, "Anna9Z"),
        Step(SSoakStep::EKind::Start, 0),
        Step(SSoakStep::EKind::Click, 3, 1, 2, 0, 0, 2),
    };
    const std::string text = NSoak::WriteSoakScript({"vendral_soak seed 17"}, steps);
    EXPECT_EQ(text, "# vendral_soak seed 17\nstart\n12 click 512 384 1\n12 drag 0 767 1023 0 3\n15 wheel 10 20 -1\n"
                    "16 key 41\n17 text Anna9Z\nstart\n3 click 1 2 2\n");
    std::vector<SSoakStep> read;
    std::string error;
    ASSERT_TRUE(NSoak::ReadSoakScript(text, read, error)) << error;
    EXPECT_EQ(read, steps);
    // Line ends of another system and blank lines change nothing.
    std::string crlf;
    // Each line end becomes two, so every line is followed by one holding only a carriage return.
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n\r\n") : std::string(1, c);
    // Without this, steps left from the first read could pass for the second's result.
    read.clear();
    ASSERT_TRUE(NSoak::ReadSoakScript(crlf, read, error)) << error;
    EXPECT_EQ(read, steps);
}

// A script is outside bytes: a line it cannot take refuses the whole of it, names the line, and leaves the steps.
TEST(SoakScript, ABrokenLineIsRefusedWithItsNumber)
{
    // Words split at single spaces: "5  click 1 2 1" gives an empty step name and four values.
    // Frame 0 counts as no frame number.
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"12 click 1 2 1\n", "line 1: a step before the first start"},
        {"start\nclick 1 2 1\n", "line 2: no frame number"},
        {"start\n5 click 1 2 1\n4 key 41\n", "line 3: frame 4 before the frame of the step above"},
        {"start\n5 click 1 2\n", "line 2: no step \"click\" of 2 values"},
        {"start\n5 jump 1\n", "line 2: no step \"jump\" of 1 values"},
        {"start\n5 click 1 2 4\n", "line 2: a value out of range in \"5 click 1 2 4\""},
        {"start\n5 click -1 2 1\n", "line 2: a value out of range in \"5 click -1 2 1\""},
        {"start\n5 click 8193 2 1\n", "line 2: a value out of range in \"5 click 8193 2 1\""},
        {"start\n5 wheel 1 2 0\n", "line 2: a value out of range in \"5 wheel 1 2 0\""},
        {"start\n5 key 0\n", "line 2: a value out of range in \"5 key 0\""},
        {"start\n5 key 99999999999\n", "line 2: a value out of range in \"5 key 99999999999\""},
        {"start\n5 key 4x\n", "line 2: a value out of range in \"5 key 4x\""},
        {"start\n5 text \n", "line 2: a value out of range in \"5 text \""},
        {"start\n5 text abcdefghijklmnopqrstuvwxyzabcdefg\n",
         "line 2: a value out of range in \"5 text abcdefghijklmnopqrstuvwxyzabcdefg\""},
        {"start\n5 text a\xe9\n", "line 2: a value out of range in \"5 text a\xe9\""},
        {"start\n5  click 1 2 1\n", "line 2: no step \"\" of 4 values"},
        {"start\n0 key 41\n", "line 2: no frame number"},
    };
    for (const auto& c : cases)
    {
        // A list that starts with a step shows whether a refused read cleared or added to it; an
        // empty one would hide the clearing.
        std::vector<SSoakStep> steps = {Step(SSoakStep::EKind::Key, 9, 0, 0, 0, 0, 7)};
        const std::vector<SSoakStep> before = steps;
        std::string error;
        EXPECT_FALSE(NSoak::ReadSoakScript(c.text, steps, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(steps, before) << c.text;
    }
}
