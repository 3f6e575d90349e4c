/*
 * Gives the class its out-of-line virtual destructor; the mapped bytes stay untouched.
 */
#include "ResrcDataType.h"

CResrcDataType::~CResrcDataType() = default;
