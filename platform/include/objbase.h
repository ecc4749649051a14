// The component object model: interfaces, streams, task memory.
#pragma once
#include <windows.h>
