/*
 * Paints a switch that turns holiday mode on for a number of days from today, or off, and opens
 * the holidays page on a long press. The state shown is m_holiday, set from outside through
 * setHoliday; a tap leads to a server call and then m_reload, not to a direct change of it. Mouse
 * and keyboard end in tapped or openHolidays, and tapped picks switchOn or switchOff. m_busy turns
 * taps away while a removal runs and, after a success, until release() is called.
 */
#include "ui/management/holiday_toggle.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/records/models.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/motion.h"
#include "ui/frame/widgets.h"
#include "ui/management/holidays.h"
#include "ui/management/shared.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace models;

namespace ui {

HolidayToggle::HolidayToggle(std::function<void()> reload, QWidget *parent)
    : QAbstractButton(parent)
    , m_reload(std::move(reload))
    , m_long(new QTimer(this))
{
    setObjectName(QStringLiteral("HolidayToggle"));
    markPressable(this);
    setCheckable(true);
    setAccessibleName(QStringLiteral("وضع العطلة"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // A press of 500 ms counts as long; mouseReleaseEvent stops the timer, so a 300 ms press stays
    // a tap.
    m_long->setSingleShot(true);
    m_long->setInterval(500);
    connect(m_long, &QTimer::timeout, this, [this] {
        // Set while the button is still held, so the release to come is not taken for a tap as
        // well.
        m_longFired = true;
        setDown(false);
        openHolidays();
    });
    follow();
}

void HolidayToggle::setHoliday(const std::optional<Holiday> &holiday)
{
    m_holiday = holiday;
    follow();
}

void HolidayToggle::follow()
{
    const bool on = bool(m_holiday);
    // The checked state is copied from m_holiday; taps are handled without the base class, which
    // would toggle it.
    setChecked(on);
    setToolTip(on ? QStringLiteral("اضغط لإطفاء وضع العطلة — اضغط مطوّلاً لكل العطل")
                  : QStringLiteral("اضغط لتفعيل وضع العطلة — اضغط مطوّلاً لكل العطل"));
    updateGeometry();
    update();
}

QString HolidayToggle::text() const { return m_holiday ? QStringLiteral("العطلة مفعّلة") : QStringLiteral("عطلة"); }

// Keeps the toggle busy after a successful change, so a second tap cannot act on the old m_holiday
// while the reload runs. setHoliday does not end this; release() does.
void HolidayToggle::holdUntilSettled()
{
    m_busy = true;
    m_held = true;
    update();
}

void HolidayToggle::release()
{
    m_busy = false;
    m_held = false;
    update();
}

QSize HolidayToggle::sizeHint() const
{
    // Measured with the text of the on state in both states, so the width stays put when the state
    // changes. The rest adds up to 102: margins 14 and 14, icon 22, gaps 8 and 10, switch 34.
    const QFontMetrics fm(sized(14, QFont::Bold));
    return {14 + 22 + 8 + fm.horizontalAdvance(QStringLiteral("العطلة مفعّلة")) + 10 + 34 + 14, 48};
}

void HolidayToggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = bool(m_holiday);
    const QColor green = PaletteOf::pal().success;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = theme::rr(14);
    p.setPen(QPen(on ? green : theme::alpha(Qt::white, 0.28), 1));
    p.setBrush(on ? theme::alpha(green, isDown() ? 0.45 : 0.32) : theme::alpha(Qt::white, isDown() ? 0.2 : 0.12));
    p.drawRoundedRect(r, radius, radius);
    if (hasFocus()) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), radius, radius);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Turns a distance from the start edge into a box on either side: at 200 wide, box(14, 22)
    // begins at 14, or at 164 in right-to-left.
    const auto box = [&](qreal from, qreal w) {
        return rtl ? QRectF(width() - from - w, 0, w, height()) : QRectF(from, 0, w, height());
    };
    icons::draw(p, box(14, 22), m_busy ? QStringLiteral("more_horiz") : QStringLiteral("beach_access"), Qt::white, 22);
    p.setPen(Qt::white);
    p.setFont(sized(14, QFont::Bold));
    const QFontMetrics fm(p.font());
    const qreal textW = fm.horizontalAdvance(text());
    p.drawText(box(44, textW), Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text());
    // The small switch at the end; its knob at the end side when on.
    const QRectF track = box(width() - 14 - 34, 34).adjusted(0, (height() - 18) / 2.0, 0, -(height() - 18) / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? green : theme::alpha(Qt::white, 0.35));
    p.drawRoundedRect(track, 9, 9);
    const bool knobRight = rtl ? !on : on;
    // The 14 wide knob keeps 2 from the track's edge, hence 16 back from the right.
    const QRectF knob(knobRight ? track.right() - 16 : track.left() + 2, track.top() + 2, 14, 14);
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
}

void HolidayToggle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_longFired = false;
        m_long->start();
    }
    QAbstractButton::mousePressEvent(event);
}

void HolidayToggle::mouseReleaseEvent(QMouseEvent *event)
{
    m_long->stop();
    // The long press has already opened the page, so this release only ends the press.
    if (m_longFired) {
        m_longFired = false;
        setDown(false);
        event->accept();
        return;
    }
    // The base class would toggle the checked state and emit clicked, so a release inside is
    // handled here and setDown is called by hand. A release outside goes to the base and switches
    // nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        setDown(false);
        event->accept();
        tapped();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void HolidayToggle::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Menu) {
        openHolidays();
        return;
    }
    // Auto-repeat is left out, so holding the key down does not switch again and again.
    if (isPress(event) && !event->isAutoRepeat()) {
        tapped();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void HolidayToggle::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted whatever the reason, so a right-click does not go on to the parent; it opens
    // nothing itself.
    event->accept();
    if (event->reason() == QContextMenuEvent::Keyboard)
        openHolidays();
}

