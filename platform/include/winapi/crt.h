// The C run-time functions the system calls with platform paths.
#pragma once
#include "winapi/basetypes.h"
