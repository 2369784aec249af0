#include "ui/frame/overlay_dialog.h"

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
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>
#include <QVariantAnimation>

#include <cstdio>

namespace ui {

// ---- OverlayDialog ------------------------------------------------------------------

OverlayDialog::OverlayDialog(QWidget *window, Kind kind, const QString &title)
    : QWidget(window)
    , m_window(window)
    , m_kind(kind)
    , m_panel(new QWidget(this))
    , m_body(new QVBoxLayout(m_panel))
{
    setObjectName(kind == Kind::Sheet ? QStringLiteral("BottomSheet") : QStringLiteral("Dialog"));
    setFocusPolicy(Qt::StrongFocus);
    m_panel->setObjectName(QStringLiteral("OverlayPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, false);
    m_panel->installEventFilter(this);
    m_body->setSpacing(0);
    if (kind == Kind::Sheet) {
        m_body->setContentsMargins(0, 10, 0, 18);
        auto *handle = new QWidget(m_panel);
        handle->setObjectName(QStringLiteral("DragHandle"));
        handle->setFixedHeight(22);
        handle->setCursor(Qt::SizeVerCursor);
        handle->installEventFilter(this);
        m_body->addWidget(handle);
        auto *t = new QLabel(title, m_panel);
        t->setObjectName(QStringLiteral("OverlayTitle"));
        QFont f = theme::current().font(21, QFont::ExtraBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
        t->setFont(f);
        t->setContentsMargins(22, 0, 22, 14);
        t->setWordWrap(true);
        m_body->addWidget(t);
    } else {
        m_body->setContentsMargins(24, 24, 24, 20);
        auto *t = new QLabel(title, m_panel);
        t->setObjectName(QStringLiteral("OverlayTitle"));
        t->setFont(theme::current().font(22, QFont::Bold));
        t->setWordWrap(true);
        t->setContentsMargins(0, 0, 0, 16);
        m_body->addWidget(t);
    }
    window->installEventFilter(this);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { keepFocusInside(now); });
}

OverlayDialog::~OverlayDialog()
{
    // A window going away closes its dialogs without a value.
    if (!m_finished) {
        m_finished = true;
        restoreFocus();
        Q_EMIT finished(false);
    }
}

namespace {
quint64 overlaysOpened = 0;
}

OverlayDialog *OverlayDialog::topMost(QWidget *window)
{
    if (!window)
        return nullptr;
    OverlayDialog *top = nullptr;
    for (OverlayDialog *d : window->window()->findChildren<OverlayDialog *>())
        if (!d->m_finished && d->m_order && d->isVisible() && (!top || d->m_order > top->m_order))
            top = d;
    return top;
}

bool OverlayDialog::isTopMost() const
{
    return topMost(m_window) == this;
}

namespace {

// Eats the keys meant for the dialog for a moment after it shows, and the
// repeats and the release of a key held since then.
class KeysAheadGuard : public QObject
{
public:
    KeysAheadGuard(OverlayDialog *dialog, QPushButton *button, int ms)
        : QObject(dialog)
        , m_dialog(dialog)
        , m_ms(ms)
    {
        if (button) {
            button->setAutoDefault(false);
            button->setDefault(false);
        }
        qApp->installEventFilter(this);
        // The moment starts when the dialog shows.
        m_shown.start();
        QTimer::singleShot(ms, this, [b = QPointer<QPushButton>(button)] {
            if (b)
                b->setDefault(true);
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type t = event->type();
        if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !m_dialog || (w != m_dialog && !m_dialog->isAncestorOf(w)))
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool early = m_shown.elapsed() < m_ms;
        if (t == QEvent::KeyPress && early)
            m_held.insert(key->key());
        const bool held = m_held.contains(key->key());
        if (t == QEvent::KeyRelease && !key->isAutoRepeat())
            m_held.remove(key->key());
        return early || held;
    }

private:
    QPointer<OverlayDialog> m_dialog;
    QElapsedTimer m_shown;
    int m_ms;
    QSet<int> m_held;
};

} // namespace

void OverlayDialog::takeNoKeysAhead(QPushButton *button, int ms)
{
    new KeysAheadGuard(this, button, ms);
}

void OverlayDialog::present()
{
    QWidget *had = QApplication::focusWidget();
    if (had && !isAncestorOf(had)) {
        m_previousFocus = had;
        m_previousAncestors.clear();
        for (QWidget *p = had->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
            m_previousAncestors << p;
    }
    m_order = ++overlaysOpened;
    place();
    show();
    raise();
    setFocus();
}

void OverlayDialog::finish(bool value)
{
    if (m_finished)
        return;
    m_finished = true;
    m_advanceNow = value && m_advance;
    hide();
    restoreFocus();
    Q_EMIT finished(value);
    deleteLater();
}

void OverlayDialog::restoreFocus()
{
    // The widget that had the focus, or, when a reload replaced it while the
    // overlay was open, the nearest of its containers still shown.
    QWidget *target = nullptr;
    if (m_previousFocus && m_previousFocus->isVisible() && m_previousFocus->isEnabled()) {
        target = m_previousFocus;
    } else if (m_previousFocus || !m_previousAncestors.isEmpty()) {
        for (const QPointer<QWidget> &p : m_previousAncestors)
            if (p && p->isVisible() && p->isEnabled()) {
                target = p;
                break;
            }
    }
    if (!target)
        return;
    if (m_advanceNow) {
        // A form saved from a row: on to the next row of its list.
        if (QWidget *row = listRowOf(target))
            if (focusRow(nextListRow(row), Qt::OtherFocusReason))
                return;
    }
    if (target == m_previousFocus || (target->focusPolicy() & Qt::TabFocus))
        target->setFocus(Qt::OtherFocusReason);
    else if (!focusRow(target, Qt::OtherFocusReason))
        target->setFocus(Qt::OtherFocusReason);
}

void OverlayDialog::keepFocusInside(QWidget *now)
{
    // Whatever moves the focus onto the page under an open overlay (a
    // shortcut, a widget taking focus on its own) is sent back. Of overlays
    // over one another the top-most keeps the keys: one beneath taking the
    // focus (a reload of its content) gives it up again.
    if (m_finished || !isVisible() || !now)
        return;
    if (now == this || isAncestorOf(now)) {
        m_lastInside = now;
        return;
    }
    if (!isTopMost() || !m_window->isAncestorOf(now))
        return;
    for (QWidget *w = now; w; w = w->parentWidget())
        if (auto *other = qobject_cast<OverlayDialog *>(w); other && (other->m_finished || other->m_order > m_order))
            return;
    QTimer::singleShot(0, this, [guard = QPointer<OverlayDialog>(this)] {
        if (!guard || guard->m_finished || !guard->isVisible() || !guard->isTopMost())
            return;
        QWidget *focus = QApplication::focusWidget();
        if (focus && (focus == guard || guard->isAncestorOf(focus)))
            return;
        if (guard->m_lastInside && guard->m_lastInside->isVisible() && guard->m_lastInside->isEnabled())
            guard->m_lastInside->setFocus(Qt::OtherFocusReason);
        else
            guard->setFocus(Qt::OtherFocusReason);
    });
}

bool OverlayDialog::focusNextPrevChild(bool next)
{
    cycleFocusWithin(this, next);
    return true;
}

void OverlayDialog::place()
{
    setGeometry(m_window->rect());
    const QRect was = m_panel->geometry();
    // The panel's shadow reaches past it (30 of blur, 10 down): a panel
    // that moves or shrinks (a dialog whose loading gives way to a shorter
    // content) leaves the old shadow as a grey band unless the scrim paints
    // again about both places.
    const auto repaintShadow = qScopeGuard([this, was] {
        if (m_panel->geometry() != was)
            update((was | m_panel->geometry()).adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach));
    });
    const QSize hint = m_panel->sizeHint();
    if (m_kind == Kind::Sheet) {
        const int h = qMin(hint.height(), int(height() * 0.92));
        m_panel->setGeometry(0, height() - h, width(), h);
    } else {
        // The panel's own width (a fixed or minimum width counts, not only
        // its hint), capped at the window less its margins: a narrow window
        // narrows the panel instead of pushing it over the edge. The width
        // the caller asked for is kept apart from the cap laid over it.
        if (m_panel->minimumWidth() != m_minSet)
            m_minAsked = m_panel->minimumWidth();
        const int room = qMax(0, width() - 2 * margin);
        const int w = qMin(qBound(m_minAsked, hint.width(), m_panel->maximumWidth()), room);
        m_minSet = qMin(m_minAsked, room);
        m_panel->setMinimumWidth(m_minSet);
        const int forW = m_panel->heightForWidth(w);
        const int h = qMin(forW > 0 ? forW : hint.height(), qMax(0, height() - 2 * margin));
        m_panel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    }
}

bool OverlayDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        place();
    } else if (watched == m_panel) {
        if (event->type() == QEvent::Paint) {
            const theme::Theme &t = theme::current();
            QPainter p(m_panel);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF r = m_panel->rect();
            QPainterPath path;
            if (m_kind == Kind::Sheet) {
                // Top corners curved, bottom corners square.
                const qreal k = theme::rad();
                path.moveTo(r.left(), r.bottom());
                path.lineTo(r.left(), r.top() + k);
                path.quadTo(r.topLeft(), QPointF(r.left() + k, r.top()));
                path.lineTo(r.right() - k, r.top());
                path.quadTo(r.topRight(), QPointF(r.right(), r.top() + k));
                path.lineTo(r.bottomRight());
                path.closeSubpath();
            } else {
                const qreal k = t.dialogRadius;
                path.addRoundedRect(r, k, k);
            }
            p.fillPath(path, t.pal.surface);
            if (t.formal) {
                p.setPen(QPen(t.pal.line, 1));
                p.drawPath(path);
            }
            return false;
        }
        if (event->type() == QEvent::LayoutRequest)
            QTimer::singleShot(0, this, [this] { place(); });
    } else if (auto *w = qobject_cast<QWidget *>(watched); w && w->objectName() == QLatin1String("DragHandle")) {
        if (event->type() == QEvent::Paint) {
            QPainter p(w);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(theme::alpha(PaletteOf::pal().muted, 0.4));
            p.drawRoundedRect(QRectF((w->width() - 32) / 2.0, 4, 32, 4), 2, 2);
        } else if (event->type() == QEvent::MouseButtonPress) {
            m_dragStart = static_cast<QMouseEvent *>(event)->globalPosition().y();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const qreal dy = static_cast<QMouseEvent *>(event)->globalPosition().y() - m_dragStart;
            m_dragStart = -1;
            if (dy > 60)
                finish(false); // dragged down
        }
    }
    return false;
}

void OverlayDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, theme::current().dark() ? 140 : 100));
    if (m_kind == Kind::Dialog && !theme::current().formal)
        drawShadow(p, m_panel->geometry(), theme::current().dialogRadius, QColor(0, 0, 0, 70), shadowBlur,
                   QPointF(0, shadowDrop));
}

void OverlayDialog::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        finish(false); // a tap outside
}

void OverlayDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(false);
        return;
    }
    // A one-line field leaves Enter to its form, as in a dialog; so does the
    // overlay itself while nothing inside it has the focus (a question just
    // opened answers its default).
    QWidget *focus = QApplication::focusWidget();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_default
        && (focus == this || (qobject_cast<QLineEdit *>(focus) && m_panel->isAncestorOf(focus)))) {
        if (m_default->isEnabled() && m_default->isVisible())
            m_default->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace ui
