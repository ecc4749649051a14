// The resource table of the browser test program: an owner window, the browser's child dialog
// and the placeholder page, stored in GB2312 as its charset declares.
#include <windows.h>

#include "resource.h"

RES_EMBEDDED(html_placeholder);

namespace {

const ResDialog kDialogs[] = {
    {IDD_OWNER, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, L"Browser owner", L"MS Shell Dlg", 8, 0,
     0, 340, 200, nullptr, 0},
    {IDD_BROWSER, WS_CHILD | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS, 0, L"", L"MS Shell Dlg", 8, 0, 0, 316,
     183, nullptr, 0},
};

const ResBinary kBinaries[] = {
    {RT_HTML, IDR_PLACEHOLDER, RES_BYTES(html_placeholder)},
};

const ResourceTable kTable = {RES_LIST(kDialogs), {}, {}, RES_LIST(kBinaries), {}};
ResourceTableRegistrar g_registrar(kTable);

}  // namespace
