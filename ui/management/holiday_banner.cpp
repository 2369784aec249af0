/*
 * Shows a holiday's icon and wrapped text on a rounded panel tinted in the palette's success
 * colour. textFor composes the sentence and setHoliday puts it in the label, for the constructor
 * too. The labels take their colour from style sheets, while the panel reads the palette at each
 * paint.
 */
#include "ui/management/holiday_banner.h"

#include "core/format.h"
#include "core/theme.h"
#include "ui/frame/widgets.h"
#include "ui/management/holiday_glyph.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

using namespace models;

namespace ui {

HolidayBanner::HolidayBanner(const Holiday &holiday, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HolidayBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    m_icon = holidays::glyphLabel(QStringLiteral("beach_access"), 22, PaletteOf::pal().success, this);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("HolidayBannerText"));
    // The note is free text, so any markup in it is shown as typed.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(sized(14, QFont::Bold));
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    setHoliday(holiday);
    // The colours in the style sheets are fixed strings, so a new theme has to write them again;
    // update() is enough for the panel.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
        const QColor c = PaletteOf::pal().success;
        m_icon->setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
        m_text->setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
        update();
    });
}

QString HolidayBanner::textFor(const Holiday &h)
{
    QString t = QStringLiteral("وضع العطلة مفعّل");
    // Without a note its dash goes too, leaving the title followed by the last day.
    if (!h.note.isEmpty())
        t += QStringLiteral(" — ") + h.note;
    t += QStringLiteral(" — لغاية ") + format::dayLabel(format::dayKey(h.to()));
    t += QStringLiteral(". أيام العطلة لا تُحسب تأخيراً.");
    return t;
}

void HolidayBanner::setHoliday(const Holiday &holiday)
{
    m_text->setText(textFor(holiday));
    const QString css = QStringLiteral("color: %1;").arg(PaletteOf::pal().success.name());
    if (m_text->styleSheet() != css)
        m_text->setStyleSheet(css); // a new sheet repolishes: only when it differs
}

QString HolidayBanner::text() const { return m_text->text(); }

void HolidayBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = PaletteOf::pal().success;
    const qreal r = theme::rr(14);
    p.setPen(QPen(theme::alpha(c, 0.5), 1));
    p.setBrush(theme::alpha(c, 0.12));
    // Inset by half a pixel so the 1 px border is not cut at the edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

} // namespace ui
