#pragma once

// What every fuzz target shares: its seeds, the note that an input was taken, the check of a contract, and a
// private folder for the loaders that read files by name.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The entry point of every target, as libFuzzer calls it; the replay test calls it the same way.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace NFuzz
{
using Bytes = std::vector<std::uint8_t>;

// Valid inputs of a target, made by the system's own writers: the fuzzer starts from them, and the replay
// test expects the loader to take every one.
class CSeeds
{
public:
    struct SSeed
    {
        std::string name;
        Bytes bytes;
    };

    void Add(const std::string& name, Bytes bytes);
    void Add(const std::string& name, const std::string& text);
    const std::vector<SSeed>& All() const { return m_seeds; }

private:
    std::vector<SSeed> m_seeds;
};

// Each target defines its seeds.
void Seeds(CSeeds& seeds);

// A target calls this once the loader has taken the input.
void NoteAccepted();
// Whether the last input was taken, and forgets it.
bool TakeAccepted();

// A broken contract: says what broke and aborts, so that the fuzzer keeps the input as a crash.
[[noreturn]] void Fail(const std::string& what);
inline void Check(bool holds, const char* what)
{
    if (!holds)
        Fail(what);
}

// An input split into leading option bytes, which steer the target, and the bytes the loader gets.
class CInput
{
public:
    CInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    // The next option byte, 0 once the input is used up.
    std::uint8_t Option();
    // One of count choices, from the next option byte.
    std::size_t Choice(std::size_t count) { return Option() % count; }
    const std::uint8_t* Rest() const { return m_data + m_offset; }
    std::size_t RestSize() const { return m_size - m_offset; }
    Bytes RestBytes() const { return Bytes(Rest(), Rest() + RestSize()); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

// Option bytes followed by a loader's bytes, for seeds.
Bytes WithOptions(std::initializer_list<std::uint8_t> options, const Bytes& rest);

Bytes BytesOf(const std::string& text);

// A folder of this process alone, made on first use and removed when the process ends; the working
// folder of the targets whose loaders read files by name.
const std::filesystem::path& WorkFolder();
// Writes the bytes as the whole file, making its folder.
void WriteFile(const std::filesystem::path& path, const void* data, std::size_t size);
inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    WriteFile(path, bytes.data(), bytes.size());
}
} // namespace NFuzz
