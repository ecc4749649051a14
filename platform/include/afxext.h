// The framework's extension classes (all the programs use of them is in afxwin.h here).
#pragma once
#include <afxwin.h>
