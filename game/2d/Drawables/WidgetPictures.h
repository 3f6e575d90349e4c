#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "EngineResrcRef.h"
#include "ResourceRef.h"

#include <cstdint>

// What the game widgets hold their pictures by: texture-page parts of the part map and engine resources.

// The page holding the part, with its count, and the part's index on it. A name the part map lacks throws
// CPartMapperException naming it.
NK2dLib::CResourceRef FindWidgetPart(const char* partName, std::int32_t& part);

// The named engine resource held in place of the one held before. The new one is taken first, so a lookup that
// throws the engine's exception leaves the old one held.
CBaseResrc* HoldEngineResource(NK2dLib::CEngineResrcRef& held, const char* name, unsigned type, void* parameters);

// The same, but a resource the engine cannot give leaves nothing held and writes one debugger line naming it: a
// missing file costs the picture, not the game.
CBaseResrc* HoldEngineResourceOrNone(NK2dLib::CEngineResrcRef& held, const char* name, unsigned type, void* parameters);
