// Default window behaviour and the built-in controls: push button (plain, owner-drawn,
// group box), static (text, icon, bitmap), edit (Qt's line and text editors), progress bar.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>

#include <commctrl.h>

#include "Ui.h"
#include "Widgets.h"
#include "kernel/standin.h"
#include "user/UserInternal.h"

namespace standin::ui {

namespace {

LRESULT TextGet(Window* w, WPARAM n, LPARAM lp) {
    auto* buf = reinterpret_cast<LPWSTR>(lp);
    if (!buf || n == 0) return 0;
    size_t len = std::min<size_t>(n - 1, w->text.size());
    std::copy(w->text.begin(), w->text.begin() + len, buf);
    buf[len] = 0;
    return LRESULT(len);
}

void Fill(HDC dc, const RECT& r, int sysColour) {
    FillRect(dc, &r, GetSysColorBrush(sysColour));
}

void Frame3d(HDC dc, RECT r, bool sunken) {
    HBRUSH light = GetSysColorBrush(sunken ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    HBRUSH dark = GetSysColorBrush(sunken ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW);
    RECT t{r.left, r.top, r.right, r.top + 1}, l{r.left, r.top, r.left + 1, r.bottom};
    RECT b{r.left, r.bottom - 1, r.right, r.bottom}, rr{r.right - 1, r.top, r.right, r.bottom};
    FillRect(dc, &t, light);
    FillRect(dc, &l, light);
    FillRect(dc, &b, dark);
    FillRect(dc, &rr, dark);
}

HBRUSH CtlColor(Window* w, HDC dc, UINT msg) {
    HWND parent = (w->style & WS_CHILD) ? w->parent : nullptr;
    LRESULT r =
        parent
            ? SendMessageW(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w->hwnd))
            : DefWindowProcW(w->hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w->hwnd));
    return reinterpret_cast<HBRUSH>(r);
}

void Click(Window* w) {
    HWND h = w->hwnd, parent = w->parent;
    int id = w->id;
    if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(h));
}

bool IsPushLike(DWORD style) {
    DWORD t = style & BS_TYPEMASK;
    return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_OWNERDRAW;
}

