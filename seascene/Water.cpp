#include "Water.h"

CWater::CWater() = default;

CWater::~CWater() = default;
