#pragma once

// COM's stream as the engine hands bytes to D3DX through it: the growable memory stream of CreateStreamOnHGlobal,
// written, sought and read. Nothing else of OLE exists here.

#include "WinTypes.h"

union ULARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    std::uint64_t QuadPart;
};

using HGLOBAL = void*;

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);

class ISequentialStream : public IUnknown
{
public:
    // Reads up to `size` bytes from the position on; fewer at the stream's end, which is no error.
    virtual HRESULT Read(void* data, ULONG size, ULONG* read) = 0;
    // Writes at the position, growing the stream as needed.
    virtual HRESULT Write(const void* data, ULONG size, ULONG* written) = 0;

protected:
    ~ISequentialStream() = default;
};

class IStream : public ISequentialStream
{
public:
    // A position before the start is STG_E_INVALIDFUNCTION; one past the end is taken (a write there fills the
    // gap with zeros).
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;

protected:
    ~IStream() = default;
};

extern const IID IID_ISequentialStream;
extern const IID IID_IStream;

// A new, empty memory stream that grows as it is written: only a null `global` is offered (E_INVALIDARG for a
// block of the caller's), and the stream frees its memory with its last reference whatever `deleteOnRelease` says.
HRESULT CreateStreamOnHGlobal(HGLOBAL global, BOOL deleteOnRelease, IStream** stream);
