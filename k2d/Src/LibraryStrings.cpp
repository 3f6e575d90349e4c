#include "LibraryStrings.h"

#include <cctype>
#include <cstring>

namespace NK2dLib
{
char* StringCopyBounded(char* destination, const char* source, std::size_t n)
{
    if (!destination || n == 0)
        return destination;
    std::strncpy(destination, source ? source : "", n);
    destination[n - 1] = '\0';
    return destination;
}

char* StringToLower(char* text)
{
    if (!text)
        return nullptr;
    for (; *text; ++text)
        *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
    return text;
}
} // namespace NK2dLib
