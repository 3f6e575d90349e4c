#include "Nachricht.h"

void CNachricht::Clear()
{
    type = 65535;
    senderA = 0;
    senderB = 0;
    year = -1;
    month = 0;
    day = 0;
    senderKind = 255;
    owner = 255;
    parameters.fill(0);
}
