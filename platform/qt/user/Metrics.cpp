// System metrics and parameters of the screen the programs run on, and the beep.
#include <QApplication>
#include <QScreen>

#include <string>

#include "Ui.h"

using namespace standin::ui;
using standin::Gap;

int GetSystemMetrics(int index) {
    int r = 0;
    RunOnUi([&] {
        QScreen* s = QGuiApplication::primaryScreen();
        QRect g = s ? s->geometry() : QRect(0, 0, 1024, 768);
        QRect a = s ? s->availableGeometry() : g;
        switch (index) {
            case SM_CXSCREEN:
                r = g.width();
                break;
            case SM_CYSCREEN:
                r = g.height();
                break;
            case SM_CXFULLSCREEN:
                r = a.width();
                break;
            case SM_CYFULLSCREEN:
                r = a.height() - 23;
                break;
            case SM_CXMAXIMIZED:
                r = a.width() + 16;
                break;
            case SM_CYMAXIMIZED:
                r = a.height() + 16;
                break;
            case SM_CXICON:
            case SM_CYICON:
            case SM_CXCURSOR:
            case SM_CYCURSOR:
                r = 32;
                break;
            case SM_CXSMICON:
            case SM_CYSMICON:
                r = 16;
                break;
            case SM_CYCAPTION:
                r = 23;
                break;
            case SM_CYMENU:
                r = 20;
                break;
            case SM_CXBORDER:
            case SM_CYBORDER:
                r = 1;
                break;
            case SM_CXDLGFRAME:
            case SM_CYDLGFRAME:
                r = 3;
                break;
            case SM_CXFRAME:
            case SM_CYFRAME:
                r = 4;
                break;
            case SM_CXVSCROLL:
            case SM_CYHSCROLL:
                r = 17;
                break;
            case SM_CXMIN:
                r = 136;
                break;
            case SM_CYMIN:
                r = 39;
                break;
            case SM_CMONITORS:
                r = int(QGuiApplication::screens().size());
                break;
            default:
                Gap("user", "GetSystemMetrics index " + std::to_string(index));
                break;
        }
    });
    return r;
}

BOOL SystemParametersInfoW(UINT action, UINT, PVOID pv, UINT) {
    if (action != SPI_GETWORKAREA || !pv) {
        Gap("user", "SystemParametersInfo action " + std::to_string(action));
        return FALSE;
    }
    RunOnUi([&] {
        QScreen* s = QGuiApplication::primaryScreen();
        QRect a = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
        *static_cast<RECT*>(pv) = RECT{a.left(), a.top(), a.right() + 1, a.bottom() + 1};
    });
    return TRUE;
}

BOOL MessageBeep(UINT) {
    RunOnUi([] { QApplication::beep(); });
    return TRUE;
}
