// How the file area reads a security descriptor given for a new file.
#pragma once
#include <sys/types.h>

namespace standin {

// The POSIX mode a new file gets from the descriptor (see winapi/security.h). False, with the
// last-error code set and a gap logged, for a descriptor the stand-in cannot map.
bool ModeFromDescriptor(const void* descriptor, mode_t& mode);

}  // namespace standin
