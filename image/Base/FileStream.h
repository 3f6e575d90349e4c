#pragma once

#include <cstdint>
#include <cstdio>

// A file of the library, opened through the path layer. Every failure is code 1.
class CFileStream
{
public:
    CFileStream() = default;
    virtual ~CFileStream();
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    // Reading opens an existing file; writing creates or truncates it.
    void Open(const char* name, bool forWriting);
    std::uint32_t Length() const;
    // Fewer bytes than asked for is a failure.
    std::uint32_t Read(void* buffer, std::int64_t n);
    void Write(const void* buffer, std::int64_t n);
    // Closes the file and reports a write that did not reach it.
    void Close();

    bool IsOpen() const { return m_file != nullptr; }

private:
    std::FILE* m_file = nullptr;
};
