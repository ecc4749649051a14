// CloseHandle for every kind of kernel object.
#include "kernel/standin.h"

// Closing forgets the handle; each kind of object releases what it holds (a file's
// descriptor, a mutex's ownership) when its last handle is gone.
BOOL CloseHandle(HANDLE hObject) {
    if (!standin::ForgetHandle(hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
