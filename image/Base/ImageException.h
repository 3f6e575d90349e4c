/*
 * Defines the error codes and the exception that carries one from ThrowImageError to the catcher.
 * The object lives on the heap, so the catcher must call Release once and not touch it afterwards.
 */
#pragma once

#include "IVyrException.h"

// Error codes of the library, 0 to 14; Text gives each one's message.
namespace NVyr
{
enum EImageError : int
{
    kErrorUndefined = 0,
    kErrorFileAccess = 1,
    kErrorImageFormat = 2,
    kErrorFileFormat = 3,
    kErrorJpegData = 4,
    kErrorIncompatible = 5,
    kErrorDxtConversion = 6,
    kErrorInvalidRect = 7,
    kErrorNoDirectDraw = 8,
    kErrorInvalidParams = 9,
    kErrorD3DFormat = 10,
    kErrorInvalidFormat = 11,
    kErrorOverflow = 12,
    kErrorUnknownTag = 13,
    kErrorNullPointer = 14,
};
} // namespace NVyr

class CImageException final : public IVyrException
{
public:
    explicit CImageException(int code) : m_code(code) {}

    int Code() const override { return m_code; }
    void Release() override { delete this; }
    const char* Text() const override;

    static const char* TextOf(int code);

private:
    // Private, so outside code can neither delete the object nor put one on the stack; Release is
    // the way to end it.
    ~CImageException() = default;

    int m_code;
};

namespace NVyr
{
[[noreturn]] void ThrowImageError(int code);
} // namespace NVyr
