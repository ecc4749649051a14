// The C run-time functions the system calls with platform paths.
#pragma once
#include "winapi/basetypes.h"

#include <cstdio>

typedef int errno_t;

// Opens a buffered C stream on a platform path given in the ANSI code page. Returns 0 and
// sets *pFile, or an errno value with *pFile null (EINVAL for a null argument or a mode
// the stand-in does not support: only "r", "w", "a", "+" and "b" are; EACCES when another
// handle refuses the stream's reading or writing, or has the file open for what the stream
// refuses). The stream is not sharable: while it is open, "r" lets others only read, every
// other mode lets no one in, and no mode lets the file be deleted.
// Differs: text mode ("t") and the ccs= encodings are gaps; a file the caller may write but
// not read opens unchecked.
errno_t fopen_s(FILE** pFile, const char* filename, const char* mode);
