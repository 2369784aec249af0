#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// Painted pages as compact PNG, and the PDF that holds them, one image a page.
//
// A printed page is black and coloured text and rules on white: a few inks and
// their anti-aliased edges. Such a page fits a palette of 16 colours (4 bits a
// pixel) or 256 (8 bits) with no pixel moved further than the eye tells apart;
// a page that does not (a photograph, a gradient) stays in full colour. The
// PDF takes each PNG's compressed rows as they are (PDF's Flate with the PNG
// predictors is the same coding), so no page is decoded and coded again.
namespace page_images {

// How far (Euclidean distance in 0..255 RGB) a pixel may move to a palette
// colour, with 16 and with 256 colours. At 150 dpi an anti-aliased edge moved
// by this much reads the same; the ink's own colours are in the palette as
// they are.
constexpr int maxShift16 = 30;
constexpr int maxShift256 = 14;

// The page as PNG: palette of 16 or 256 when every pixel stays within the
// shift above, otherwise 8-bit grey or RGB (lossless). Opaque pages only; an
// alpha channel is laid over white first. Throws RepoError on a null image.
QByteArray encode(const QImage &page);

// What encode() chose, for tests and benchmarks.
struct Coding
{
    int colourType = 0; // PNG colour type: 0 grey, 2 RGB, 3 palette
    int bitDepth = 8;
    int colours = 0;    // palette entries (colour type 3)
};
Coding codingOf(const QByteArray &png);

// One A4 page per PNG, each over the whole page, page 1 first. PNGs this
// program wrote go in without decoding; any other PNG decodes first. Throws
// RepoError naming the page that does not decode.
QByteArray pdf(const QList<QByteArray> &pngs);

} // namespace page_images
