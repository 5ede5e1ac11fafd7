// The runtime's assertion: a failed condition raises EAssertionFailed.
#pragma once

#include "Exceptions.h"

#define Assert(condition) \
    ((condition) ? static_cast<void>(0) : throw EAssertionFailed(__FILE__, __LINE__))
