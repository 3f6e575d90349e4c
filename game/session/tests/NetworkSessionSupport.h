#pragma once

#include "ByteReader.h"
#include "ByteWriter.h"
#include "FakeWire.h"
#include "MessageSink.h"
#include "SessionFakes.h"
#include "platform/win32/Messages.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A session on the fake wire. Without a thread the test drives the network passes itself, so that each
// pass can be looked at; with one, host and clients run as the game runs them.
class CWireNetGame : public NetGame
{
public:
    explicit CWireNetGame(CFakeWire& wire, bool threaded = false) : library(wire), m_threaded(threaded)
    {
        SetNetworkLibrary(&library);
        SetWorld(&world);
        SetMessageTexts(&texts);
    }
    CWireNetGame(CFakeWire& wire, CFakeWire::CLibrary& own, bool threaded) : library(wire), m_threaded(threaded)
    {
        SetNetworkLibrary(&own);
        SetWorld(&world);
        SetMessageTexts(&texts);
    }
    ~CWireNetGame() override { CloseSession(); }

    CFakeWire::CLibrary library;
    CFakeWorld world;
    CFakeTexts texts;
    bool threadStarts = true;

protected:
    bool StartNetThread() override { return m_threaded ? NetGame::StartNetThread() : threadStarts; }

private:
    bool m_threaded;
};

// A carried command type that no handler runs; a1 tells the commands apart.
inline CommandRecord Numbered(std::uint32_t n)
{
    return CommandRecord{150, n, 0, 0, 0};
}

// What a client sends: header, 0xFFFF for the client number, the count and the commands.
inline CFakeWire::Bytes ClientMessage(const std::vector<std::uint32_t>& numbers, std::uint32_t tick = 0)
{
    CByteWriter out;
    out.U32(0);
    out.U32(0);
    out.U32(tick);
    out.U16(0xFFFF);
    out.U16(static_cast<std::uint16_t>(numbers.size()));
    for (std::uint32_t n : numbers)
        Numbered(n).Write(out);
    return out.Take();
}

// What a host sends to one client.
inline CFakeWire::Bytes HostMessage(std::uint16_t client, std::uint32_t sequence,
                                    const std::vector<std::uint32_t>& numbers)
{
    CFakeWire::Bytes message = ClientMessage(numbers, sequence);
    message[12] = static_cast<std::uint8_t>(client);
    message[13] = static_cast<std::uint8_t>(client >> 8);
    return message;
}

struct DecodedMessage
{
    std::uint32_t word0, word2;
    std::uint16_t client, count;
    std::vector<std::uint32_t> numbers; // a1 of each command
    std::vector<std::uint32_t> stamps;  // the client of each sender stamp, which the numbers leave out
};

inline DecodedMessage Decode(const CFakeWire::Bytes& bytes)
{
    CByteReader in(bytes);
    DecodedMessage m{};
    m.word0 = in.U32();
    in.U32();
    m.word2 = in.U32();
    m.client = in.U16();
    m.count = in.U16();
    for (std::size_t i = 0; i < m.count; ++i)
    {
        const CommandRecord r = CommandRecord::Read(in);
        (r.type == SysCmdCommandSender ? m.stamps : m.numbers).push_back(r.a1);
    }
    return m;
}

// The a1 of every command that has arrived in the session's incoming packet, the sender stamps left out; the
// packet is emptied as the pump would empty it.
inline std::vector<std::uint32_t> DrainIncoming(NetGame& session)
{
    CPacketLock::CGuard guard(session.GetIncomingLock(), session.IsNetworkSession());
    std::vector<std::uint32_t> numbers;
    for (const CommandPacket* p = &session.GetIncoming(); p; p = p->Overflow())
        for (std::size_t i = 0; i < p->Count(); ++i)
            if (p->Slot(i).type != SysCmdCommandSender)
                numbers.push_back(p->Slot(i).a1);
    session.GetIncoming().Clear();
    return numbers;
}

// Waits in real time, for what another thread does, until the condition holds; false after five seconds.
inline bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Hands the host's commands on until both machines have received at least `count` commands; what each received,
// in the order it arrived. False when that takes longer than WaitFor allows.
template <typename Host>
bool ReceiveOnBoth(Host& host, NetGame& client, std::size_t count, std::vector<std::uint32_t>& onHost,
                   std::vector<std::uint32_t>& onClient)
{
    return WaitFor(
        [&]
        {
            host.HandOnCommands();
            for (std::uint32_t n : DrainIncoming(host))
                onHost.push_back(n);
            for (std::uint32_t n : DrainIncoming(client))
                onClient.push_back(n);
            return onHost.size() >= count && onClient.size() >= count;
        });
}

inline std::vector<std::uint32_t> Range(std::uint32_t first, std::uint32_t count)
{
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t i = 0; i < count; ++i)
        numbers.push_back(first + i);
    return numbers;
}

inline std::uint16_t AnnouncedU16(const NetGame& session, std::size_t offset)
{
    const std::vector<std::uint8_t>& block = session.GetInfoBlock();
    return static_cast<std::uint16_t>(block.at(20 + offset) | block.at(21 + offset) << 8);
}
