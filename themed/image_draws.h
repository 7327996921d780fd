/*
 * image_draws.h --
 *
 *	Draws of images in themed elements. The display procedure of an
 *	extension's image type may run scripts, which could free what a
 *	widget's drawing pass is using (its layout, its element records, the
 *	image lists): such displays are put off until the pass ends and run
 *	then under a guard, in the order they were asked for.
 */

#ifndef ZQ_THEMED_IMAGE_DRAWS_H
#define ZQ_THEMED_IMAGE_DRAWS_H

#include "zq.h"

#include <vector>

/*
 * Draws an area of a use of an image. A photo or a bitmap is drawn at once;
 * another image is put off until the current ZqsImageDrawDeferral runs,
 * and is not drawn when no deferral is open (nothing would hold what its
 * scripts may free).
 */
void ZqsDrawImage(Zq_Image image, int imageX, int imageY, int width, int height,
	Drawable drawable, int drawableX, int drawableY);

/* The images put off while it is open (the innermost one open takes them). */
class ZqsImageDrawDeferral {
public:
    ZqsImageDrawDeferral();
    ~ZqsImageDrawDeferral();
    ZqsImageDrawDeferral(const ZqsImageDrawDeferral &) = delete;
    ZqsImageDrawDeferral &operator=(const ZqsImageDrawDeferral &) = delete;

    /*
     * Closes the deferral and runs the displays put off, holding the
     * window and the record; stops and returns false once a script they
     * ran destroyed the window or made alive() false.
     */
    template <class Alive>
    bool Run(Tcl_Interp *interp, Zq_Window *win, void *record, Alive alive)
    {
	Close();
	for (size_t i = 0; i < draws_.size(); i++) {
	    if (!RunOne(interp, win, record, draws_[i]) || !alive()) {
		return false;
	    }
	}
	return true;
    }

    /* Called by ZqsDrawImage. */
    void Add(Zq_Image image, int imageX, int imageY, int width, int height, Drawable drawable,
	    int drawableX, int drawableY);

private:
    struct Draw {
	Zq_Image image;
	int imageX, imageY, width, height;
	Drawable drawable;
	int drawableX, drawableY;
    };
    void Close();
    static bool RunOne(Tcl_Interp *interp, Zq_Window *win, void *record, const Draw &draw);

    std::vector<Draw> draws_;
    ZqsImageDrawDeferral *outer_;
    bool open_ = true;
};

#endif
