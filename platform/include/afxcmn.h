// The framework's common-control classes (all in afxwin.h here).
#pragma once
#include <afxwin.h>