void HolidayToggle::tapped()
{
    if (m_busy)
        return;
    if (m_holiday)
        switchOff();
    else
        switchOn();
}

QCoro::Task<> HolidayToggle::switchOn()
{
    if (m_busy)
        co_return;
    QPointer<HolidayToggle> self(this);
    // Shared by the form, which changes them, and the save action, which reads them. The QPointer
    // turns null if the field is destroyed, and the note is then sent empty.
    auto days = std::make_shared<int>(1);
    auto note = std::make_shared<QPointer<QLineEdit>>();
    FormBuilder build = [days, note](QWidget *parent, std::function<void()>) -> QWidget * {
        auto *box = new QWidget(parent);
        box->setObjectName(QStringLiteral("HolidayOnForm"));
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        auto *from = new QLabel(QStringLiteral("من اليوم، ") + format::dayLabel(format::todayKey()), box);
        from->setFont(sized(14));
        tone(from, "muted");
        col->addWidget(from);
        auto *row = new QHBoxLayout;
        auto *caption = new QLabel(QStringLiteral("عدد الأيام"), box);
        caption->setFont(sized(14.5, QFont::DemiBold));
        tone(caption, "ink");
        auto *minus = iconButton(QStringLiteral("remove"), 22, box);
        minus->setObjectName(QStringLiteral("minus"));
        minus->setAccessibleName(QStringLiteral("يوم أقل"));
        minus->setFocusPolicy(Qt::StrongFocus);
        auto *count = new QLabel(QString::number(*days), box);
        count->setObjectName(QStringLiteral("count"));
        count->setFont(sized(18, 800));
        count->setAlignment(Qt::AlignCenter);
        count->setMinimumWidth(36);
        tone(count, "ink");
        auto *plus = iconButton(QStringLiteral("add"), 22, box);
        plus->setObjectName(QStringLiteral("plus"));
        plus->setAccessibleName(QStringLiteral("يوم أكثر"));
        plus->setFocusPolicy(Qt::StrongFocus);
        row->addWidget(caption, 1);
        row->addWidget(minus);
        row->addWidget(count);
        row->addWidget(plus);
        col->addLayout(row);
        auto *noteCaption = new QLabel(QStringLiteral("المناسبة (اختياري)"), box);
        noteCaption->setFont(sized(13.5, QFont::DemiBold));
        tone(noteCaption, "muted");
        auto *noteField = new QLineEdit(box);
        noteField->setObjectName(QStringLiteral("note"));
        noteField->setAccessibleName(QStringLiteral("المناسبة (اختياري)"));
        noteField->setPlaceholderText(QStringLiteral("عيد، عطلة رسمية…"));
        col->addWidget(noteCaption);
        col->addWidget(noteField);
        restyle(box);
        *note = noteField;
        // In place: the number and the two buttons, nothing else redrawn.
        auto sync = [days, minus, plus, count] {
            count->setText(QString::number(*days));
            // Keeps the count within 1 to 60: at 1 minus is off, at 60 plus is off. The click
            // handlers check the same limits again.
            minus->setEnabled(*days >= 2);
            plus->setEnabled(*days <= 59);
        };
        sync();
        QObject::connect(minus, &QPushButton::clicked, box, [days, sync] {
            if (*days >= 2)
                --*days;
            sync();
        });
        QObject::connect(plus, &QPushButton::clicked, box, [days, sync] {
            if (*days <= 59)
                ++*days;
            sync();
        });
        return box;
    };
    Action save = [days, note]() -> QCoro::Task<> {
        // Date, days and note are read at saving, before the co_await, so nothing captured is
        // needed after it.
        auto t = Cloud::instance().management().addHoliday(format::localNow().date(), *days,
                                                           *note ? (*note)->text() : QString());
        co_await std::move(t);
    };
    auto dialog = formDialog(this, build, save, QStringLiteral("تفعيل وضع العطلة"), QStringLiteral("تفعيل"));
    const bool saved = co_await std::move(dialog);
    // The toggle may have been destroyed while the dialog was open; from here it is reached only
    // through self.
    if (!saved || !self)
        co_return;
    showSnack(self, QStringLiteral("فُعّل وضع العطلة"));
    // Held before the reload: if the reload called release() at once, a hold placed after it would
    // leave the toggle busy.
    self->holdUntilSettled();
    if (self->m_reload)
        self->m_reload();
}

QCoro::Task<> HolidayToggle::switchOff()
{
    if (m_busy || !m_holiday)
        co_return;
    QPointer<HolidayToggle> self(this);
    // Set before the co_await, so a second tap during the request is turned away.
    m_busy = true;
    update();
    const QString id = m_holiday->id;
    bool ok = false;
    QString failure;
    try {
        auto t = Cloud::instance().management().removeHoliday(id);
        co_await std::move(t);
        ok = true;
    } catch (...) {
        // The text is taken inside the catch, where the exception is current, and shown only after
        // the check of self.
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    if (!ok) {
        showSnack(self, failure, true);
        // A failed removal leaves m_holiday as it was, so the toggle is freed for another try.
        self->release();
        co_return;
    }
    showSnack(self, QStringLiteral("أُطفئ وضع العطلة"));
    self->holdUntilSettled();
    if (self->m_reload)
        self->m_reload();
}

QCoro::Task<> HolidayToggle::openHolidays()
{
    auto t = admin_home::open(this, new HolidaysPage);
    co_await std::move(t);
}

} // namespace ui
