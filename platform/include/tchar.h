#pragma once
#include "winapi/text.h"
