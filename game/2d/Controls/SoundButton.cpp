/*
 * Gives a family of buttons, told apart only by a number, their class name and click sample from
 * one table. The constructor sets no sound: it is attached for the button-up message once Load has
 * succeeded, and on the target of CopyTo.
 */
#include "SoundButton.h"

#include <array>

using namespace NK2dLib;

namespace
{
// Row 0 is a filler so that the template number indexes the table directly. Number 8 shares the
// sample of number 1.
struct SSoundButtonClass
{
    const char* name;
    const char* sample;
};

// By the button's number, from 1.
const std::array<SSoundButtonClass, 9> kSoundButtonClasses = {{
    {"", ""},
    {"CSoundButton1", "Sfx\\Clicks\\Soundbutton1.wav"},
    {"CSoundButton2", "Sfx\\Clicks\\Soundbutton2.wav"},
    {"CSoundButton3", "Sfx\\Clicks\\Soundbutton3.wav"},
    {"CSoundButton4", "Sfx\\Clicks\\Soundbutton4.wav"},
    {"CSoundButton5", "Sfx\\Clicks\\Soundbutton5.wav"},
    {"CSoundButton6", "Sfx\\Clicks\\Soundbutton6.wav"},
    {"CSoundButton7", "Sfx\\Clicks\\Soundbutton7.wav"},
    {"CSoundButton8", "Sfx\\Clicks\\Soundbutton1.wav"},
}};
} // namespace

template <int N>
CSoundButtonNumbered<N>::CSoundButtonNumbered(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CButton(name, parent, definitionId)
{
}

template <int N> CSoundButtonNumbered<N>::~CSoundButtonNumbered() = default;

template <int N> const std::string& CSoundButtonNumbered<N>::GetClassName() const
{
    // Each instantiation has its own static string, so the names do not mix.
    static const std::string name = kSoundButtonClasses[N].name;
    return name;
}

template <int N> const char* CSoundButtonNumbered<N>::SampleFile()
{
    return kSoundButtonClasses[N].sample;
}

template <int N> bool CSoundButtonNumbered<N>::Load(CChunkStream& stream)
{
    if (!CButton::Load(stream))
        return false;
    // Set after the base class has loaded, and not at all when that load fails.
    SetSound(MSG_BUTTONUP, AcquireSound(SampleFile()));
    return true;
}

template <int N> void CSoundButtonNumbered<N>::CopyTo(CDrawable* other)
{
    CButton::CopyTo(other);
    if (other)
        other->SetSound(MSG_BUTTONUP, AcquireSound(SampleFile()));
}

// The member definitions are visible only here, so other sources can link just these numbers. A
// new number needs a table row and a line here.
template class CSoundButtonNumbered<1>;
template class CSoundButtonNumbered<2>;
template class CSoundButtonNumbered<3>;
template class CSoundButtonNumbered<4>;
template class CSoundButtonNumbered<5>;
template class CSoundButtonNumbered<6>;
template class CSoundButtonNumbered<7>;
template class CSoundButtonNumbered<8>;
