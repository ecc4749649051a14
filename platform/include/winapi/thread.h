#pragma once
#include "winapi/basetypes.h"
