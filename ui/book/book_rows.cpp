/*
 * Turns the state of a RegisterBook into what its rows show: colours, icons, tooltips and short
 * texts, without painting anything. The functions keep no state and return plain values, so they
 * may be called in any order and as often as a repaint needs. What the caller passes in, such as
 * picked or forNewPlot, can override what the book says about a place. blockTitleInfo() builds on
 * two of the others: outsideBlocks() to match segments without a block and shortAccount() for the
 * ends of its range.
 */
#include "ui/book/book_rows.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/platform/platform.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/widgets.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextOption>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ui {

// ---- looks ------------------------------------------------------------------------

namespace book_rows {

QString outsideBlocks() { return u"خارج البلوكات"_s; }

QString shortAccount(const RegisterBook &book, int serial)
{
    // Every cell on screen asks this each frame: the check digit is worked
    // out on the digits, not by trying ten texts.
    const QString &prefix = book.prefix();
    // The quick path fills exactly eleven digits, so it needs a serial of at most five digits and
    // a prefix of six. Other input goes to accountOf().
    if (serial < 0 || serial > 99999 || prefix.size() != 6)
        return reservation_book::accountOf(prefix, serial).right(6);
    int digits[11];
    for (int i = 0; i < 6; ++i) {
        const char16_t c = prefix.at(i).unicode();
        if (c < u'0' || c > u'9')
            return reservation_book::accountOf(prefix, serial).right(6);
        digits[i] = c - u'0';
    }
    // Fills places 6 to 10 from the right, which pads with zeros: serial 12 becomes 0 0 0 1 2.
    for (int i = 10, v = serial; i >= 6; --i, v /= 10)
        digits[i] = v % 10;
    // Luhn sum, counted from the right: digits at odd positions are doubled, less 9 when that
    // passes 9. Prefix 594060 with serial 12 adds up to 4 + 1 + 3 + 8 + 9 + 1 = 26, so the check
    // digit is 4 and the result is 000124.
    int sum = 0;
    for (int i = 10, position = 1; i >= 0; --i, ++position) {
        int d = digits[i];
        if (position % 2 == 1) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
    }
    char16_t out[6];
    for (int i = 0; i < 5; ++i)
        out[i] = char16_t(u'0' + digits[6 + i]);
    // The outer % 10 turns 10 into 0 when the sum is already a multiple of ten.
    out[5] = char16_t(u'0' + (10 - sum % 10) % 10);
    return QString(reinterpret_cast<const QChar *>(out), 6);
}

CellLook cellLook(const RegisterBook &book, int serial, bool firstAccount, bool picked, bool forNewPlot,
                  const Palette &pal)
{
    // For a new plot a free place takes the kept look; the other kinds stay as the book has them.
    PlaceKind kind = book.kindOf(serial);
    if (forNewPlot && kind == PlaceKind::free)
        kind = PlaceKind::kept;
    // Tested ahead of the plain reserved branch below, which would otherwise take pending places
    // too.
    const bool pending = kind == PlaceKind::reserved && book.isPending(serial);
    CellLook l;
    l.fill = Qt::transparent;
    l.border = Qt::transparent;
    if (picked) {
        l.look = CellCase::picked;
        l.fill = theme::alpha(pal.success, 0.18);
        l.border = pal.success;
        l.borderWidth = 1.6;
        l.text = pal.success;
        l.weight = 800;
    } else if (pending) {
        l.look = CellCase::pending;
        l.fill = theme::alpha(pal.warn, 0.30);
        l.border = pal.warn;
        l.borderWidth = 1;
        l.text = pal.ink;
        l.weight = 800;
    } else if (kind == PlaceKind::reserved) {
        l.look = CellCase::reserved;
        l.fill = theme::alpha(pal.accent, 0.10);
        l.text = pal.ink;
        l.weight = 700;
        l.strike = true;
    } else if (kind == PlaceKind::kept) {
        l.look = CellCase::kept;
        l.fill = theme::alpha(pal.warn, 0.13);
        l.border = theme::alpha(pal.warn, 0.55);
        l.borderWidth = 1;
        l.text = pal.ink;
        l.weight = 600;
    } else if (kind == PlaceKind::free) {
        l.look = CellCase::free;
        l.border = pal.line;
        l.borderWidth = 1;
        l.text = pal.ink;
        l.weight = 600;
    } else {
        l.look = CellCase::between;
        l.text = theme::alpha(pal.muted, 0.45);
        l.weight = 400;
        l.tappable = false;
    }
    // A picked cell carries no icon, and a pending first account shows the hourglass instead of
    // the home.
    if (!picked) {
        if (pending) {
            l.icon = QStringLiteral("hourglass_top_rounded");
            l.iconColor = pal.warn;
        } else if (firstAccount) {
            l.icon = QStringLiteral("home_rounded");
            l.iconColor = pal.accent;
        }
    }
    return l;
}

QString cellTip(const RegisterBook &book, int serial)
{
    const QString account = reservation_book::accountOf(book.prefix(), serial);
    if (book.isReserved(serial) && book.isPending(serial))
        return account + u" — محجوز غير مكتمل، بانتظار الكلفة"_s;
    return account;
}

BandState bandState(const RegisterBook &book, int slot, bool forNewPlot)
{
    // The accent tone set here stays for the last two branches, which choose only a text.
    BandState st{QString(), "accent", QString()};
    const std::optional<int> plot = book.plotOf(slot);
    // A plot goes by the number of its first slot, so this holds for that slot alone and the
    // plot's other slots get no count line.
    if (plot && *plot == slot) {
        const QList<int> own = book.ownPlaces(slot);
        int reserved = 0;
        for (int s : own)
            reserved += book.isReserved(s);
        st.count = QString::number(reserved) + u" من "_s + QString::number(own.size()) + u" عدادات"_s;
    }
    if (forNewPlot) {
        st.text = u"للعقار الجديد"_s;
        st.tone = "success";
    } else if (!plot) {
        st.text = u"شاغرة"_s;
        st.tone = "success";
    } else if (*plot == slot && book.originalOf(slot) && book.isPending(*book.originalOf(slot))) {
        st.text = u"حجز غير مكتمل"_s;
        st.tone = "warn";
    } else if (*plot == slot) {
        st.text = u"قطعة محجوزة"_s;
    } else {
        // Slots count from 0 in the book and from 1 on screen: plot 4 is shown as 5.
        st.text = u"تابعة لحصة "_s + QString::number(*plot + 1);
    }
    return st;
}

QString partTitle(const BookSegment &segment)
{
    return segment.block.value_or(QString()) + u" — "_s + segment.label;
}

QString partSubtitle(const BookSegment &segment)
{
    // A step of 0 must not reach the division. Size 20 with step 5 gives 20 / 5 - 1 = 3 spares,
    // the one taken off being the account itself; a size below the step gives 0, not -1.
    const int step = std::max(1, segment.rule.step);
    const int spares = std::max(0, segment.rule.size / step - 1);
    return QString::number(spares) + u" شواغر بعد كل حساب • الخطوة "_s + QString::number(segment.rule.step);
}

BlockTitleInfo blockTitleInfo(const RegisterBook &book, const QString &title)
{
    BlockTitleInfo info;
    // Both pointers are read after the loop, so they rely on segments() giving a list that
    // outlives it. The range also relies on the list's order: it runs from the first match's start
    // to the last match's end.
    const BookSegment *first = nullptr;
    const BookSegment *last = nullptr;
    for (const BookSegment &g : book.segments()) {
        if (g.block.value_or(outsideBlocks()) != title)
            continue;
        if (!first)
            first = &g;
        last = &g;
    }
    info.outside = first && !first->block;
    if (first && !info.outside)
        info.range = u"من "_s + shortAccount(book, first->from) + u" إلى "_s + shortAccount(book, last->to);
    return info;
}

} // namespace book_rows

} // namespace ui
