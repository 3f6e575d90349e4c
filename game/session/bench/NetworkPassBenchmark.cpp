#include "../tests/FakeWire.h"

#include "ByteWriter.h"
#include "NetGame.h"

#include <benchmark/benchmark.h>

namespace
{
// A host whose passes the benchmark runs itself, on the in-process wire.
class CPassHost : public NetGame
{
public:
    explicit CPassHost(CFakeWire& wire) : library(wire) { SetNetworkLibrary(&library); }
    ~CPassHost() override { CloseSession(); }
    CFakeWire::CLibrary library;

protected:
    bool StartNetThread() override { return true; }
};

CFakeWire::Bytes FullMessage(std::uint32_t client)
{
    CommandPacket packet;
    for (std::uint32_t i = 0; i < CommandPacket::Capacity; ++i)
        (void)packet.Append(CommandRecord{150, client, i, 0, 0});
    CByteWriter out;
    packet.WriteMessage(out);
    return out.Take();
}

// Seven clients each send one full message of 52 commands; the host takes them all in its first pass, its
// frame hands them on checked, and it sends one merged packet a pass, so the 364 commands leave in seven
// further passes, none of which sleeps.
void BM_HostPassesSevenClientsFullMessages(benchmark::State& state)
{
    CFakeWire wire;
    CPassHost host(wire);
    host.HostGame(8, u"Bench");
    std::vector<std::uint32_t> peers;
    std::vector<CFakeWire::Bytes> messages;
    for (std::uint32_t client = 1; client <= 7; ++client)
    {
        peers.push_back(wire.JoinRaw());
        messages.push_back(FullMessage(client));
        host.NetworkPass();
    }
    std::int64_t passes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (std::size_t i = 0; i < peers.size(); ++i)
            wire.SendToHost(peers[i], messages[i]);
        state.ResumeTiming();
        host.NetworkPass();
        host.HandOnCommands();
        passes += 2;
        while (host.NetworkPass() && host.GetMergedPacket() && host.GetMergedPacket()->Count() != 0)
            ++passes;
        state.PauseTiming();
        for (std::uint32_t peer : peers)
            while (wire.ReceiveFromHost(peer))
            {
            }
        {
            CPacketLock::CGuard guard(host.GetIncomingLock(), true);
            host.GetIncoming().Clear();
        }
        state.ResumeTiming();
    }
    state.counters["passes"] = benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kIsRate);
    state.counters["commands"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 7 * 52, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HostPassesSevenClientsFullMessages);
} // namespace
