#include "Seamarker.h"

sigc::signal<void, std::uint16_t> SeamarkerShown;
sigc::signal<void, std::uint16_t> SeamarkerHidden;
