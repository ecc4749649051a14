// The C run-time functions the system calls with platform paths.
#pragma once
#include "winapi/basetypes.h"

#include <cstdio>

typedef int errno_t;

// Opens a buffered C stream on a platform path given in the ANSI code page. Returns 0 and
// sets *pFile, or an errno value with *pFile null (EINVAL for a null argument or a mode
// the stand-in does not support: only "r", "w", "a", "+" and "b" are; EACCES when a handle
// refuses the sharing). The stream is not sharable: "r" lets others read, other modes let
// no one open the file beside it.
errno_t fopen_s(FILE** pFile, const char* filename, const char* mode);
