#include "ShipRecord.h"

SShipRecord::SShipRecord() = default;
