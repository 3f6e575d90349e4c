#include "SoakLan.h"

#include "ByteWriter.h"
#include "ClientCommandRules.h"
#include "CommandRecord.h"
#include "NetGame.h"
#include "Network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace NSoak
{
namespace
{
constexpr std::uint32_t kLoopback = 0x7F000001u;
// The host waits this long of wall time for its client: a headless start mounts the data and builds no world.
constexpr auto kJoinWait = std::chrono::seconds(60);
// A client told that its host is gone ends within this time.
constexpr auto kClientEndWait = std::chrono::seconds(20);
// A program whose host is gone tells its player within this time (the network library's silence bound is 65 s),
// and at once once its session knows it.
constexpr auto kHostGoneWait = std::chrono::seconds(120);
constexpr auto kSessionGoneWait = std::chrono::seconds(10);
// The days a headless host plays before it ends the game itself (it plays them as fast as the stream goes, a year in
// some seconds): a seed whose host neither vanishes nor meets nonsense sees it end the game; the others play on.
constexpr const char* kShortHostDays = "60";
constexpr const char* kLongHostDays = "36500";

std::uint16_t FreeUdpPort(std::uint16_t other)
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(kLoopback);
        socklen_t length = sizeof address;
        std::uint16_t port = 0;
        if (socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        if (socket >= 0)
            ::close(socket);
        if (port != 0 && port != other)
            return port;
    }
    return 0;
}

std::filesystem::path ProgramFolder()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

std::string ReadTail(const std::filesystem::path& file, std::size_t lines)
{
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::size_t at = text.size();
    for (std::size_t seen = 0; at > 0 && seen <= lines;)
        if (text[--at] == '\n')
            ++seen;
    return text.substr(at == 0 ? 0 : at + 1);
}

std::string Describe(int status)
{
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "ended with status " + std::to_string(WEXITSTATUS(status));
}
} // namespace

SLanPlan PlanLan(std::uint32_t seed, int frames)
{
    std::mt19937 random(seed * 48271u + 11u);
    SLanPlan plan;
    plan.on = true;
    // The road into the game takes some 300 frames; what happens after it falls into the rest of the run.
    const int from = 400;
    const int to = std::max(from + 1, frames * 4 / 5);
    const auto frame = [&] { return std::uniform_int_distribution<int>(from, to)(random); };
    // Half of the seeds join a headless host; a quarter of each half: the peer stays, it vanishes, nonsense
    // comes, both.
    plan.join = seed % 8 >= 4;
    const int kind = static_cast<int>(seed % 4);
    if (kind == 1 || kind == 3)
        plan.vanishFrame = frame();
    if (kind == 2 || kind == 3)
        plan.nonsenseFrame = frame();
    plan.gamePort = FreeUdpPort(0);
    plan.searchPort = FreeUdpPort(plan.gamePort);
    return plan;
}

bool WriteLanSettings(const SLanPlan& plan, const std::filesystem::path& folder)
{
    if (plan.gamePort == 0 || plan.searchPort == 0)
        return false;
    char text[256];
    std::snprintf(text, sizeof text,
                  "[HKCU\\Software\\Keltrim\\Lanthorn]\nSearchAddress=127.0.0.1\nGamePort=dword:%08X\n"
                  "SearchPort=dword:%08X\nJoinTimeout=dword:%08X\n",
                  plan.gamePort, plan.searchPort, 10000u);
    const std::filesystem::path file = folder / "registry.ini";
    std::ofstream(file) << text;
    ::setenv("VENDRAL_REGISTRY", file.c_str(), 1);
    return true;
}

CSoakLan::CSoakLan(const SLanPlan& plan, const std::filesystem::path& folder, std::uint32_t seed)
    : m_plan(plan), m_folder(folder), m_seed(seed)
{
}

CSoakLan::~CSoakLan()
{
    for (pid_t pid : {m_client, m_nonsense})
        if (pid > 0)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
}

