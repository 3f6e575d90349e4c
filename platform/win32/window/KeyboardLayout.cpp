// ToUnicode: a key pressed through SDL gives the text SDL's text input made of that press, so the player's own
// layout holds (SDL composes dead keys itself, so no count is ever negative); a key the layer never saw pressed,
// as a key message made by a program, gives the US English layout's character.

#include "VirtualKeys.h"
#include "Win32Window.h"

#include <algorithm>
#include <string>

namespace
{
struct SPair
{
    int virtualKey;
    char16_t plain;
    char16_t shifted;
};

constexpr SPair kPairs[] = {
    {'0', u'0', u')'},          {'1', u'1', u'!'},          {'2', u'2', u'@'},         {'3', u'3', u'#'},
    {'4', u'4', u'$'},          {'5', u'5', u'%'},          {'6', u'6', u'^'},         {'7', u'7', u'&'},
    {'8', u'8', u'*'},          {'9', u'9', u'('},          {VK_SPACE, u' ', u' '},    {VK_OEM_1, u';', u':'},
    {VK_OEM_PLUS, u'=', u'+'},  {VK_OEM_COMMA, u',', u'<'}, {VK_OEM_MINUS, u'-', u'_'}, {VK_OEM_PERIOD, u'.', u'>'},
    {VK_OEM_2, u'/', u'?'},     {VK_OEM_3, u'`', u'~'},     {VK_OEM_4, u'[', u'{'},    {VK_OEM_5, u'\\', u'|'},
    {VK_OEM_6, u']', u'}'},     {VK_OEM_7, u'\'', u'"'},    {VK_OEM_102, u'\\', u'|'}, {VK_MULTIPLY, u'*', u'*'},
    {VK_ADD, u'+', u'+'},       {VK_SUBTRACT, u'-', u'-'},  {VK_DECIMAL, u'.', u'.'},  {VK_DIVIDE, u'/', u'/'},
    {VK_TAB, u'\t', u'\t'},     {VK_RETURN, u'\r', u'\r'},  {VK_BACK, 0x08, 0x08},     {VK_ESCAPE, 0x1B, 0x1B},
};

char16_t Translate(UINT virtualKey, const BYTE* state)
{
    const bool shift = (state[VK_SHIFT] & 0x80) != 0;
    const bool control = (state[VK_CONTROL] & 0x80) != 0;
    const bool alt = (state[VK_MENU] & 0x80) != 0;
    const bool capsLock = (state[VK_CAPITAL] & 0x01) != 0;
    // Control with Alt is AltGr, which gives nothing on this layout; Alt alone gives the plain character.
    if (control && alt)
        return 0;
    if (virtualKey >= 'A' && virtualKey <= 'Z')
    {
        if (control)
            return static_cast<char16_t>(virtualKey - 'A' + 1);
        const bool upper = shift != capsLock;
        return static_cast<char16_t>(upper ? virtualKey : virtualKey - 'A' + 'a');
    }
    if (virtualKey >= static_cast<UINT>(VK_NUMPAD0) && virtualKey <= static_cast<UINT>(VK_NUMPAD0 + 9))
        return control ? 0 : static_cast<char16_t>(u'0' + (virtualKey - VK_NUMPAD0));
    for (const SPair& pair : kPairs)
        if (static_cast<UINT>(pair.virtualKey) == virtualKey)
        {
            if (control)
            {
                // The control characters Windows makes from these keys.
                if (virtualKey == static_cast<UINT>(VK_RETURN))
                    return u'\n';
                if (virtualKey == static_cast<UINT>(VK_BACK))
                    return 0x7F;
                if (virtualKey == static_cast<UINT>(VK_SPACE) || virtualKey == static_cast<UINT>(VK_ESCAPE))
                    return pair.plain;
                return 0;
            }
            return shift ? pair.shifted : pair.plain;
        }
    return 0;
}
} // namespace

int ToUnicode(UINT virtualKey, UINT scanCode, const BYTE* keyState, char16_t* buffer, int size, UINT)
{
    if (!buffer || size <= 0 || !keyState || (scanCode & 0x8000))
        return 0;
    std::u16string typed;
    if (NWin32::KeyPressText(virtualKey, typed))
    {
        const int count = static_cast<int>(std::min<std::size_t>(typed.size(), static_cast<std::size_t>(size)));
        std::copy(typed.begin(), typed.begin() + count, buffer);
        if (count < size)
            buffer[count] = u'\0';
        return count;
    }
    const char16_t character = Translate(virtualKey & 0xFF, keyState);
    if (!character)
        return 0;
    buffer[0] = character;
    if (size > 1)
        buffer[1] = u'\0';
    return 1;
}
