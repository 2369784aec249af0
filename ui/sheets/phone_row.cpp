/*
 * Paints one narrow row by hand (circle, name, amount, wrapped details) and hosts at most one real
 * child widget at its end side. The setters change the stored state and ask for a repaint, a new
 * geometry or a new focus policy as needed. Height and painting both take the text width from
 * textWidth(), so the space asked for and the space painted agree.
 */
#include "ui/sheets/phone_row.h"

#include "ui/frame/motion.h"
#include "ui/sheets/line_painting.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/sheets/tap_line.h"
#include "ui/frame/amounts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/book_statements.h"
#include "ui/reports/report_preview.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRect>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

using line_painting::drawFocus;
using line_painting::shown;

} // namespace

PhoneRow::PhoneRow(int number, const QString &name, const QString &amount, const QString &details, bool muted,
                   QWidget *trailing, std::function<void()> onTap, QWidget *parent)
    : TapLine({}, parent)
{
    setObjectName(QStringLiteral("PhoneRow"));
    setProperty("sheetRow", true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    set(number, name, amount, details, muted);
    // A null trailing makes setTrailing() return early, so it is setOnTap() after it that settles
    // the focus policy of a bare row.
    setTrailing(trailing);
    setOnTap(std::move(onTap));
}

void PhoneRow::set(int number, const QString &name, const QString &amount, const QString &details, bool muted)
{
    // True in both directions: details that appear add height to the row, details that vanish give
    // it back.
    const bool grew = details.isEmpty() != m_details.isEmpty();
    m_number = number;
    m_name = name;
    m_amount = amount;
    m_details = details;
    m_muted = muted;
    if (grew)
        updateGeometry();
    update();
}

void PhoneRow::setTrailing(QWidget *trailing)
{
    if (trailing == m_trailing)
        return;
    replaceTrailing(m_trailing, trailing);
    // A row is a keyboard stop when it can be tapped or carries a control; with neither, Tab
    // passes it by.
    setFocusPolicy(m_onTap || m_trailing ? Qt::StrongFocus : Qt::NoFocus);
    // The handler ignores its argument, so null will do; it places the new control at once instead
    // of at the next real resize.
    resizeEvent(nullptr);
}

void PhoneRow::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_onTap || m_trailing ? Qt::StrongFocus : Qt::NoFocus);
}

int PhoneRow::textWidth(int w) const
{
    // At 360 wide with a 40 wide control: 360 - 14 - 30 - 12 - 48 - 14 = 242 for the text; without
    // a control 282.
    const int trailing = m_trailing ? m_trailing->sizeHint().width() + 8 : 8;
    return std::max(40, w - 14 - 30 - 12 - trailing - 14);
}

int PhoneRow::heightForWidth(int w) const
{
    const QFontMetrics name(theme::current().font(15, QFont::Bold));
    int h = name.height();
    if (!m_details.isEmpty()) {
        const QFontMetrics fm(theme::current().font(12.5));
        // The text wraps at the given width; 1000 is only room to measure in.
        h += 2 + fm.boundingRect(QRect(0, 0, textWidth(w), 1000), Qt::TextWordWrap, m_details).height();
    }
    const int control = m_trailing ? m_trailing->sizeHint().height() : 0;
    // The tallest of text, circle and control decides: a 20 high name beside a 40 high control
    // gives 40 + 20 = 60.
    return std::max({h, 30, control}) + 20;
}

QSize PhoneRow::sizeHint() const
{
    return {360, heightForWidth(360)};
}

void PhoneRow::paintEvent(QPaintEvent *)
{
    const Palette &pal = PaletteOf::pal();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawFocus(p, this);
    const bool rtl = isRightToLeft();
    const int start = 14;
    // The numbered circle at the start side.
    const QRectF circle(rtl ? width() - start - 30 : start, (height() - 30) / 2.0, 30, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(m_muted ? theme::alpha(pal.muted, 0.05) : theme::alpha(pal.accent, 0.10));
    p.drawEllipse(circle);
    p.setFont(theme::current().font(13, QFont::Bold));
    p.setPen(m_muted ? pal.muted : pal.accent);
    p.drawText(circle, Qt::AlignCenter, QString::number(m_number));

    const int textW = textWidth(width());
    const QFont nameFont = theme::current().font(15, QFont::Bold);
    const QFont amountFont = theme::current().font(15, QFont::ExtraBold);
    const QFontMetrics nfm(nameFont), afm(amountFont);
    const int amountW = m_amount.isEmpty() ? 0 : afm.horizontalAdvance(m_amount) + 10;
    // At 360 wide the circle spans 14 to 44 and text starts at 56; mirrored, it spans 316 to 346
    // and text runs leftwards from 304.
    const int x0 = rtl ? int(circle.left()) - 12 : int(circle.right()) + 12; // the text's start edge
    const QFontMetrics dfm(theme::current().font(12.5));
    const int detailsH =
        m_details.isEmpty() ? 0 : 2 + dfm.boundingRect(QRect(0, 0, textW, 1000), Qt::TextWordWrap, m_details).height();
    int y = (height() - nfm.height() - detailsH) / 2;
    // Turns a distance from the start edge into a rectangle for either direction. It reads y by
    // reference, so name and amount must be drawn before y moves on to the details.
    const auto span = [&](int from, int w) {
        return rtl ? QRect(x0 - from - w, y, w, nfm.height()) : QRect(x0 + from, y, w, nfm.height());
    };
    // The side is already chosen by direction; AlignAbsolute keeps Qt from mirroring it a second
    // time.
    const Qt::Alignment side = Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    // The name gives way to the amount: with 242 for the text and 90 for the amount, it is cut at
    // 152.
    const int nameW = std::max(10, textW - amountW);
    const QString name = nfm.elidedText(m_name, Qt::ElideRight, nameW);
    p.setFont(nameFont);
    p.setPen(m_muted ? pal.muted : pal.ink);
    p.drawText(span(0, nameW), side, name);
    if (!m_amount.isEmpty()) {
        p.setFont(amountFont);
        p.setPen(pal.accent);
        // The amount follows the name as drawn, not the room reserved for it, so a short name
        // leaves no hole.
        const int used = std::min(nameW, nfm.horizontalAdvance(name)) + 10;
        p.drawText(span(used, amountW), side, shown(m_amount, rtl));
    }
    if (!m_details.isEmpty()) {
        y += nfm.height() + 2;
        p.setFont(theme::current().font(12.5));
        p.setPen(pal.muted);
        const QRect box = rtl ? QRect(x0 - textW, y, textW, detailsH) : QRect(x0, y, textW, detailsH);
        p.drawText(box, Qt::AlignAbsolute | Qt::TextWordWrap | (rtl ? Qt::AlignRight : Qt::AlignLeft), m_details);
    }
}

void PhoneRow::resizeEvent(QResizeEvent *)
{
    if (!m_trailing)
        return;
    const QSize hint = m_trailing->sizeHint();
    const int x = isRightToLeft() ? 8 : width() - 8 - hint.width();
    m_trailing->setGeometry(x, (height() - hint.height()) / 2, hint.width(), hint.height());
}

} // namespace ui
