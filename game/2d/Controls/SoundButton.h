#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Button.h"

#include <cstdint>
#include <string>

// A library button that clicks: when it is loaded from a screen or copied into, the release of a mouse button
// plays the sample of its number from "Sfx\Clicks". The eight numbers are eight classes of their own name;
// the eighth clicks with the first one's sample.
template <int N> class CSoundButtonNumbered : public NK2dLib::CButton
{
    static_assert(N >= 1 && N <= 8, "the game has eight sound buttons");

public:
    CSoundButtonNumbered(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CSoundButtonNumbered() override;

    // "CSoundButton1" ... "CSoundButton8".
    const std::string& GetClassName() const override;
    // The button's record, then the sample on the button's release; a sample that cannot be had leaves the
    // button silent.
    bool Load(NK2dLib::CChunkStream& stream) override;
    // The button's copy, then the sample on the target's release.
    void CopyTo(NK2dLib::CDrawable* other) override;

    // The sample's file, as the registry shares it.
    static const char* SampleFile();
};

using CSoundButton1 = CSoundButtonNumbered<1>;
using CSoundButton2 = CSoundButtonNumbered<2>;
using CSoundButton3 = CSoundButtonNumbered<3>;
using CSoundButton4 = CSoundButtonNumbered<4>;
using CSoundButton5 = CSoundButtonNumbered<5>;
using CSoundButton6 = CSoundButtonNumbered<6>;
using CSoundButton7 = CSoundButtonNumbered<7>;
using CSoundButton8 = CSoundButtonNumbered<8>;

extern template class CSoundButtonNumbered<1>;
extern template class CSoundButtonNumbered<2>;
extern template class CSoundButtonNumbered<3>;
extern template class CSoundButtonNumbered<4>;
extern template class CSoundButtonNumbered<5>;
extern template class CSoundButtonNumbered<6>;
extern template class CSoundButtonNumbered<7>;
extern template class CSoundButtonNumbered<8>;
