#pragma once

// Everything of the Win32 base layer, for code written as for Windows.
#include "BinaryNames.h"
#include "Clock.h"
#include "CriticalSection.h"
#include "Directory.h"
#include "Launcher.h"
#include "ManualClock.h"
#include "Messages.h"
#include "Modules.h"
#include "Paths.h"
#include "PrivateProfile.h"
#include "Rand.h"
#include "Registry.h"
#include "Timer.h"
#include "Win32Types.h"
