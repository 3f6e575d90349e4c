#pragma once

#include <cstddef>

// A file seen as memory through a mapping of the whole file. A successful open gives the name up: a file
// that is closed again opens only after SetName.
class CMappedFile
{
public:
    explicit CMappedFile(const char* name = nullptr, bool open = false);
    ~CMappedFile();
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    void SetName(const char* name);
    bool OpenRead();
    bool CreateReadWrite(unsigned size);
    void* Data() const { return m_view; }
    void Close();

private:
    bool Open(bool write, unsigned size);

    int m_file = -1;
    std::size_t m_mappedSize = 0;
    void* m_view = nullptr;
    char* m_name = nullptr;
};