pid_t CSoakLan::Start(const std::string& name, const std::vector<std::string>& arguments)
{
    const std::filesystem::path folder = m_folder / name;
    std::filesystem::create_directories(folder);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string out = (folder / "program.txt").string();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // Only what a forked child of a threaded process may do, up to the new program.
    const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (file >= 0)
    {
        ::dup2(file, 1);
        ::dup2(file, 2);
        ::close(file);
    }
    if (::chdir(folder.c_str()) != 0)
        ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

std::string CSoakLan::Host()
{
    NetGame& session = GetNetGame();
    if (m_hosted || session.GetSessionMode() != NetGame::SessionLocal)
        return {};
    if (m_plan.join)
        return Join();
    m_hosted = true;
    const std::uint32_t opened = session.HostGame(3, u"Soak");
    if (opened != 1)
        return "the LAN game could not be hosted on port " + std::to_string(m_plan.gamePort) +
               " (the network library answered " + std::to_string(opened) + ")";
    m_client = Start("client", {(ProgramFolder() / "VendralHeadless").string(), "--join",
                                "127.0.0.1:" + std::to_string(m_plan.gamePort), "--trace", "trace.txt", "--name",
                                "Kai,Kaimann"});
    const auto deadline = std::chrono::steady_clock::now() + kJoinWait;
    while (session.GetRunningClientCount() < 1)
    {
        int status = 0;
        if (::waitpid(m_client, &status, WNOHANG) == m_client)
        {
            m_client = 0;
            return "the headless client " + Describe(status) + " before it joined";
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return "the headless client did not join within 60 s";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

std::string CSoakLan::Join()
{
    m_hosted = true;
    const bool shortGame = m_plan.vanishFrame == 0 && m_plan.nonsenseFrame == 0;
    m_client = Start("host", {(ProgramFolder() / "VendralHeadless").string(), "--host", "2", "--days",
                              shortGame ? kShortHostDays : kLongHostDays,
                              "--trace", "trace.txt", "--name", "Hanna,Hostede"});
    // The host prints its port once it listens; a join before that would find nobody.
    const auto deadline = std::chrono::steady_clock::now() + kJoinWait;
    while (ReadTail(m_folder / "host" / "program.txt", 20).find("hosting a game") == std::string::npos)
    {
        int status = 0;
        if (::waitpid(m_client, &status, WNOHANG) == m_client)
        {
            m_client = 0;
            return "the headless host " + Describe(status) + " before it listened";
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return "the headless host did not listen within 60 s";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    NetGame& session = GetNetGame();
    const std::uint32_t opened = session.JoinGame(kLoopback, m_plan.gamePort);
    if (opened != 1)
        return "the program could not open the network library to join (it answered " + std::to_string(opened) + ")";
    while (session.GetOwnNumber() == NetGame::OwnNumberJoinPending)
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return "the program's join of the headless host did not end within 60 s";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (session.GetOwnNumber() != NetGame::OwnNumberJoined)
        return "the program could not join the headless host (join error " + std::to_string(session.GetJoinError()) +
               ")";
    return {};
}

bool CSoakLan::ExpectsBox(const std::string& box)
{
    if (!m_plan.join || (!m_over && GetNetGame().IsNetworkSession()))
        return false;
    std::string lower = box;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("host") == std::string::npos)
        return false;
    m_boxSeen = true;
    std::ofstream(m_folder / "lan.txt", std::ios::app) << "the box: " << box << "\n";
    return true;
}

std::string CSoakLan::Reap(pid_t& pid, const char* who, bool killedByUs, bool endAllowed)
{
    if (pid <= 0)
        return {};
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid)
        return {};
    pid = 0;
    if (killedByUs)
        return {};
    if (WIFSIGNALED(status))
        return std::string("the ") + who + " " + Describe(status);
    if (!endAllowed)
        return std::string("the ") + who + " " + Describe(status) + " while the program's game still went on";
    return {};
}

std::string CSoakLan::OnFrame(int frame, bool inGame)
{
    if (!m_hosted)
        return {};
    NetGame& session = GetNetGame();
    if (m_plan.join)
    {
        // The host may end the game itself (its days are played) or vanish; then the player must be told.
        if (std::string failure = Reap(m_client, "headless host", false, true); !failure.empty())
            return failure;
        // The host's game is over once this machine's session ended, whether or not its process is still there.
        if ((m_client <= 0 || !session.IsNetworkSession()) && !m_over)
        {
            m_over = true;
            m_vanishedAt = std::chrono::steady_clock::now();
        }
        const auto now = std::chrono::steady_clock::now();
        if (!session.IsNetworkSession() && m_sessionEndedAt == std::chrono::steady_clock::time_point{})
            m_sessionEndedAt = now;
        const bool sessionGone =
            !session.IsNetworkSession() && now - m_sessionEndedAt > kSessionGoneWait;
        if (inGame && !m_boxSeen && (sessionGone || (m_over && now - m_vanishedAt > kHostGoneWait)))
            return std::string("the host is gone ") + (m_vanished ? "(killed)" : "(its game ended)") +
                   " and the game goes on without a word: its network session " +
                   (session.IsNetworkSession() ? "is still open " : "closed ") +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                      now - (session.IsNetworkSession() ? m_vanishedAt : m_sessionEndedAt))
                                      .count()) +
                   " s ago";
    }
    else if (!m_over && !session.IsNetworkSession())
    {
        // Only the title closes a host's session; a game that still runs without one lost every player.
        if (inGame)
            return "the host's network session ended while its game went on";
        m_over = true;
    }
    if (std::string failure = Reap(m_client, m_plan.join ? "headless host" : "headless client", false, m_over);
        !failure.empty())
        return failure;
    // The nonsense peer ends by itself; only a crash of it counts.
    if (std::string failure = Reap(m_nonsense, "nonsense peer", false, true); !failure.empty())
        return failure;
    if (m_boxSeen && !inGame && !m_menusBack)
    {
        m_menusBack = true;
        std::ofstream(m_folder / "lan.txt", std::ios::app) << "frame " << frame << ": the menus are back\n";
    }
    if (m_over || !inGame)
        return {};
    if (m_plan.vanishFrame != 0 && !m_vanished && frame >= m_plan.vanishFrame && m_client > 0)
    {
        ::kill(m_client, SIGKILL);
        ::waitpid(m_client, nullptr, 0);
        m_client = 0;
        m_vanished = true;
        m_vanishedAt = std::chrono::steady_clock::now();
        m_over = m_plan.join;
        std::ofstream(m_folder / "lan.txt", std::ios::app)
            << "frame " << frame << ": the " << (m_plan.join ? "host" : "client") << " vanished\n";
    }
    if (m_plan.nonsenseFrame != 0 && frame >= m_plan.nonsenseFrame)
    {
        m_plan.nonsenseFrame = 0;
        m_nonsense = Start("nonsense", {(ProgramFolder() / "vendral_soak").string(), "--nonsense-peer",
                                        std::to_string(m_plan.gamePort), std::to_string(m_seed)});
        std::ofstream(m_folder / "lan.txt", std::ios::app) << "frame " << frame << ": the nonsense peer joins\n";
    }
    return {};
}

std::string CSoakLan::Finish()
{
    m_over = true;
    if (m_plan.join)
    {
        // A host whose client left plays on without it, as it should: only a crash of it counts.
        std::string failure = Reap(m_client, "headless host", false, true);
        if (m_client > 0)
        {
            ::kill(m_client, SIGKILL);
            ::waitpid(m_client, nullptr, 0);
            m_client = 0;
        }
        return failure.empty() ? Reap(m_nonsense, "nonsense peer", false, true) : failure;
    }
    // A client whose host closed says so and ends by itself, as a player's would.
    const auto deadline = std::chrono::steady_clock::now() + kClientEndWait;
    while (m_client > 0 && std::chrono::steady_clock::now() < deadline)
    {
        if (std::string failure = Reap(m_client, "headless client", false, true); !failure.empty())
            return failure;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (m_client > 0)
        return "the headless client did not end within 20 s after its host closed the game";
    return Reap(m_nonsense, "nonsense peer", false, true);
}

std::string CSoakLan::PeerTail() const
{
    std::string text;
    for (const char* name : {"client", "host", "nonsense"})
        if (std::filesystem::exists(m_folder / name / "program.txt"))
            text += std::string(name) + " (last lines):\n" + ReadTail(m_folder / name / "program.txt", 12) + "\n";
    if (std::filesystem::exists(m_folder / "lan.txt"))
        text += ReadTail(m_folder / "lan.txt", 4);
    return text;
}

// ---- The nonsense peer

namespace
{
std::vector<std::uint8_t> RandomBytes(std::mt19937& random, std::size_t length)
{
    std::vector<std::uint8_t> bytes(length);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

CommandRecord NonsenseCommand(std::mt19937& random)
{
    CommandRecord record;
    const int pick = std::uniform_int_distribution<int>(0, 9)(random);
    // Mostly kinds a client may send, so that they reach the checks against the world; now and then any.
    if (pick < 7)
    {
        do
            record.type = std::uniform_int_distribution<std::uint32_t>(0, GameCommandTypeCount - 1)(random);
        while (!ClientMaySendType(static_cast<CommandType>(record.type)));
    }
    else if (pick < 9)
        record.type = 0x10000u + std::uniform_int_distribution<std::uint32_t>(0, 0x1F)(random);
    else
        record.type = static_cast<std::uint32_t>(random());
    // Small numbers name traders, towns and clients; large ones name nothing.
    for (std::uint32_t* word : {&record.a1, &record.a2, &record.a3, &record.a4})
        *word = std::uniform_int_distribution<int>(0, 1)(random) == 0
                    ? std::uniform_int_distribution<std::uint32_t>(0, 8)(random) * 0x01010101u
                    : static_cast<std::uint32_t>(random());
    return record;
}

std::vector<std::uint8_t> CommandMessage(std::mt19937& random, std::size_t count, std::uint16_t claimed)
{
    CByteWriter out;
    out.U32(0);
    out.U32(static_cast<std::uint32_t>(random()));
    out.U32(static_cast<std::uint32_t>(random()));
    out.U16(std::uniform_int_distribution<int>(0, 3)(random) == 0 ? static_cast<std::uint16_t>(random()) : 0xFFFF);
    out.U16(claimed);
    for (std::size_t i = 0; i < count; ++i)
        NonsenseCommand(random).Write(out);
    return out.Take();
}
} // namespace

int RunNonsensePeer(std::uint16_t port, std::uint32_t seed)
{
    std::mt19937 random(seed * 2654435761u + 7u);
    // Bare datagrams at the game port first: no connection, no protocol.
    if (const int socket = ::socket(AF_INET, SOCK_DGRAM, 0); socket >= 0)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(kLoopback);
        to.sin_port = htons(port);
        for (int i = 0; i < 64; ++i)
        {
            const std::vector<std::uint8_t> bytes =
                RandomBytes(random, std::uniform_int_distribution<std::size_t>(1, 1400)(random));
            ::sendto(socket, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        }
        ::close(socket);
    }
    NetworkSession session = nullptr;
    if (Network_Initialize() != 1 || Network_InitializeCom(1, 1, 1, &session) != 1)
    {
        std::printf("nonsense peer: the network library did not open\n");
        return 2;
    }
    NetworkConnect record{};
    Network_InitConnect(session, &record);
    const std::uint32_t joined = Network_JoinServer(session, &record, kLoopback, port);
    if (joined != 1)
    {
        std::printf("nonsense peer: the host did not take the join (%u)\n", joined);
        return 3;
    }
    std::printf("nonsense peer: joined 127.0.0.1:%u\n", port);
    int sent = 0;
    std::uint32_t result = 1;
    for (int message = 0; message < 400 && result != NETWORK_CONNECTION_LOST && result != NETWORK_SESSION_FAILED;
         ++message)
    {
        std::vector<std::vector<std::uint8_t>> burst;
        // The flood last: the host cuts a flooding peer off, and the rest would not reach its checks.
        switch (message < 360 ? std::uniform_int_distribution<int>(0, 4)(random) : 5)
        {
        case 0: // any bytes
            burst.push_back(RandomBytes(random, std::uniform_int_distribution<std::size_t>(1, 1200)(random)));
            break;
        case 1: // a count the bytes do not hold
        {
            const std::size_t count = std::uniform_int_distribution<std::size_t>(0, 3)(random);
            burst.push_back(CommandMessage(random, count,
                                           static_cast<std::uint16_t>(count + 1 + random() % 0xFFFE)));
            break;
        }
        case 2: // the game-full message, which only a host sends
            burst.push_back(CommandMessage(random, 2, 0));
            break;
        case 5: // a flood of full messages
            for (int i = 0; i < 40; ++i)
                burst.push_back(CommandMessage(random, 52, 52));
            break;
        default: // commands with arguments drawn at random
        {
            const std::size_t count = std::uniform_int_distribution<std::size_t>(1, 8)(random);
            burst.push_back(CommandMessage(random, count, static_cast<std::uint16_t>(count)));
            break;
        }
        }
        for (const std::vector<std::uint8_t>& bytes : burst)
        {
            std::int32_t length = 0;
            result = Network_SendMessage(session, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &record,
                                         &length);
            sent += result == 1 ? 1 : 0;
        }
        // What the host sends back is read and dropped, as a client's receive would.
        std::uint8_t buffer[2048];
        for (std::int32_t length = 0; Network_ReceiveMessage(session, buffer, sizeof buffer, &record, &length) == 1;)
        {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("nonsense peer: %d messages sent, the last send answered %u\n", sent, result);
    std::fflush(stdout);
    // Half of the seeds say goodbye; the others vanish.
    if (seed % 8 < 4)
        ::_exit(0);
    Network_ShutdownCom(session);
    Network_Shutdown();
    return 0;
}
} // namespace NSoak
