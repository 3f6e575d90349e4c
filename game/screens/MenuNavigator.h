#pragma once

#include <string_view>

// The session's version word from the program's file version ("1, 0, 2, 4" gives 1024): the first comma becomes a
// point, every further comma and every blank goes, then the first point goes, and the leading digits are read
// (0 when there are none). Their low 16 bits are kept, as the word has no more. Called once at start-up.
void SetProgramVersion(std::string_view versionText);
