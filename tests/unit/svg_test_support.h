/* Shared by the SVG unit tests: parsing text and rendering it to pixels. */

#ifndef ZQ_SVG_TEST_SUPPORT_H
#define ZQ_SVG_TEST_SUPPORT_H

#include "images/svg.h"

#include <memory>
#include <string>
#include <vector>

struct SvgImageDeleter {
    void operator()(SvgImage *image) const { SvgDeleteImage(image); }
};
using SvgImagePtr = std::unique_ptr<SvgImage, SvgImageDeleter>;

/* Parses a copy of the text (the parser writes into its input). */
inline SvgImagePtr ParseSvgText(const std::string &text, float dpi = 96.0f)
{
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    return SvgImagePtr(SvgParse(copy.data(), "px", dpi));
}

/* An RGBA buffer of width x height pixels rendered at the scale. */
struct SvgPixels {
    int width = 0, height = 0;
    std::vector<unsigned char> data;

    const unsigned char *At(int x, int y) const
    {
	return &data[(static_cast<size_t>(y) * width + x) * 4];
    }
    int Alpha(int x, int y) const { return At(x, y)[3]; }
};

inline SvgPixels RenderSvg(const std::string &text, int width, int height,
	float scale = 1.0f)
{
    SvgPixels px;
    px.width = width;
    px.height = height;
    px.data.assign(static_cast<size_t>(width) * height * 4, 0xAA);
    SvgImagePtr image = ParseSvgText(text);
    SvgRasterizer *r = SvgCreateRasterizer();
    SvgRasterize(r, image.get(), 0.0f, 0.0f, scale, px.data.data(), width,
	    height, width * 4);
    SvgDeleteRasterizer(r);
    return px;
}

/* Wraps shape elements in an svg element of the given size. */
inline std::string SvgDoc(const std::string &body, int width = 16,
	int height = 16)
{
    return "<svg width=\"" + std::to_string(width) + "\" height=\""
	    + std::to_string(height) + "\">" + body + "</svg>";
}

#endif
