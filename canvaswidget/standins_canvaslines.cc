/*
 * standins_canvaslines.cc --
 *
 *	Stand-ins for two canvas functions the line and text items call,
 *	until the canvas widget's own land. Weak, so the real ones win.
 */

#include "canvas.h"

extern "C" __attribute__((weak)) void Zq_CanvasEventuallyRedraw(Zq_Canvas *, int, int, int, int)
{
}

extern "C" __attribute__((weak)) Zq_CanvasTextInfo *Zq_CanvasGetTextInfo(Zq_Canvas *canvas)
{
    return &canvas->textInfo;
}
