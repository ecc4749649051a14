// OLE: the component object model, automation and streams.
#pragma once
#include <windows.h>
