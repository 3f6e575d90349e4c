#include "Seamarker.h"

SigC::Signal1<void, std::uint16_t> SeamarkerShown;
SigC::Signal1<void, std::uint16_t> SeamarkerHidden;
