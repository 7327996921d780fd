/* Unit tests of the event tables: the mask each event type selects and the
 * button masks that scripts see. */

#include <gtest/gtest.h>

#include "core/event.h"

/* The mask that selects handlers, per event type. */
TEST(EventMask, ByType)
{
    struct {
	int type;
	unsigned long mask;
    } cases[] = {
	    {0, 0},
	    {1, 0},
	    {KeyPress, 0x1},
	    {KeyRelease, 0x2},
	    {ButtonPress, 0x4},
	    {ButtonRelease, 0x8},
	    {MotionNotify, 0x3FC0},
	    {EnterNotify, 0x10},
	    {LeaveNotify, 0x20},
	    {FocusIn, 0x200000},
	    {FocusOut, 0x200000},
	    {KeymapNotify, 0x4000},
	    {Expose, 0x8000},
	    {GraphicsExpose, 0x8000},
	    {NoExpose, 0x8000},
	    {VisibilityNotify, 0x10000},
	    {CreateNotify, 0x80000},
	    {MapRequest, 0x100000},
	    {ConfigureRequest, 0x100000},
	    {CirculateRequest, 0x100000},
	    {ResizeRequest, 0x40000},
	    {PropertyNotify, 0x400000},
	    {SelectionClear, 0},
	    {SelectionRequest, 0},
	    {SelectionNotify, 0},
	    {ColormapNotify, 0x800000},
	    {ClientMessage, 0},
	    {MappingNotify, 0},
	    {ZqVirtualEvent, 0x40000000},
	    {ZqActivateNotify, 0x20000000},
	    {ZqDeactivateNotify, 0x20000000},
	    {ZqMouseWheelEvent, 0x10000000},
	    {ZqTouchpadScroll, 0x8000000},
	    {40, 0},
	    {-3, 0},
    };
    for (const auto &c : cases) {
	XEvent ev{};
	ev.type = c.type;
	EXPECT_EQ(ZqEventMaskOf(&ev), c.mask) << "type " << c.type;
    }
}

/* Structure events about the window itself, or about one of its children. */
TEST(EventMask, StructureOrSubstructure)
{
    for (int type : {DestroyNotify, UnmapNotify, MapNotify, ReparentNotify,
		 ConfigureNotify, GravityNotify, CirculateNotify}) {
	XEvent ev{};
	ev.type = type;
	ev.xmap.event = 5;
	ev.xmap.window = 5;
	EXPECT_EQ(ZqEventMaskOf(&ev), StructureNotifyMask) << "type " << type;
	ev.xmap.window = 6;
	EXPECT_EQ(ZqEventMaskOf(&ev), SubstructureNotifyMask) << "type " << type;
    }
}

TEST(ButtonMask, ScriptButtons)
{
    unsigned int expected[] = {0, 0x100, 0x200, 0x400, 0, 0, 0, 0, 0x800, 0x1000, 0, 0};
    for (unsigned int b = 0; b < 12; b++) {
	EXPECT_EQ(Zq_GetButtonMask(b), expected[b]) << "button " << b;
    }
}
