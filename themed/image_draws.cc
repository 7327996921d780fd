/*
 * image_draws.cc --
 *
 *	Draws of images in themed elements, with those of an extension's type
 *	put off until the widget's drawing pass ends.
 */

#include "image_draws.h"

#include "../core/script_guard.h"
#include "../images/own_types.h"
#include "../resources/image.h"

namespace {

// The innermost deferral still open on this thread; closing it puts the one outside it back.
thread_local ZqsImageDrawDeferral *openDeferral = nullptr;

} // namespace

void ZqsDrawImage(Zq_Image image, int imageX, int imageY, int width, int height,
	Drawable drawable, int drawableX, int drawableY)
{
    if (ZqImageUseOfOwnType(image)) {
	Zq_RedrawImage(image, imageX, imageY, width, height, drawable, drawableX, drawableY);
    } else if (openDeferral != nullptr) {
	openDeferral->Add(image, imageX, imageY, width, height, drawable, drawableX, drawableY);
    }
}

ZqsImageDrawDeferral::ZqsImageDrawDeferral()
    : outer_(openDeferral)
{
    openDeferral = this;
}

ZqsImageDrawDeferral::~ZqsImageDrawDeferral()
{
    Close();
    // Releases the holds taken in Add, also for draws that Run never reached because it stopped
    // early or was not called.
    for (const Draw &draw : draws_) {
	ZqReleaseImageUse(draw.image);
    }
}

void ZqsImageDrawDeferral::Close()
{
    // Run closes before the destructor does so again. The flag makes the second call do nothing,
    // so it cannot overwrite a deferral opened in between.
    if (open_) {
	open_ = false;
	openDeferral = outer_;
    }
}

void ZqsImageDrawDeferral::Add(Zq_Image image, int imageX, int imageY, int width, int height,
	Drawable drawable, int drawableX, int drawableY)
{
    // The draw runs after the pass, when the widget may have given the image up, so the use is
    // held until the destructor.
    ZqHoldImageUse(image);
    draws_.push_back(Draw{image, imageX, imageY, width, height, drawable, drawableX, drawableY});
}

bool ZqsImageDrawDeferral::RunOne(Tcl_Interp *interp, Zq_Window *win, void *record,
	const Draw &draw)
{
    ZqScriptGuard guard(interp, win, record);
    guard.KeepResult();
    guard.RedrawImage(draw.image, draw.imageX, draw.imageY, draw.width, draw.height,
	    draw.drawable, draw.drawableX, draw.drawableY);
    return guard.Alive();
}
