// The message box as a Qt message box with the platform's button sets and texts.
#include <QMessageBox>
#include <QPushButton>

#include <map>
#include <string>
#include <vector>

#include "user/WindowTable.h"
#include "kernel/standin.h"

using namespace standin::ui;
using standin::Gap;

int MessageBoxW(HWND hWnd, LPCWSTR text, LPCWSTR caption, UINT type) {
    int result = 0;
    RunOnUi([&] {
        Window* owner = Find(hWnd ? GetAncestor(hWnd, GA_ROOT) : nullptr);
        QMessageBox box(owner && owner->widget ? owner->widget.data() : nullptr);
        box.setWindowTitle(caption ? Q(caption) : QStringLiteral("错误"));
        box.setText(Q(text));
        switch (type & MB_ICONMASK) {
            case MB_ICONHAND:
                box.setIcon(QMessageBox::Critical);
                break;
            case MB_ICONQUESTION:
                box.setIcon(QMessageBox::Question);
                break;
            case MB_ICONEXCLAMATION:
                box.setIcon(QMessageBox::Warning);
                break;
            case MB_ICONASTERISK:
                box.setIcon(QMessageBox::Information);
                break;
            default:
                break;
        }
        struct B {
            int id;
            const char16_t* label;
            QMessageBox::ButtonRole role;
        };
        std::vector<B> buttons;
        auto add = [&buttons](int id, const char16_t* label, QMessageBox::ButtonRole role) {
            buttons.push_back(B{id, label, role});
        };
        switch (type & MB_TYPEMASK) {
            case MB_OK:
                add(IDOK, u"确定", QMessageBox::AcceptRole);
                break;
            case MB_OKCANCEL:
                add(IDOK, u"确定", QMessageBox::AcceptRole);
                add(IDCANCEL, u"取消", QMessageBox::RejectRole);
                break;
            case MB_YESNO:
                add(IDYES, u"是(&Y)", QMessageBox::YesRole);
                add(IDNO, u"否(&N)", QMessageBox::NoRole);
                break;
            case MB_YESNOCANCEL:
                add(IDYES, u"是(&Y)", QMessageBox::YesRole);
                add(IDNO, u"否(&N)", QMessageBox::NoRole);
                add(IDCANCEL, u"取消", QMessageBox::RejectRole);
                break;
            case MB_RETRYCANCEL:
                add(IDRETRY, u"重试(&R)", QMessageBox::AcceptRole);
                add(IDCANCEL, u"取消", QMessageBox::RejectRole);
                break;
            default:
                Gap("user", "message box button set " + std::to_string(type & MB_TYPEMASK));
                return;
        }
        std::map<QAbstractButton*, int> ids;
        size_t def = (type & MB_DEFBUTTON2) ? 1 : 0;
        for (size_t i = 0; i < buttons.size(); ++i) {
            QPushButton* b = box.addButton(QString::fromUtf16(buttons[i].label), buttons[i].role);
            ids[b] = buttons[i].id;
            if (i == def) box.setDefaultButton(b);
            if (buttons[i].id == IDCANCEL) box.setEscapeButton(b);
        }
        // Esc closes a box only when it has a Cancel button, as on the platform.
        if (buttons.size() == 1 && buttons[0].id == IDOK) box.setEscapeButton(box.buttons().front());
        bool ownerWasEnabled = owner && !(owner->style & WS_DISABLED);
        if (ownerWasEnabled) EnableWindow(owner->hwnd, FALSE);
        box.exec();
        if (ownerWasEnabled && Find(hWnd)) EnableWindow(GetAncestor(hWnd, GA_ROOT), TRUE);
        auto it = ids.find(box.clickedButton());
        result = it == ids.end() ? ((type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL) : it->second;
    });
    return result;
}
