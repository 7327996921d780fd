/* Stand-in until the canvas widget's own redraw request lands: the
 * polygon's partial redraw after an insertion asks for nothing, so the
 * canvas redraws the whole item. Delete this file once the canvas defines
 * Zq_CanvasEventuallyRedraw. */

#include "canvas.h"

void Zq_CanvasEventuallyRedraw(Zq_Canvas *, int, int, int, int)
{
}
