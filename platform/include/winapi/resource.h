// Resources: the per-program resource table and the platform's raw resource calls.
//
// On the platform a resource compiler turns a script into binary data inside the
// executable. Here a program states the same content as a C++ table in its res/ folder
// and registers it once with a static registrar object; binary files (bitmaps, icons,
// GIF, HTML) are embedded into the executable by cmake/Resources.cmake and referenced
// from the table. The stand-in's resource calls (FindResource, LoadBitmap, LoadIcon,
// LoadString, LoadMenu, dialog creation) read only these tables.
//
// A program's res/ source, for example:
//
//     #include <windows.h>
//     #include "resource.h"
//     RES_EMBEDDED(bmp_background);                      // from embed_resource_files()
//     static const ResDialogItem kMainItems[] = {
//         {WC_BUTTONW, L"OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
//          113, 41, 50, 14},
//     };
//     static const ResDialog kDialogs[] = {
//         {IDD_MAIN, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, L"Title",
//          L"MS Shell Dlg", 8, 0, 0, 170, 62, RES_ITEMS(kMainItems)},
//     };
//     static const ResBinary kBinaries[] = {
//         {RT_BITMAP, IDB_BACKGROUND, RES_BYTES(bmp_background)},
//     };
//     static const ResourceTable kTable = {RES_LIST(kDialogs), {}, {}, RES_LIST(kBinaries), {}};
//     static ResourceTableRegistrar g_registrar(kTable);
//
// The res/ sources must be compiled into the executable itself (or an OBJECT library):
// a static library member that nothing references would be dropped by the linker along
// with its registrar.
#pragma once
#include "winapi/basetypes.h"

// ---- Resource types (the platform's RT_ values) ----
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

// Window class names used in dialog templates (also in commctrl.h on the platform).
#define WC_BUTTONW L"Button"
#define WC_STATICW L"Static"
#define WC_EDITW L"Edit"
#define PROGRESS_CLASSW L"msctls_progress32"

// ---- The table ----

// One control of a dialog template. Position and size are in dialog units.
// `text` may be MAKEINTRESOURCEW(id) for a picture static (SS_ICON, SS_BITMAP), naming
// the icon or bitmap resource it shows, as a resource script's ordinal text does.
// `id` is the control id; -1 (IDC_STATIC) for controls the program never addresses.
struct ResDialogItem {
    const wchar_t* className;
    const wchar_t* text;
    int id;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
};

// A dialog template (DIALOGEX). Items are in template order, which is the tab order.
// The font applies when the style has DS_SETFONT (DS_FIXEDSYS and DS_SHELLFONT imply it).
struct ResDialog {
    UINT id;
    DWORD style;
    DWORD exStyle;
    const wchar_t* caption;
    const wchar_t* fontName;
    WORD pointSize;
    short x, y, cx, cy;
    const ResDialogItem* items;
    size_t itemCount;
};

// One menu item, in a flat list per menu: `depth` 0 are the entries of the menu bar or
// top-level menu, an MF_POPUP item opens a sub-menu whose entries follow it with depth + 1.
// `flags` are MF_STRING, MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED (user.h).
struct ResMenuItem {
    int depth;
    UINT flags;
    UINT id;
    const wchar_t* text;
};

struct ResMenu {
    UINT id;
    const ResMenuItem* items;
    size_t itemCount;
};

// One string-table entry.
struct ResString {
    UINT id;
    const wchar_t* text;
};

// Any resource held as bytes. `type` is an RT_ value or a custom type name such as
// L"GIF" or L"HTML" (compared without regard to case, as the platform does).
// Formats: RT_BITMAP holds a BMP file, RT_GROUP_ICON an ICO or PNG file; the stand-in's
// LockResource hands back these bytes as stored (the platform strips a bitmap's file
// header; nothing in the programs reads raw bitmap resources).
struct ResBinary {
    const wchar_t* type;
    UINT id;
    const unsigned char* begin;
    const unsigned char* end;
};

// Version information (VS_VERSION_INFO). Strings of the StringFileInfo block are name and
// value pairs such as {L"ProductName", L"Veltro"}.
struct ResVersionString {
    const wchar_t* name;
    const wchar_t* value;
};
struct ResVersion {
    WORD fileVersion[4];
    WORD productVersion[4];
    const ResVersionString* strings;
    size_t stringCount;
};

template <class T>
struct ResList {
    const T* items = nullptr;
    size_t count = 0;
};

struct ResourceTable {
    ResList<ResDialog> dialogs;
    ResList<ResMenu> menus;
    ResList<ResString> strings;
    ResList<ResBinary> binaries;
    const ResVersion* version = nullptr;
};

// Registers a table for the lifetime of the process. Tables registered later are searched
// first, so a test program's table can stand beside the library's. The table and
// everything it points to must outlive the process's use of resources (static storage).
class ResourceTableRegistrar {
public:
    explicit ResourceTableRegistrar(const ResourceTable& table);
    ResourceTableRegistrar(const ResourceTableRegistrar&) = delete;
    ResourceTableRegistrar& operator=(const ResourceTableRegistrar&) = delete;
};

#define RES_COUNT_OF(a) (sizeof(a) / sizeof((a)[0]))
#define RES_ITEMS(a) (a), RES_COUNT_OF(a)
#define RES_LIST(a) \
    { (a), RES_COUNT_OF(a) }
// Declares the bytes of a file embedded by embed_resource_files() under symbol `sym`.
#define RES_EMBEDDED(sym)                 \
    extern "C" const unsigned char sym[]; \
    extern "C" const unsigned char sym##_end[]
#define RES_BYTES(sym) (sym), (sym##_end)

// ---- The platform's raw resource calls ----
// hModule is ignored: every registered table belongs to the one executable (the stand-in
// has no resource-only modules). Names and types are MAKEINTRESOURCE ids or strings; a
// string name "#123" means id 123, as on the platform.

// Finds a resource; null with ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND.
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
// The data handle of a found resource; null with ERROR_INVALID_HANDLE for a null hResInfo.
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
// The first byte of a loaded resource (read-only, valid for the life of the process).
LPVOID LockResource(HGLOBAL hResData);
// The size in bytes; 0 with ERROR_INVALID_HANDLE for a null hResInfo.
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
// Resources need no freeing; returns FALSE as the platform's obsolete call does.
BOOL FreeResource(HGLOBAL hResData);

#define FindResource FindResourceW

// The module handle of the executable (never null) for any null or own-name argument.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
#define GetModuleHandle GetModuleHandleW
HINSTANCE AfxGetResourceHandle();
HINSTANCE AfxGetInstanceHandle();
