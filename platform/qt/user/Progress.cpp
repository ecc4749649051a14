// The progress bar control: its range, position and step, drawn as a sunken bar.
#include <commctrl.h>

#include <algorithm>

#include "user/Controls.h"
#include "user/Foreign.h"

namespace standin::ui {

namespace {
// Other processes read the range and position (PBM_GETPOS, PBM_GETRANGE) from what is published.
struct ProgressState : ControlState {
    int pbLow = 0, pbHigh = 100, pbPos = 0, pbStep = 10;
    bool Progress(int* low, int* high, int* pos) const override {
        *low = pbLow;
        *high = pbHigh;
        *pos = pbPos;
        return true;
    }
};
}  // namespace

LRESULT CALLBACK ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Find(h);
    if (!w) return 0;
    ProgressState* s = &StateOf<ProgressState>(w);
    auto clamp = [s](int p) { return std::max(s->pbLow, std::min(s->pbHigh, p)); };
    auto redraw = [h, w] {
        PublishWindow(w);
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
            int range = s->pbHigh - s->pbLow;
            if (range > 0) {
                RECT bar{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
                long long width = bar.right - bar.left;
                bar.right = bar.left + LONG(width * (s->pbPos - s->pbLow) / range);
                if (bar.right > bar.left) Fill(dc, bar, COLOR_HIGHLIGHT);
            }
            EndPaint(h, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case PBM_SETRANGE: {
            LRESULT old = MAKELONG(s->pbLow, s->pbHigh);
            s->pbLow = LOWORD(lp);
            s->pbHigh = HIWORD(lp);
            s->pbPos = clamp(s->pbPos);
            redraw();
            return old;
        }
        case PBM_SETRANGE32: {
            LRESULT old = MAKELONG(s->pbLow, s->pbHigh);
            s->pbLow = int(wp);
            s->pbHigh = int(lp);
            s->pbPos = clamp(s->pbPos);
            redraw();
            return old;
        }
        case PBM_GETRANGE: {
            if (lp) *reinterpret_cast<PBRANGE*>(lp) = PBRANGE{s->pbLow, s->pbHigh};
            return wp ? s->pbLow : s->pbHigh;
        }
        case PBM_SETPOS: {
            int old = s->pbPos;
            s->pbPos = clamp(int(wp));
            redraw();
            return old;
        }
        case PBM_DELTAPOS: {
            int old = s->pbPos;
            s->pbPos = clamp(old + int(wp));
            redraw();
            return old;
        }
        case PBM_SETSTEP: {
            int old = s->pbStep;
            s->pbStep = int(wp);
            return old;
        }
        case PBM_STEPIT: {
            int old = s->pbPos;
            int next = old + s->pbStep;
            // Stepping past the end starts over, as the platform's bar does.
            if (next > s->pbHigh) next = s->pbLow + (next - s->pbHigh);
            s->pbPos = clamp(next);
            redraw();
            return old;
        }
        case PBM_GETPOS:
            return s->pbPos;
        case PBM_SETBARCOLOR:
        case PBM_SETBKCOLOR:
            return LRESULT(CLR_INVALID);
        default:
            break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

std::unique_ptr<ControlState> NewProgressState() {
    return std::make_unique<ProgressState>();
}

}  // namespace standin::ui
