/*
 * Turns soak steps into script text and back, one step a line. Writing joins a step's frame, kind
 * word and values with single blanks; reading splits a line at those blanks, picks the kind by its
 * word and count of values, then checks each value against its bounds. Writing checks nothing, so
 * only steps within the reader's bounds survive the round trip. The kind words and the order of
 * values stand in both directions and must change together.
 */
#include "SoakScript.h"

#include <charconv>
#include <sstream>

namespace NSoak
{
namespace
{
const char* KindName(SSoakStep::EKind kind)
{
    switch (kind)
    {
    case SSoakStep::EKind::Start:
        return "start";
    case SSoakStep::EKind::Click:
        return "click";
    case SSoakStep::EKind::Drag:
        return "drag";
    case SSoakStep::EKind::Wheel:
        return "wheel";
    case SSoakStep::EKind::Key:
        return "key";
    case SSoakStep::EKind::Text:
        return "text";
    }
    return "?";
}

bool IsTypedCharacter(char c)
{
    // Blank is shut out because it parts words. Bytes from 0x80 up fail whether char is signed
    // (negative) or unsigned (above 0x7F).
    return c > ' ' && c < 0x7F;
}

// The words of a line, split at single blanks.
std::vector<std::string> SoakWords(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    // The <= lets a trailing blank yield a last empty word: "17 text " gives "17", "text" and "".
    // Two blanks in a row likewise give an empty word, which changes the count the reader goes by.
    while (at <= line.size())
    {
        const std::size_t blank = line.find(' ', at);
        const std::size_t end = blank == std::string::npos ? line.size() : blank;
        words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// Takes a whole decimal word within low and high, both included; value is written only on success.
bool SoakNumber(const std::string& word, int low, int high, int& value)
{
    // Eleven characters hold the longest int, "-2147483648".
    if (word.empty() || word.size() > 11)
        return false;
    int parsed = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), parsed);
    // from_chars stops at the first character it can't use, so "12x" parses as 12 and is refused
    // only because end falls short of the word's end.
    if (error != std::errc() || end != word.data() + word.size() || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}
} // namespace

std::string SoakStepLine(const SSoakStep& step)
{
    // A start carries no frame: the count begins again there.
    if (step.kind == SSoakStep::EKind::Start)
        return "start";
    std::string line = std::to_string(step.frame) + " " + KindName(step.kind);
    switch (step.kind)
    {
    case SSoakStep::EKind::Click:
    case SSoakStep::EKind::Wheel:
        line += " " + std::to_string(step.x) + " " + std::to_string(step.y) + " " + std::to_string(step.value);
        break;
    case SSoakStep::EKind::Drag:
        line += " " + std::to_string(step.x) + " " + std::to_string(step.y) + " " + std::to_string(step.toX) + " " +
                std::to_string(step.toY) + " " + std::to_string(step.value);
        break;
    case SSoakStep::EKind::Key:
        line += " " + std::to_string(step.value);
        break;
    case SSoakStep::EKind::Text:
        // The text goes out unquoted, so it reads back as one word only if it holds no blank.
        line += " " + step.text;
        break;
    case SSoakStep::EKind::Start:
        break;
    }
    return line;
}

std::string WriteSoakScript(const std::vector<std::string>& header, const std::vector<SSoakStep>& steps)
{
    std::string text;
    for (const std::string& line : header)
        text += "# " + line + "\n";
    for (const SSoakStep& step : steps)
        text += SoakStepLine(step) + "\n";
    return text;
}

bool ReadSoakScript(const std::string& text, std::vector<SSoakStep>& steps, std::string& error)
{
    // Steps gather here and reach the caller only after the last line is taken, so a refusal
    // leaves the caller's steps alone.
    std::vector<SSoakStep> read;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool started = false;
    int lastFrame = 0;
    // Holds number by reference, so it names the line being read; comment and empty lines count
    // too.
    const auto refuse = [&error, &number](const std::string& why)
    {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line))
    {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> words = SoakWords(line);
        SSoakStep step;
        if (words.size() == 1 && words[0] == "start")
        {
            read.push_back(step);
            started = true;
            // Frames begin again, so a first step at frame 5 is fine after a start that ended at
            // frame 900.
            lastFrame = 0;
            continue;
        }
        if (!started)
            return refuse("a step before the first start");
        // Two words at least are also what makes words[1] and the size() - 2 below valid.
        if (words.size() < 2 || !SoakNumber(words[0], 1, 1 << 30, step.frame))
            return refuse("no frame number");
        // An equal frame passes, so several steps may share one frame.
        if (step.frame < lastFrame)
            return refuse("frame " + words[0] + " before the frame of the step above");
        const std::string& kind = words[1];
        // The 2 stands for the frame and the kind: "14 drag 100 100 300 300 1" has 7 words, hence
        // 5 values.
        const auto numbers = [&words](std::size_t count) { return words.size() == count + 2; };
        bool taken = false;
        if (kind == "click" && numbers(3))
        {
            step.kind = SSoakStep::EKind::Click;
            taken = SoakNumber(words[2], 0, kMaxSoakCoordinate, step.x) &&
                    SoakNumber(words[3], 0, kMaxSoakCoordinate, step.y) && SoakNumber(words[4], 1, 3, step.value);
        }
        else if (kind == "drag" && numbers(5))
        {
            step.kind = SSoakStep::EKind::Drag;
            taken = SoakNumber(words[2], 0, kMaxSoakCoordinate, step.x) &&
                    SoakNumber(words[3], 0, kMaxSoakCoordinate, step.y) &&
                    SoakNumber(words[4], 0, kMaxSoakCoordinate, step.toX) &&
                    SoakNumber(words[5], 0, kMaxSoakCoordinate, step.toY) && SoakNumber(words[6], 1, 3, step.value);
        }
        else if (kind == "wheel" && numbers(3))
        {
            step.kind = SSoakStep::EKind::Wheel;
            // The range spans zero, so a wheel step of no turns needs its own test.
            taken = SoakNumber(words[2], 0, kMaxSoakCoordinate, step.x) &&
                    SoakNumber(words[3], 0, kMaxSoakCoordinate, step.y) &&
                    SoakNumber(words[4], -kMaxSoakWheel, kMaxSoakWheel, step.value) && step.value != 0;
        }
        else if (kind == "key" && numbers(1))
        {
            step.kind = SSoakStep::EKind::Key;
            taken = SoakNumber(words[2], 1, kMaxSoakScancode, step.value);
        }
        else if (kind == "text" && numbers(1))
        {
            step.kind = SSoakStep::EKind::Text;
            step.text = words[2];
            // An empty text can get this far, since a trailing blank after "text" counts as a
            // value.
            taken = !step.text.empty() && step.text.size() <= kMaxSoakText;
            for (char c : step.text)
                taken = taken && IsTypedCharacter(c);
        }
        else
            return refuse("no step \"" + kind + "\" of " + std::to_string(words.size() - 2) + " values");
        if (!taken)
            return refuse("a value out of range in \"" + line + "\"");
        lastFrame = step.frame;
        read.push_back(std::move(step));
    }
    steps = std::move(read);
    return true;
}
} // namespace NSoak
