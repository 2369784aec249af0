/*
 * Draws the key to the book's cell looks: a flowing row of small colour squares with labels,
 * followed by one hint line. The constructor takes the colours from the current palette and gives
 * each pair to a Swatch, which paints it; hintFor() chooses the hint by whether spares can be
 * edited.
 */
#include "ui/book/legend.h"
#include "ui/book/book_rows.h"
#include "ui/book/weighted_font.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/flow_layout.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/platform/platform.h"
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

namespace {

// A small square of a cell look.
class Swatch : public QWidget
{
public:
    Swatch(QColor fill, QColor border, QWidget *parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_border(border)
    {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // An alpha of zero stands for "no border" here and "no fill" below, which lets a caller
        // pass Qt::transparent for either part.
        p.setPen(m_border.alpha() ? QPen(m_border, 1) : Qt::NoPen);
        p.setBrush(m_fill.alpha() ? QBrush(m_fill) : Qt::NoBrush);
        // Half a pixel of inset centres the one-pixel pen inside the widget: the 16 by 16 square
        // becomes 0.5 to 15.5, so the border is not cut off at the edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }

private:
    QColor m_fill, m_border;
};

} // namespace

Legend::Legend(bool editSpares, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Legend"));
    const Palette &pal = PaletteOf::pal();
    auto *row = new FlowLayout(this, 14, 4);
    row->setContentsMargins(12, 6, 12, 6);
    row->setCentredAcross(true);
    // One entry per look, in display order. Two looks share the warn colour and differ by
    // strength: 0.30 fill with a full border for an incomplete booking, 0.13 fill with a 0.55
    // border for a spare kept for its account. The meaning therefore rests on the label as well as
    // the colour.
    const struct
    {
        QString text;
        QColor fill, border;
    } keys[] = {
        {u"محجوز *"_s, theme::alpha(pal.accent, 0.10), Qt::transparent},
        {u"غير مكتمل — بانتظار الكلفة"_s, theme::alpha(pal.warn, 0.30), pal.warn},
        {u"شاغر محفوظ لحسابه"_s, theme::alpha(pal.warn, 0.13), theme::alpha(pal.warn, 0.55)},
        {u"شاغر"_s, Qt::transparent, pal.line},
        {u"مختار"_s, theme::alpha(pal.success, 0.18), pal.success},
    };
    for (const auto &k : keys) {
        auto *key = new QWidget(this);
        auto *kr = new QHBoxLayout(key);
        kr->setContentsMargins(0, 0, 0, 0);
        kr->setSpacing(6);
        kr->addWidget(new Swatch(k.fill, k.border, key));
        auto *l = new QLabel(k.text, key);
        l->setFont(theme::current().font(12));
        tone(l, "muted");
        kr->addWidget(l);
        row->addWidget(key);
    }
    auto *hint = new ElidedLabel(this);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setText(hintFor(editSpares));
    hint->setFont(theme::current().font(12));
    tone(hint, "muted");
    row->addWidget(hint);
}

// Static, so the wording for either mode can be had without building a Legend.
QString Legend::hintFor(bool editSpares)
{
    return editSpares ? u"اضغط حساباً محجوزاً لتعديل عدد شواغره"_s : u"الأرقام الباهتة بين الخطوات لا تُعطى"_s;
}

} // namespace ui