void PaintButton(Window* w, HDC dc, const RECT& rc) {
    DWORD type = w->style & BS_TYPEMASK;
    bool disabled = w->style & WS_DISABLED;
    bool focus = GetFocus() == w->hwnd;
    if (type == BS_OWNERDRAW) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = UINT(w->id);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState =
            (w->buttonPushed ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (disabled ? ODS_DISABLED : 0);
        dis.hwndItem = w->hwnd;
        dis.hDC = dc;
        dis.rcItem = rc;
        if (w->parent) SendMessageW(w->parent, WM_DRAWITEM, WPARAM(w->id), reinterpret_cast<LPARAM>(&dis));
        return;
    }
    if (type == BS_GROUPBOX) {
        HBRUSH br = CtlColor(w, dc, WM_CTLCOLORSTATIC);
        (void)br;  // a group box paints only its frame and caption
        SIZE ext{0, 0};
        GetTextExtentPoint32W(dc, w->text.c_str(), int(w->text.size()), &ext);
        int top = ext.cy / 2;
        RECT frame{rc.left, rc.top + top, rc.right, rc.bottom};
        Frame3d(dc, frame, true);
        RECT inner{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
        Frame3d(dc, inner, false);
        if (!w->text.empty()) {
            RECT tr{rc.left + 8, rc.top, rc.left + 8 + ext.cx + 4, rc.top + ext.cy};
            // The caption's background interrupts the frame line.
            int oldMode = SetBkMode(dc, OPAQUE);
            COLORREF oldBk = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            if (br) {
                QColor c;
                if (standin::gdi::BrushColour(br, &c)) FillRect(dc, &tr, br);
            } else {
                Fill(dc, tr, COLOR_BTNFACE);
            }
            SetBkMode(dc, TRANSPARENT);
            if (disabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            TextOutW(dc, tr.left + 2, tr.top, w->text.c_str(), int(w->text.size()));
            SetBkMode(dc, oldMode);
            SetBkColor(dc, oldBk);
        }
        return;
    }
    HBRUSH br = CtlColor(w, dc, WM_CTLCOLORBTN);
    (void)br;
    Fill(dc, rc, COLOR_BTNFACE);
    RECT r = rc;
    if (type == BS_DEFPUSHBUTTON || focus) {
        FrameRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&r, -1, -1);
    }
    Frame3d(dc, r, w->buttonPushed);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    RECT tr = rc;
    if (w->buttonPushed) OffsetRect(&tr, 1, 1);
    DrawTextW(dc, w->text.c_str(), int(w->text.size()), &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (focus) {
        RECT fr = rc;
        InflateRect(&fr, -4, -4);
        DrawFocusRect(dc, &fr);
    }
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Find(h);
    if (!w) return 0;
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT rc;
            GetClientRect(h, &rc);
            if ((w = Find(h))) PaintButton(w, dc, rc);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the paint covers the button
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if ((w->style & BS_TYPEMASK) == BS_GROUPBOX) return 0;
            w->buttonCaptured = true;
            w->buttonPushed = true;
            SetCapture(h);
            SetFocus(h);
            if ((w = Find(h))) InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_MOUSEMOVE:
            if (w->buttonCaptured) {
                RECT rc;
                GetClientRect(h, &rc);
                POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
                bool inside = PtInRect(&rc, p);
                if (inside != w->buttonPushed) {
                    w->buttonPushed = inside;
                    InvalidateRect(h, nullptr, FALSE);
                }
            }
            return 0;
        case WM_LBUTTONUP: {
            if (!w->buttonCaptured) return 0;
            RECT rc;
            GetClientRect(h, &rc);
            POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
            bool inside = PtInRect(&rc, p);
            w->buttonCaptured = false;
            w->buttonPushed = false;
            ReleaseCapture();
            InvalidateRect(h, nullptr, FALSE);
            if (inside && (w = Find(h))) Click(w);
            return 0;
        }
        case WM_KEYDOWN:
            if (wp == VK_SPACE && IsPushLike(w->style)) {
                w->buttonPushed = true;
                InvalidateRect(h, nullptr, FALSE);
                return 0;
            }
            break;
        case WM_KEYUP:
            if (wp == VK_SPACE && w->buttonPushed) {
                w->buttonPushed = false;
                InvalidateRect(h, nullptr, FALSE);
                Click(w);
                return 0;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (msg == WM_KILLFOCUS && w->buttonPushed && !w->buttonCaptured) w->buttonPushed = false;
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_ENABLE:
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case BM_CLICK:
            Click(w);
            return 0;
        case BM_GETSTATE:
            return (w->buttonPushed ? BST_PUSHED : 0) | (GetFocus() == h ? BST_FOCUS : 0) | w->check;
        case BM_SETSTATE:
            w->buttonPushed = wp != 0;
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case BM_GETCHECK:
            return w->check;
        case BM_SETCHECK:
            w->check = int(wp);
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case BM_SETSTYLE:
            w->style = (w->style & ~BS_TYPEMASK) | (DWORD(wp) & BS_TYPEMASK);
            if (lp) InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_GETDLGCODE: {
            DWORD t = w->style & BS_TYPEMASK;
            if (t == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (t == BS_GROUPBOX) return DLGC_STATIC;
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        }
        case WM_SETTEXT: {
            LRESULT r = DefWindowProcW(h, msg, wp, lp);
            InvalidateRect(h, nullptr, TRUE);
            return r;
        }
        default:
            break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Find(h);
    if (!w) return 0;
    switch (msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            DWORD type = w->style & SS_TYPEMASK;
            if (cs && cs->lpszName && IS_INTRESOURCE(cs->lpszName)) {
                // A picture static names its resource by ordinal.
                if (type == SS_ICON)
                    w->staticIcon = LoadIconW(GetModuleHandleW(nullptr), cs->lpszName);
                else if (type == SS_BITMAP)
                    w->staticBitmap = LoadBitmapW(GetModuleHandleW(nullptr), cs->lpszName);
                return TRUE;
            }
            break;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT rc;
            GetClientRect(h, &rc);
            DWORD type = w->style & SS_TYPEMASK;
            if (type == SS_ICON) {
                if (w->staticIcon) DrawIcon(dc, 0, 0, w->staticIcon);
            } else if (type == SS_BITMAP) {
                if (w->staticBitmap) {
                    HDC mem = CreateCompatibleDC(dc);
                    HGDIOBJ old = SelectObject(mem, w->staticBitmap);
                    BITMAP bm{};
                    GetObjectW(w->staticBitmap, sizeof bm, &bm);
                    BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
                    SelectObject(mem, old);
                    DeleteDC(mem);
                }
            } else if (type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME ||
                       type == SS_ETCHEDFRAME) {
                Frame3d(dc, rc, true);
            } else if (type == SS_BLACKRECT || type == SS_GRAYRECT || type == SS_WHITERECT) {
                Fill(dc, rc,
                     type == SS_BLACKRECT  ? COLOR_WINDOWFRAME
                     : type == SS_GRAYRECT ? COLOR_BTNSHADOW
                                           : COLOR_WINDOW);
            } else {
                // The parent's colour answer decides the text colour, the background mode
                // and the brush; a hollow brush leaves whatever the parent painted.
                HBRUSH br = CtlColor(w, dc, WM_CTLCOLORSTATIC);
                if (br) FillRect(dc, &rc, br);
                if ((w = Find(h)) && (w->style & WS_DISABLED)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
                UINT fmt = DT_EXPANDTABS;
                if (type == SS_CENTER)
                    fmt |= DT_CENTER | DT_WORDBREAK;
                else if (type == SS_RIGHT)
                    fmt |= DT_RIGHT | DT_WORDBREAK;
                else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
                    fmt |= DT_SINGLELINE;
                else
                    fmt |= DT_WORDBREAK;
                if (w->style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
                if (w->style & SS_CENTERIMAGE) fmt = (fmt & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
                if (w) DrawTextW(dc, w->text.c_str(), int(w->text.size()), &rc, fmt);
            }
            EndPaint(h, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the paint decides, through the parent's brush
        case WM_SETTEXT: {
            LRESULT r = DefWindowProcW(h, msg, wp, lp);
            InvalidateRect(h, nullptr, TRUE);
            return r;
        }
        case STM_SETICON: {
            HICON old = w->staticIcon;
            w->staticIcon = reinterpret_cast<HICON>(wp);
            InvalidateRect(h, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case STM_GETICON:
            return reinterpret_cast<LRESULT>(w->staticIcon);
        case STM_SETIMAGE: {
            if (wp == IMAGE_ICON) return SendMessageW(h, STM_SETICON, WPARAM(lp), 0);
            HBITMAP old = w->staticBitmap;
            w->staticBitmap = reinterpret_cast<HBITMAP>(lp);
            InvalidateRect(h, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case STM_GETIMAGE:
            return wp == IMAGE_ICON ? reinterpret_cast<LRESULT>(w->staticIcon)
                                    : reinterpret_cast<LRESULT>(w->staticBitmap);
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_NCHITTEST:
            return (w->style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
        case WM_LBUTTONDOWN:
            if ((w->style & SS_NOTIFY) && w->parent)
                SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(w->id, 0), reinterpret_cast<LPARAM>(h));
            return 0;
        default:
            break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

void PassToQtEdit(QWidget* widget, QEvent* e) {
    if (auto* le = dynamic_cast<StandinLineEdit*>(widget)) {
        le->baseEvent(e);
    } else if (auto* te = dynamic_cast<StandinTextEdit*>(widget)) {
        te->baseEvent(e);
    }
}

std::wstring EditText(Window* w) {
    if (auto* le = dynamic_cast<QLineEdit*>(w->widget.data())) return W(le->text());
    if (auto* te = dynamic_cast<QPlainTextEdit*>(w->widget.data())) {
        // The platform's multi-line edit holds CR LF line ends.
        QString t = te->toPlainText();
        t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        return W(t);
    }
    return w->text;
}

void EditChanged(HWND h) {
    Window* w = Find(h);
    if (!w) return;
    Publish(w);
    // Setting the text while the edit is created is no change, as on the platform.
    if (w->created && !w->destroying && (w->style & WS_CHILD) && w->parent)
        SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(w->id, EN_CHANGE), reinterpret_cast<LPARAM>(h));
}

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Find(h);
    if (!w) return 0;
    auto* le = dynamic_cast<QLineEdit*>(w->widget.data());
    auto* te = dynamic_cast<QPlainTextEdit*>(w->widget.data());
    switch (msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
                SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(cs->lpszName));
            return TRUE;
        }
        case WM_SETTEXT: {
            auto* t = reinterpret_cast<LPCWSTR>(lp);
            w->text = t ? t : L"";
            QString q = Q(w->text);
            if (le) {
                le->setText(q);
            } else if (te) {
                q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                te->setPlainText(q);
            }
            return TRUE;
        }
        case WM_GETTEXT: {
            w->text = EditText(w);
            return DefWindowProcW(h, msg, wp, lp);
        }
        case WM_GETTEXTLENGTH:
            return LRESULT(EditText(w).size());
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            if (QEvent* e = CurrentInputEvent(); e && CurrentInputWidget() == w->widget)
                PassToQtEdit(w->widget, e);
            return 0;
        case WM_CHAR:
            return 0;  // Qt took the character with its key
        case WM_PAINT:
        case WM_ERASEBKGND:
            return 0;  // Qt draws the editor
        case WM_GETDLGCODE: {
            LRESULT c = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            if ((w->style & ES_MULTILINE) && (w->style & ES_WANTRETURN)) c |= DLGC_WANTALLKEYS;
            return c;
        }
        case EM_SETREADONLY:
            if (wp)
                w->style |= ES_READONLY;
            else
                w->style &= ~ES_READONLY;
            if (le) le->setReadOnly(wp);
            if (te) te->setReadOnly(wp);
            return TRUE;
        case EM_SETSEL:
            if (le) {
                int s = int(wp), e = int(lp);
                if (s == -1)
                    le->deselect();
                else if (e == -1 || e > le->text().size())
                    le->setSelection(s, int(le->text().size()) - s);
                else
                    le->setSelection(std::min(s, e), std::abs(e - s));
            } else if (te) {
                QTextCursor c = te->textCursor();
                int s = int(wp), e = int(lp);
                int n = te->document()->characterCount() - 1;
                if (e < 0 || e > n) e = n;
                if (s < 0) s = e;
                c.setPosition(std::min(s, n));
                c.setPosition(std::min(e, n), QTextCursor::KeepAnchor);
                te->setTextCursor(c);
            }
            return 0;
        case EM_GETSEL: {
            int s = 0, e = 0;
            if (le) {
                s = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
                e = le->hasSelectedText() ? le->selectionEnd() : s;
            } else if (te) {
                s = te->textCursor().selectionStart();
                e = te->textCursor().selectionEnd();
            }
            if (wp) *reinterpret_cast<DWORD*>(wp) = DWORD(s);
            if (lp) *reinterpret_cast<DWORD*>(lp) = DWORD(e);
            return MAKELONG(s, e);
        }
        case EM_REPLACESEL: {
            QString q = Q(reinterpret_cast<LPCWSTR>(lp));
            if (le) le->insert(q);
            if (te) {
                q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                te->insertPlainText(q);
            }
            return 0;
        }
        case EM_LIMITTEXT:
            if (le) le->setMaxLength(wp ? int(wp) : 32767);
            return 0;
        case EM_SETPASSWORDCHAR:
            if (le) le->setEchoMode(wp ? QLineEdit::Password : QLineEdit::Normal);
            return 0;
        case EM_GETLINECOUNT:
            return te ? te->document()->blockCount() : 1;
        case EM_GETFIRSTVISIBLELINE:
            return te ? te->verticalScrollBar()->value() : 0;
        case EM_LINESCROLL:
            if (te) te->verticalScrollBar()->setValue(te->verticalScrollBar()->value() + int(lp));
            return TRUE;
        case EM_GETMODIFY:
            if (le) return le->isModified();
            if (te) return te->document()->isModified();
            return 0;
        case EM_SETMODIFY:
            if (le) le->setModified(wp);
            if (te) te->document()->setModified(wp);
            return 0;
        case WM_SETFONT:
            w->font = reinterpret_cast<HFONT>(wp);
            if (w->widget) w->widget->setFont(standin::gdi::FontOf(w->font));
            return 0;
        default:
            break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

LRESULT CALLBACK ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Find(h);
    if (!w) return 0;
    auto clamp = [w](int p) { return std::max(w->pbLow, std::min(w->pbHigh, p)); };
    auto redraw = [h, w] {
        Publish(w);
        InvalidateRect(h, nullptr, FALSE);
    };
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT rc;
            GetClientRect(h, &rc);
            Fill(dc, rc, COLOR_BTNFACE);
            Frame3d(dc, rc, true);
            int range = w->pbHigh - w->pbLow;
            if (range > 0) {
                RECT bar{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
                long long width = bar.right - bar.left;
                bar.right = bar.left + LONG(width * (w->pbPos - w->pbLow) / range);
                if (bar.right > bar.left) Fill(dc, bar, COLOR_HIGHLIGHT);
            }
            EndPaint(h, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case PBM_SETRANGE: {
            LRESULT old = MAKELONG(w->pbLow, w->pbHigh);
            w->pbLow = LOWORD(lp);
            w->pbHigh = HIWORD(lp);
            w->pbPos = clamp(w->pbPos);
            redraw();
            return old;
        }
        case PBM_SETRANGE32: {
            LRESULT old = MAKELONG(w->pbLow, w->pbHigh);
            w->pbLow = int(wp);
            w->pbHigh = int(lp);
            w->pbPos = clamp(w->pbPos);
            redraw();
            return old;
        }
        case PBM_GETRANGE: {
            if (lp) *reinterpret_cast<PBRANGE*>(lp) = PBRANGE{w->pbLow, w->pbHigh};
            return wp ? w->pbLow : w->pbHigh;
        }
        case PBM_SETPOS: {
            int old = w->pbPos;
            w->pbPos = clamp(int(wp));
            redraw();
            return old;
        }
        case PBM_DELTAPOS: {
            int old = w->pbPos;
            w->pbPos = clamp(old + int(wp));
            redraw();
            return old;
        }
        case PBM_SETSTEP: {
            int old = w->pbStep;
            w->pbStep = int(wp);
            return old;
        }
        case PBM_STEPIT: {
            int old = w->pbPos;
            int next = old + w->pbStep;
            // Stepping past the end starts over, as the platform's bar does.
            if (next > w->pbHigh) next = w->pbLow + (next - w->pbHigh);
            w->pbPos = clamp(next);
            redraw();
            return old;
        }
        case PBM_GETPOS:
            return w->pbPos;
        case PBM_SETBARCOLOR:
        case PBM_SETBKCOLOR:
            return LRESULT(CLR_INVALID);
        default:
            break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

// ---- Edit widgets ----

namespace {
// What both edits make of an event before their Qt base sees it: keys become the window's
// messages and a close goes to the window (both taken whole: true); the focus coming in is
// told to the window and then passed on.
bool EditTakesEvent(MessageBridge& bridge, QWidget* edit, QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            bridge.key(edit, e);
            return true;
        case QEvent::FocusIn:
            bridge.focusIn(edit);
            return false;
        case QEvent::Close:
            bridge.close(edit, e);
            return true;
        default:
            return false;
    }
}
}  // namespace

StandinLineEdit::StandinLineEdit(HWND hwnd, QWidget* parent) : QLineEdit(parent), bridge(hwnd) {}

bool StandinLineEdit::event(QEvent* e) {
    return EditTakesEvent(bridge, this, e) || QLineEdit::event(e);
}

StandinTextEdit::StandinTextEdit(HWND hwnd, QWidget* parent) : QPlainTextEdit(parent), bridge(hwnd) {}

bool StandinTextEdit::event(QEvent* e) {
    return EditTakesEvent(bridge, this, e) || QPlainTextEdit::event(e);
}

}  // namespace standin::ui

using namespace standin::ui;

LRESULT DefWindowProcW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (standin::ui::IsForeign(h)) return 0;
    Window* w = Find(h);
    if (!w) return 0;
    switch (msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
            return TRUE;
        }
        case WM_SETTEXT: {
            auto* t = reinterpret_cast<LPCWSTR>(lp);
            w->text = t ? t : L"";
            if (!(w->style & WS_CHILD) && w->widget) w->widget->setWindowTitle(Q(w->text));
            Publish(w);
            return TRUE;
        }
        case WM_GETTEXT:
            return TextGet(w, wp, lp);
        case WM_GETTEXTLENGTH:
            return LRESULT(w->text.size());
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(h, &ps);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH br = w->classBrush;
            if (!br) return 0;
            RECT rc;
            GetClientRect(h, &rc);
            FillRect(reinterpret_cast<HDC>(wp), &rc, br);
            return 1;
        }
        case WM_ICONERASEBKGND:
            return 0;
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wp);
            bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
        }
        case WM_CLOSE:
            DestroyWindow(h);
            return 0;
        case WM_SETFONT:
            w->font = reinterpret_cast<HFONT>(wp);
            if (lp) InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(w->font);
        case WM_SETICON: {
            HICON old = wp == ICON_BIG ? w->iconBig : w->iconSmall;
            (wp == ICON_BIG ? w->iconBig : w->iconSmall) = reinterpret_cast<HICON>(lp);
            if (!(w->style & WS_CHILD) && w->widget && lp) {
                QImage big = IconImage(reinterpret_cast<HICON>(lp), 32);
                if (!big.isNull()) w->widget->setWindowIcon(QIcon(QPixmap::fromImage(big)));
            }
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_GETICON:
            return reinterpret_cast<LRESULT>(wp == ICON_BIG ? w->iconBig : w->iconSmall);
        case WM_SETCURSOR: {
            // The parent may decide first; otherwise the class cursor.
            HWND parent = (w->style & WS_CHILD) ? w->parent : nullptr;
            if (parent && SendMessageW(parent, WM_SETCURSOR, wp, lp)) return TRUE;
            if (LOWORD(lp) == HTCLIENT && reinterpret_cast<HWND>(wp) == h) {
                SetCursor(LoadCursorW(nullptr, w->kind == Kind::Edit ? IDC_IBEAM : IDC_ARROW));
                return TRUE;
            }
            return FALSE;
        }
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_MOUSEACTIVATE:
            return 1;
        case WM_NCLBUTTONDOWN:
            if (wp == HTCAPTION) RunMoveLoop(w);
            return 0;
        case WM_SYSKEYDOWN:
            if (wp == VK_F4 && !(w->style & WS_CHILD)) {
                PostMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
                return 0;
            }
            return 0;
        case WM_SYSCHAR:
            if (wp == L' ') {
                HWND root = GetAncestor(h, GA_ROOT);
                if (root && (GetWindowLongW(root, GWL_STYLE) & WS_SYSMENU))
                    SendMessageW(root, WM_SYSCOMMAND, SC_KEYMENU, L' ');
            }
            return 0;
        case WM_SYSCOMMAND: {
            UINT cmd = UINT(wp) & 0xFFF0;
            switch (cmd) {
                case SC_CLOSE:
                    SendMessageW(h, WM_CLOSE, 0, 0);
                    return 0;
                case SC_MINIMIZE:
                    ShowWindow(h, SW_MINIMIZE);
                    return 0;
                case SC_MAXIMIZE:
                    ShowWindow(h, SW_SHOWMAXIMIZED);
                    return 0;
                case SC_RESTORE:
                    ShowWindow(h, SW_RESTORE);
                    return 0;
                case SC_KEYMENU: {
                    if (lp != L' ') return 0;
                    HMENU menu = GetSystemMenu(h, FALSE);
                    POINT p{0, 0};
                    ClientToScreen(h, &p);
                    UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, p.x,
                                                      p.y, 0, h, nullptr));
                    if (chosen) PostMessageW(h, WM_SYSCOMMAND, chosen, 0);
                    return 0;
                }
                case SC_MOVE:
                case SC_SIZE:
                    standin::Gap("user", "moving or sizing a window from the keyboard");
                    return 0;
                default:
                    return 0;
            }
        }
        case WM_CONTEXTMENU:
            if ((w->style & WS_CHILD) && w->parent) return SendMessageW(w->parent, msg, wp, lp);
            return 0;
        case WM_GETDLGCODE:
            return 0;
        case WM_TIMER:
            return 0;
        case WM_QUERYDRAGICON:
            return 0;
        default:
            return 0;
    }
}
