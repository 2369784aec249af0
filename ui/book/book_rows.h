#pragma once

#include "core/theme.h"
#include "data/records/reservation_book.h"

#include <QColor>
#include <QString>

namespace ui {

// ---- what the book's rows show, apart from painting --------------------------

// The look of one cell, first match wins.
enum class CellCase { picked, pending, reserved, kept, free, between };

struct CellLook
{
    CellCase look = CellCase::free;
    QColor fill;   // transparent: none
    QColor border; // transparent: none
    qreal borderWidth = 0;
    QColor text;
    int weight = 600; // CSS weight
    QString icon;     // hourglass_top_rounded, home_rounded or empty
    QColor iconColor;
    bool strike = false; // a reserved number, struck through and starred
    bool tappable = true;
};

namespace book_rows {

// `firstAccount`: the serial is its plot's first account.
CellLook cellLook(const RegisterBook &book, int serial, bool firstAccount, bool picked, bool forNewPlot,
                  const Palette &pal);
// The whole account, and for a pending one the note that it waits for its cost.
QString cellTip(const RegisterBook &book, int serial);
// The last six digits of a serial's account: the serial and its check digit.
QString shortAccount(const RegisterBook &book, int serial);

// The state line of a slot band and, for a plot's first slot, its count line.
struct BandState
{
    QString text;
    const char *tone; // "success", "warn" or "accent"
    QString count;    // empty: no count line
};
BandState bandState(const RegisterBook &book, int slot, bool forNewPlot);

// Part title: "block — label" over "s شواغر بعد كل حساب • الخطوة t".
QString partTitle(const BookSegment &segment);
QString partSubtitle(const BookSegment &segment);

// Block title: whether it is the heading of the stretches outside blocks,
// and "من a إلى b" for a block heading (empty otherwise).
struct BlockTitleInfo
{
    bool outside = false;
    QString range;
};
BlockTitleInfo blockTitleInfo(const RegisterBook &book, const QString &title);

// The outside marker's text.
QString outsideBlocks();

} // namespace book_rows

// One row of the slot list.
struct BookRow
{
    enum Kind { BlockHead, PartHead, SlotRow };
    Kind kind = SlotRow;
    QString title;    // BlockHead
    bool first = false; // BlockHead: the list's first row
    int segment = -1; // PartHead
    int slot = -1;    // SlotRow
};

} // namespace ui
