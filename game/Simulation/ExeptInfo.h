#pragma once

#include <cstddef>

// The loaders' exception, thrown and caught by value: where it was thrown and what failed (a section name, or
// "Speicher!" when an object could not be made). Each text keeps at most 31 characters and its terminator.
class CExeptInfo
{
public:
    static constexpr std::size_t TextSize = 32;

    CExeptInfo(const char* sourceFile, const char* message);

    const char* GetSourceFile() const { return m_sourceFile; }
    const char* GetMessage() const { return m_message; }

private:
    char m_sourceFile[TextSize];
    char m_message[TextSize];
};
