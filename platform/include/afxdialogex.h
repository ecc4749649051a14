// The framework's extended dialog class, CDialogEx.
#pragma once
#include <afxwin.h>
#include "mfc/dialogex.h"
