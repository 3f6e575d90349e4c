#include "ResrcTrueTypeFontFace.h"

CResrcTrueTypeFontFace::CResrcTrueTypeFontFace(const char* name) : CBaseResrc(name, FLAG_SUSPENDED) {}

CResrcTrueTypeFontFace::~CResrcTrueTypeFontFace() = default;
