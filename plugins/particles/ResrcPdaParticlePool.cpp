/*
 * Loads a particle pool from a PDA text file in an archive. Load maps the file and passes its text
 * to Parse, which cuts it into lines, splits each into tokens and feeds them to a small state
 * machine. Header lines must announce positions, their type and a count before the data is
 * accepted. The result is a layout 0 block of four floats per particle, and a file that cannot be
 * mapped raises an error.
 */
#include "ResrcPdaParticlePool.h"

#include "ErrorId.h"
#include "ParticlePlugIn.h"
#include "platform/win32/Messages.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace
{
constexpr const char* kPdaPoolSource = "ResrcPdaParticlePool.cpp";
// Characters beyond this are dropped up to the line's end; they do not start a new line.
constexpr std::size_t kPdaLineLength = 1023;
constexpr unsigned kPdaStride = 16;

// Numbers read as the C library reads them in its "C" locale, whatever locale the process has set.
locale_t PdaNumberLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

// A token without leading digits, or a missing one, reads as 0, so a count that cannot be read
// gives an empty pool.
long PdaInteger(const std::string& token)
{
    return strtol_l(token.c_str(), nullptr, 10, PdaNumberLocale());
}

float PdaFloat(const std::string& token)
{
    return static_cast<float>(strtod_l(token.c_str(), nullptr, PdaNumberLocale()));
}

bool PdaKeyword(const std::string& token, const char* keyword)
{
    return strcasecmp(token.c_str(), keyword) == 0;
}

// Blanks separate; tabs belong to the token. Quotes are dropped, and a quote after an opening one ends the
// token, blanks between them included.
std::vector<std::string> PdaTokens(std::string_view line)
{
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i == line.size())
            break;
        // A quote may open inside a token, and the closing one ends it: a"b c"d gives the two
        // tokens ab c and d. A quote left open runs to the end of the line.
        std::string token;
        bool quoted = false;
        for (; i < line.size(); ++i)
        {
            const char c = line[i];
            if (c == ' ' && !quoted)
                break;
            if (c == '"')
            {
                if (quoted)
                {
                    ++i;
                    break;
                }
                quoted = true;
                continue;
            }
            token += c;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

const std::string& PdaToken(const std::vector<std::string>& tokens, std::size_t index)
{
    // Static because a reference to it is returned; callers can thus ask for tokens a short line
    // lacks.
    static const std::string empty;
    return index < tokens.size() ? tokens[index] : empty;
}
} // namespace

CResrcPdaParticlePool::CResrcPdaParticlePool(const char* mappedName, ArcContainer* archive)
    : CResrcBaseParticlePool(mappedName, FLAG_SUSPENDED, 0, kPdaStride, 0), m_archive(archive)
{
}

void CResrcPdaParticlePool::Load()
{
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = arc_CreateMemMapped(m_archive, _ResrcName(), &data, &size);
    if (!mapped || !data)
    {
        // A mapping that came back without data must still be released before the throw.
        if (mapped)
            arc_ReleaseMemMapped(m_archive, mapped);
        std::string info = std::string("File: ") + (_ResrcName() ? _ResrcName() : "") + "\n";
        NParticleSystem::Throw(NGantrova::INVALID_FILE, kPdaPoolSource, __LINE__, info.c_str());
    }
    Parse(static_cast<const char*>(data), size);
    // Parse has copied all it needs into m_data, so the mapping can go.
    arc_ReleaseMemMapped(m_archive, mapped);
}

void CResrcPdaParticlePool::Parse(const char* text, std::size_t size)
{
    // Attribute and Type each judge just the next line that is not blank, then go back to Header
    // or give up. Done ignores the rest of the file.
    enum class EState
    {
        Header,
        Attribute,
        Type,
        Data,
        Done,
    };
    EState state = EState::Header;
    bool haveAttributes = false, haveTypes = false, haveCount = false;
    unsigned declared = 0;
    std::vector<float> records;

    auto takeLine = [&](std::string_view line)
    {
        const std::vector<std::string> tokens = PdaTokens(line);
        // A line of blanks alone is an empty line.
        if (tokens.empty())
            return;
        const std::string& first = PdaToken(tokens, 0);
        switch (state)
        {
        case EState::Header:
            if (PdaKeyword(first, "ATTRIBUTES"))
                state = EState::Attribute;
            else if (PdaKeyword(first, "TYPES"))
                state = EState::Type;
            else if (PdaKeyword(first, "NUMBER_OF_PARTICLES:"))
            {
                // Counted in 64 bits, so neither a negative count nor a huge one reaches the allocation.
                const long count = PdaInteger(PdaToken(tokens, 1));
                if (count > long(kMostParticles))
                {
                    char line[160];
                    std::snprintf(line, sizeof line, "PDA file %s: %ld particles are more than %u\n",
                                  _ResrcName() ? _ResrcName() : "", count, kMostParticles);
                    OutputDebugStringA(line);
                    // Also undoes a count accepted from an earlier line, so the pool ends up
                    // empty.
                    haveCount = false;
                    state = EState::Done;
                    break;
                }
                declared = count < 0 ? 0 : unsigned(count);
                haveCount = true;
            }
            else if (PdaKeyword(first, "BEGIN"))
            {
                const bool accepted =
                    PdaKeyword(PdaToken(tokens, 1), "DATA") && haveAttributes && haveTypes && haveCount;
                // A count of 0 must not enter Data: that state stores a record before it compares
                // with the count, and the copy at the end would then overrun an empty block.
                state = accepted && declared > 0 ? EState::Data : EState::Done;
            }
            break;
        case EState::Attribute:
            haveAttributes = PdaKeyword(first, "position");
            state = haveAttributes ? EState::Header : EState::Done;
            break;
        case EState::Type:
            haveTypes = PdaKeyword(first, "V");
            state = haveTypes ? EState::Header : EState::Done;
            break;
        case EState::Data:
            records.push_back(PdaFloat(first));
            records.push_back(PdaFloat(PdaToken(tokens, 1)));
            records.push_back(-PdaFloat(PdaToken(tokens, 2)));
            records.push_back(1.0f);
            // Stopping at the declared count keeps the records within the block allocated below.
            if (records.size() / 4 >= declared)
                state = EState::Done;
            break;
        case EState::Done:
            break;
        }
    };

    std::string line;
    // Runs one step past the end, where a made-up newline closes a last line that has none;
    // text[size] itself is not read.
    for (std::size_t i = 0; i <= size && state != EState::Done; ++i)
    {
        const char c = i < size ? text[i] : '\n';
        if (c == '\n' || c == '\0')
        {
            if (!line.empty())
                takeLine(line);
            line.clear();
        }
        else if (c != '\r' && line.size() < kPdaLineLength)
            line += c;
    }

    // The declared count sets the size, not the lines found: with 10 declared and 4 data lines,
    // the last 6 records stay all zero.
    m_count = haveCount ? declared : 0;
    m_stride = kPdaStride;
    m_layout = 0;
    m_data.reset(new std::uint8_t[std::size_t(m_count) * kPdaStride]());
    ClearFlag(FLAG_SUSPENDED);
    if (!records.empty())
        std::memcpy(m_data.get(), records.data(), records.size() * sizeof(float));
}
