#pragma once

// All four kinds of helpers at once, for code that has not yet named the ones
// it uses.
#include "dos/FileHelpers.h"
#include "dos/NumberHelpers.h"
#include "dos/TextHelpers.h"
#include "dos/WaitHelpers.h"
