// The framework's control classes: buttons, statics, edits, progress bars and the common
// controls, each a thin layer over its control's messages.
#include <afxdialogex.h>
#include <afxwin.h>

#include <commctrl.h>

#include "kernel/standin.h"

BOOL CButton::Create(LPCTSTR caption, DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create(WC_BUTTONW, caption, style, rc, parent, id);
}
UINT CButton::GetState() const {
    return UINT(SendMessage(BM_GETSTATE));
}
void CButton::SetState(BOOL b) {
    SendMessage(BM_SETSTATE, b);
}
int CButton::GetCheck() const {
    return int(SendMessage(BM_GETCHECK));
}
void CButton::SetCheck(int n) {
    SendMessage(BM_SETCHECK, WPARAM(n));
}
UINT CButton::GetButtonStyle() const {
    return UINT(GetStyle() & 0xFFFF);
}
void CButton::SetButtonStyle(UINT s, BOOL redraw) {
    SendMessage(BM_SETSTYLE, s, redraw);
}
void CButton::DrawItem(LPDRAWITEMSTRUCT) {
    standin::Gap("user", "owner-drawn button without a DrawItem override");
}
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult) *pResult = TRUE;
    return TRUE;
}

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create(WC_STATICW, text, style, rc, parent, id);
}
HICON CStatic::SetIcon(HICON h) {
    return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(h)));
}
HICON CStatic::GetIcon() const {
    return reinterpret_cast<HICON>(SendMessage(STM_GETICON));
}
HBITMAP CStatic::SetBitmap(HBITMAP h) {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(h)));
}
HBITMAP CStatic::GetBitmap() const {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP));
}

BOOL CEdit::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create(WC_EDITW, L"", style, rc, parent, id);
}
void CEdit::SetSel(int s, int e, BOOL) {
    SendMessage(EM_SETSEL, WPARAM(s), LPARAM(e));
}
void CEdit::GetSel(int& s, int& e) const {
    DWORD a = 0, b = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    s = int(a);
    e = int(b);
}
void CEdit::ReplaceSel(LPCTSTR text, BOOL undo) {
    SendMessage(EM_REPLACESEL, undo, reinterpret_cast<LPARAM>(text));
}
BOOL CEdit::SetReadOnly(BOOL b) {
    return BOOL(SendMessage(EM_SETREADONLY, b));
}
void CEdit::LimitText(int n) {
    SendMessage(EM_LIMITTEXT, WPARAM(n));
}
void CEdit::SetPasswordChar(TCHAR ch) {
    SendMessage(EM_SETPASSWORDCHAR, WPARAM(ch));
}
int CEdit::GetLineCount() const {
    return int(SendMessage(EM_GETLINECOUNT));
}
int CEdit::GetFirstVisibleLine() const {
    return int(SendMessage(EM_GETFIRSTVISIBLELINE));
}
void CEdit::LineScroll(int lines, int chars) {
    SendMessage(EM_LINESCROLL, WPARAM(chars), LPARAM(lines));
}
BOOL CEdit::GetModify() const {
    return BOOL(SendMessage(EM_GETMODIFY));
}
void CEdit::SetModify(BOOL b) {
    SendMessage(EM_SETMODIFY, b);
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    return CWnd::Create(PROGRESS_CLASSW, L"", style, rc, parent, id);
}
void CProgressCtrl::SetRange(short lo, short hi) {
    SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lo, hi));
}
void CProgressCtrl::SetRange32(int lo, int hi) {
    SendMessage(PBM_SETRANGE32, WPARAM(lo), LPARAM(hi));
}
void CProgressCtrl::GetRange(int& lo, int& hi) const {
    PBRANGE r{};
    SendMessage(PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&r));
    lo = r.iLow;
    hi = r.iHigh;
}
int CProgressCtrl::GetPos() const {
    return int(SendMessage(PBM_GETPOS));
}
int CProgressCtrl::SetPos(int n) {
    return int(SendMessage(PBM_SETPOS, WPARAM(n)));
}
int CProgressCtrl::OffsetPos(int n) {
    return int(SendMessage(PBM_DELTAPOS, WPARAM(n)));
}
int CProgressCtrl::SetStep(int n) {
    return int(SendMessage(PBM_SETSTEP, WPARAM(n)));
}
int CProgressCtrl::StepIt() {
    return int(SendMessage(PBM_STEPIT));
}
