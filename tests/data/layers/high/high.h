#pragma once

#include "low/low.h"
#include "low/private/inner.h"
