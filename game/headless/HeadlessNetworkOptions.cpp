/*
 * Parses the LAN and trace options, one name and value per call, on behalf of
 * ParseHeadlessOptions, which asks here before it tries its own options. The return value says
 * whether the name belongs here, and `ok` whether its value was accepted. A field is written after
 * its value has passed the checks, so a refused value changes nothing but `ok` and the error line.
 */
#include "HeadlessOptions.h"

namespace
{
// Four decimal parts of 0 to 255: no host names, so nothing is looked up and only the given address is reached.
bool IsDottedAddress(const std::string& text)
{
    std::size_t start = 0;
    for (int part = 0; part < 4; ++part)
    {
        // The last part runs to the end of the text, so a fifth number is not cut off but stays in
        // it: "1.2.3.4.5" gives "4.5" as the last part, which the digit check then refuses.
        const std::size_t end = part == 3 ? text.size() : text.find('.', start);
        if (end == std::string::npos || end == start || end - start > 3)
            return false;
        std::uint64_t number = 0;
        if (!ParseHeadlessNumber(text.substr(start, end - start), 255, number))
            return false;
        start = end + 1;
    }
    return true;
}
} // namespace

bool ParseNetworkOption(const std::string& name, const std::string& value, SHeadlessOptions& options, bool& ok,
                        std::string& error)
{
    ok = true;
    std::uint64_t number = 0;
    if (name == "--host")
    {
        if (!ParseHeadlessNumber(value, SHeadlessOptions::MaxPlayers, number) || number < 2)
        {
            ok = false;
            error = HeadlessRefusal("--host takes the number of players from 2 to 8, not \"" + value + "\"");
        }
        else
            options.hostPlayers = static_cast<std::uint8_t>(number);
    }
    else if (name == "--join")
    {
        const std::size_t colon = value.rfind(':');
        if (colon == std::string::npos || !IsDottedAddress(value.substr(0, colon)) ||
            !ParseHeadlessNumber(value.substr(colon + 1), 65535, number) || number == 0)
        {
            ok = false;
            error =
                HeadlessRefusal("--join takes the host's address and port as 127.0.0.1:47624, not \"" + value + "\"");
        }
        else
        {
            options.joinAddress = value.substr(0, colon);
            options.joinPort = static_cast<std::uint16_t>(number);
        }
    }
    else if (name == "--name")
    {
        const std::size_t comma = value.find(',');
        // Exactly one comma with text on both sides: "Jan,Vendral" passes, while ",Vendral",
        // "Jan," and "Jan,van,Vendral" are refused.
        if (comma == std::string::npos || comma == 0 || comma + 1 == value.size() ||
            value.find(',', comma + 1) != std::string::npos)
        {
            ok = false;
            error =
                HeadlessRefusal("--name takes the first name and the house name as Jan,Vendral, not \"" + value + "\"");
        }
        else
        {
            options.firstName = value.substr(0, comma);
            options.houseName = value.substr(comma + 1);
        }
    }
    else if (name == "--trace")
    {
        if (value.empty())
        {
            ok = false;
            error = HeadlessRefusal("--trace needs the file the debugger output goes into");
        }
        else
            options.traceFile = value;
    }
    else
        return false;
    return true;
}
