/*
 * Copies both texts into the exception, a null text as an empty one, and clears every unused byte,
 * so no caller's string must outlive it.
 */
#include "ExeptInfo.h"

namespace
{
void CopyCut(char (&dest)[CExeptInfo::TextSize], const char* src)
{
    std::size_t i = 0;
    if (src)
    {
        for (; i + 1 < CExeptInfo::TextSize && src[i] != '\0'; ++i)
            dest[i] = src[i];
    }
    for (; i < CExeptInfo::TextSize; ++i)
        dest[i] = '\0';
}
} // namespace

CExeptInfo::CExeptInfo(const char* sourceFile, const char* message)
{
    CopyCut(m_sourceFile, sourceFile);
    CopyCut(m_message, message);
}
