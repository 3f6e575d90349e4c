#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace NSoak
{
// A LAN game around the soaked program (--lan), on this machine: the program hosts it and a headless client joins
// and plays its own house in the shared game, or a headless host plays it and the program joins; at frames drawn
// from the seed the headless peer vanishes (killed, no goodbye) and a peer that sends nonsense joins. Frames count
// within the program's first start.
struct SLanPlan
{
    bool on = false;
    bool join = false;     // the program joins a headless host
    int vanishFrame = 0;   // 0: the headless peer stays
    int nonsenseFrame = 0; // 0: no nonsense peer
    std::uint16_t gamePort = 0;
    std::uint16_t searchPort = 0;
};

SLanPlan PlanLan(std::uint32_t seed, int frames);
// The network settings of the run's programs: its own free ports, a search that stays on 127.0.0.1.
bool WriteLanSettings(const SLanPlan& plan, const std::filesystem::path& folder);

class CSoakLan
{
public:
    CSoakLan(const SLanPlan& plan, const std::filesystem::path& folder, std::uint32_t seed);
    ~CSoakLan();
    CSoakLan(const CSoakLan&) = delete;
    CSoakLan& operator=(const CSoakLan&) = delete;

    // Once the title's set-up has opened its local session: the program's session becomes a network host for
    // three and the headless client is started and waited for, or the headless host is started and the program
    // joins it (wall time, the frame stands meanwhile). Says what failed; empty when the peers are in.
    std::string Host();
    bool Hosted() const { return m_hosted; }
    // Each frame of the first start: the vanishing and the nonsense at their frames, and the peers' ends. Says
    // what failed: a peer that crashed, a client that ended while the host still played with it, a program
    // whose host vanished that plays on without a word.
    std::string OnFrame(int frame, bool inGame);
    // A box that tells the player the host is gone, once it is.
    bool ExpectsBox(const std::string& box);
    // The program has ended: the client, told that its host is gone, must end by itself, and no peer crashed.
    std::string Finish();
    // The peers' last lines, for a failure's report.
    std::string PeerTail() const;

private:
    pid_t Start(const std::string& name, const std::vector<std::string>& arguments);
    std::string Join();
    std::string Reap(pid_t& pid, const char* who, bool killedByUs, bool endAllowed);

    SLanPlan m_plan;
    std::filesystem::path m_folder;
    std::uint32_t m_seed;
    bool m_hosted = false;
    bool m_over = false;
    bool m_vanished = false;
    bool m_boxSeen = false;
    bool m_menusBack = false;
    std::chrono::steady_clock::time_point m_vanishedAt;
    std::chrono::steady_clock::time_point m_sessionEndedAt;
    // The headless peer: the client, or the host the program joined.
    pid_t m_client = 0;
    pid_t m_nonsense = 0;
};

// The nonsense peer's own process (vendral_soak --nonsense-peer PORT SEED): joins the game on 127.0.0.1:PORT,
// sends seeded nonsense (random bytes, counts that lie, commands of every kind with random arguments, a flood,
// bare datagrams) and vanishes without a goodbye. 0 when it could send; it never judges the host.
int RunNonsensePeer(std::uint16_t port, std::uint32_t seed);
} // namespace NSoak
