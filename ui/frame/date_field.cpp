/*
 * Draws a labelled box with a day in it and lets the user change that day through the calendar
 * dialog. The day is held as a key string, and an empty one stands for no day. A tap runs pick(),
 * which waits for the dialog without blocking the event loop, then stores and repaints the answer
 * before calling m_onChanged. setValue() alone stores and repaints but makes no callback.
 */
#include "ui/frame/date_field.h"

#include "ui/frame/dialogs.h"
#include "ui/frame/amounts.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo_error.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/motion.h"

#include <QCoro/QCoroSignal>

#include <QAccessible>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cstdio>

namespace ui {

// ---- DateField ----------------------------------------------------------------------------

DateField::DateField(const QString &label, const QString &dayKey, std::function<void(const QString &)> onChanged,
                     QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_value(dayKey)
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("DateField"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    setMinimumHeight(64);
    setAttribute(Qt::WA_Hover);
    // The task pick() returns may be dropped: a QCoro task starts at once and runs on without its
    // handle.
    tapWith(this, [this] { pick(); }, {}, TapOption::KeepReleases);
}

void DateField::setValue(const QString &dayKey)
{
    m_value = dayKey;
    update();
}

QString DateField::shownText() const
{
    return m_value.isEmpty() ? QString() : format::dayLabel(m_value);
}

QCoro::Task<> DateField::pick()
{
    // The field may be destroyed while the dialog is open, so the guard is checked after the wait
    // before any member is touched.
    QPointer<DateField> self(this);
    // A key that does not parse goes on as nullopt, and pickDay then starts from today.
    const QDate initial = format::parseDay(m_value);
    const std::optional<QDate> d
        = co_await pickDay(this, initial.isValid() ? std::optional<QDate>(initial) : std::nullopt);
    if (!self || !d)
        co_return;
    // The field shows the day it hands on: a caller that keeps the day
    // elsewhere (a range, a form's state) need not redraw it.
    self->setValue(format::dayKey(*d));
    if (self->m_onChanged)
        self->m_onChanged(self->m_value);
}

void DateField::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = theme::rr(12);
    p.setPen(QPen(hasFocus() ? t.pal.accent : t.pal.line, hasFocus() ? 2 : 1));
    // QColor::darker() takes a percentage, and below 100 it lightens: under the mouse a dark
    // theme's box turns lighter, a light theme's slightly darker.
    p.setBrush(underMouse() ? t.pal.surface.darker(t.dark() ? 90 : 102) : t.pal.surface);
    p.drawRoundedRect(box, r, r);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The calendar icon at the end edge.
    const QRectF iconRect = rtl ? QRectF(box.left() + 10, box.top(), 28, box.height())
                                : QRectF(box.right() - 38, box.top(), 28, box.height());
    icons::draw(p, iconRect, QStringLiteral("calendar_month"), t.pal.accent, 22);
    // On the icon's side 44 is its margin of 10, its width of 28 and a gap of 6.
    const QRectF textRect = box.adjusted(rtl ? 44 : 14, 8, rtl ? -14 : -44, -8);
    p.setPen(t.pal.muted);
    p.setFont(t.font(12.5, QFont::DemiBold));
    // AlignAbsolute keeps Qt from mirroring the side already chosen from rtl.
    p.drawText(textRect, Qt::AlignTop | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, m_label);
    p.setPen(t.pal.ink);
    p.setFont(t.font(15.5, QFont::DemiBold));
    p.drawText(textRect, Qt::AlignBottom | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, shownText());
}

} // namespace ui
