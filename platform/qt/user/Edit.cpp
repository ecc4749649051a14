// The edit control on Qt's editors (a line editor, or a text editor for a multi-line edit): the
// editor itself, its text as the program reads it, the change notification, and the messages.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>

#include "gdi/Gdi.h"
#include "user/Controls.h"
#include "user/Foreign.h"
#include "user/Input.h"
#include "user/Messages.h"

namespace standin::ui {

namespace {

void PassToQtEdit(QWidget* widget, QEvent* e) {
    if (auto* le = dynamic_cast<StandinLineEdit*>(widget)) {
        le->baseEvent(e);
    } else if (auto* te = dynamic_cast<StandinTextEdit*>(widget)) {
        te->baseEvent(e);
    }
}

std::wstring EditText(const Window* w) {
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
    PublishWindow(w);
    // Setting the text while the edit is created is no change, as on the platform.
    if (w->created && !w->destroying && (w->style & WS_CHILD) && w->parent)
        SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(w->id, EN_CHANGE), reinterpret_cast<LPARAM>(h));
}

struct EditState : ControlState {
    std::wstring Text(const Window& w) const override { return EditText(&w); }
};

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

StandinLineEdit::StandinLineEdit(HWND hwnd, QWidget* parent) : QLineEdit(parent), bridge(hwnd) {}

bool StandinLineEdit::event(QEvent* e) {
    return EditTakesEvent(bridge, this, e) || QLineEdit::event(e);
}

StandinTextEdit::StandinTextEdit(HWND hwnd, QWidget* parent) : QPlainTextEdit(parent), bridge(hwnd) {}

bool StandinTextEdit::event(QEvent* e) {
    return EditTakesEvent(bridge, this, e) || QPlainTextEdit::event(e);
}

QWidget* NewEditWidget(HWND h, QWidget* pw, DWORD style, DWORD exStyle) {
    QWidget* widget;
    if (style & ES_MULTILINE) {
        auto* te = new StandinTextEdit(h, pw);
        te->setReadOnly(style & ES_READONLY);
        te->setVerticalScrollBarPolicy((style & (WS_VSCROLL | ES_AUTOVSCROLL)) ? Qt::ScrollBarAsNeeded
                                                                               : Qt::ScrollBarAlwaysOff);
        te->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                              : Qt::ScrollBarAlwaysOff);
        te->setLineWrapMode((style & (WS_HSCROLL | ES_AUTOHSCROLL)) ? QPlainTextEdit::NoWrap
                                                                    : QPlainTextEdit::WidgetWidth);
        te->setFrameStyle((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE) ? QFrame::StyledPanel
                                                                              : QFrame::NoFrame);
        widget = te;
    } else {
        auto* le = new StandinLineEdit(h, pw);
        if (style & ES_PASSWORD) le->setEchoMode(QLineEdit::Password);
        le->setReadOnly(style & ES_READONLY);
        le->setFrame((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE));
        if (style & ES_CENTER) le->setAlignment(Qt::AlignHCenter);
        if (style & ES_RIGHT) le->setAlignment(Qt::AlignRight);
        widget = le;
    }
    widget->setFocusPolicy(Qt::StrongFocus);
    if (auto* le = dynamic_cast<QLineEdit*>(widget))
        QObject::connect(le, &QLineEdit::textChanged, [h] { EditChanged(h); });
    if (auto* te = dynamic_cast<QPlainTextEdit*>(widget))
        QObject::connect(te, &QPlainTextEdit::textChanged, [h] { EditChanged(h); });
    if (style & WS_DISABLED) widget->setEnabled(false);
    return widget;
}

std::unique_ptr<ControlState> NewEditState() {
    return std::make_unique<EditState>();
}

}  // namespace standin::ui
