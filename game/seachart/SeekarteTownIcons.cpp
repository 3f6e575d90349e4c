#include "SeekarteTownIcons.h"

SeekarteTownIcons* g_pSeekarteTownIcons = nullptr;
