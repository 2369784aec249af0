/*
 * Small pieces for building sheet pages: lookups up the parent chain, ready-styled labels and
 * dividers, the card background, the two-line day heading, and the lock message and delete
 * confirmation for sheets. The widget helpers read the current theme and palette when called, so
 * colours put into a style sheet stay as they were at creation, while paintCard() reads them again
 * at each paint. lockText() only words the reason a sheet is locked, and confirmDelete() runs the
 * action it is given only after a yes.
 */
#include "ui/frame/elided_label.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/motion.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/frame/amounts.h"

#include "core/format.h"
#include "core/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

// The widget itself counts as a candidate, and the nearest marked one wins. Without a marked
// ancestor the window stands in; null gives null.
QWidget *pageOf(QWidget *w)
{
    for (QWidget *at = w; at; at = at->parentWidget())
        if (at->property("sheetPage").toBool())
            return at;
    return w ? w->window() : nullptr;
}

void fitFormScroll(QWidget *content)
{
    QWidget *at = content;
    while (at && at->objectName() != QLatin1String("FormScroll"))
        at = at->parentWidget();
    auto *scroll = qobject_cast<QScrollArea *>(at);
    if (!scroll || !scroll->widget())
        return;
    const int wanted = scroll->widget()->sizeHint().height() + 4;
    // The minimum only grows, so the form does not shrink back when its content does. With a
    // minimum of 200, a wanted height of 350 and room for 300 it becomes 300, and stays there if
    // the content later wants 100.
    scroll->setMinimumHeight(std::max(scroll->minimumHeight(), std::min(wanted, formScrollRoom(scroll))));
}

QLabel *plainLabel(const QString &text, qreal pixelSize, int weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // QLabel would otherwise guess the format, and a text that looks like markup would be rendered
    // instead of shown as typed.
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::current().font(pixelSize, weight));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return l;
}

QLabel *emptyText(const QString &text, QWidget *parent)
{
    auto *l = plainLabel(text, 14, QFont::DemiBold, PaletteOf::pal().muted, parent);
    l->setObjectName(QStringLiteral("EmptyText"));
    l->setAlignment(Qt::AlignCenter);
    l->setContentsMargins(16, 18, 16, 18);
    return l;
}

bool wideWindow(const QWidget *w)
{
    // Judged by the window, not by the widget's own width; exactly 600 is wide, and null is not.
    return w && w->window()->width() >= 600;
}

void paintCard(QWidget *w)
{
    const Palette &pal = PaletteOf::pal();
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal.cardBorder, 1));
    p.setBrush(pal.card);
    const qreal r = theme::current().cardRadius;
    // A 1-pixel pen is centred on its path, so the half-pixel inset puts the border on whole
    // pixels inside the widget instead of cutting it at the edge.
    p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

void CardBox::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

QWidget *lineDivider(int indent, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    // The box keeps the full width and only the rule is indented: an indent of 16 in a box 300
    // wide leaves a rule of 268.
    row->setContentsMargins(indent, 0, indent, 0);
    auto *rule = new QWidget(box);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(PaletteOf::pal().line.name(QColor::HexArgb)));
    row->addWidget(rule);
    box->setFixedHeight(1);
    box->setObjectName(QStringLiteral("LineDivider"));
    return box;
}

// ---- DayTitle -------------------------------------------------------------------------------

DayTitle::DayTitle(const QString &title, const QString &dayKey, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DayTitle"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const Palette &pal = PaletteOf::pal();
    m_title = new ElidedLabel(title, this);
    // Ignored takes the text's width out of the layout, so a long title cannot force the heading
    // wider than its place.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_title->setFont(theme::current().font(13, QFont::DemiBold));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(pal.muted.name()));
    m_day = new ElidedLabel(format::dayLabel(dayKey), this);
    m_day->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_day->setFont(theme::current().font(18, QFont::ExtraBold));
    m_day->setStyleSheet(QStringLiteral("color: %1;").arg(pal.ink.name()));
    col->addWidget(m_title);
    col->addWidget(m_day);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString DayTitle::title() const
{
    return m_title->text();
}

QString DayTitle::dayText() const
{
    return m_day->text();
}

// ---- lockText, confirmDelete ----------------------------------------------------------------

namespace sheets_page {

// No value means the sheet is open for editing. A new status needs its own case here, or it falls
// through to the end and counts as unlocked.
std::optional<QString> lockText(const models::Sheet &sheet)
{
    switch (sheet.status) {
    case models::SheetStatus::transferred:
        if (sheet.transferDate)
            return QStringLiteral("الكشف مُرحّل بتاريخ ") + format::dayShort(*sheet.transferDate) +
                   QStringLiteral(" ولا يمكن تعديله");
        return QStringLiteral("الكشف مُرحّل ولا يمكن تعديله");
    case models::SheetStatus::ready:
        return QStringLiteral("الكشف مجهّز للترحيل — ألغِ التجهيز لتعديله");
    case models::SheetStatus::open:
        break;
    }
    return std::nullopt;
}

QCoro::Task<> confirmDelete(QWidget *context, Action action, const QString &message, const QString &title)
{
    // The widget may be destroyed while the dialog is awaited. The guarded pointer then turns
    // null, and the action is dropped even after a yes.
    QPointer<QWidget> screen(context);
    const QString confirm = QStringLiteral("حذف");
    const bool yes = co_await confirmDialog(context, confirm, message, title, true);
    if (!yes || !screen)
        co_return;
    co_await attempt(screen, std::move(action));
}

} // namespace sheets_page

} // namespace ui
