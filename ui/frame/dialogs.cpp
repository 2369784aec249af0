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

const char *const unexpectedFailureText = "حدث خطأ غير متوقع، أعد المحاولة";

Action action(std::function<void()> fn)
{
    return [fn = std::move(fn)]() -> QCoro::Task<> {
        fn();
        co_return;
    };
}

QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const RepoError &e) {
        return e.message();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "varnod: action failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "varnod: action failed with an unknown failure\n");
    }
    return QString::fromUtf8(unexpectedFailureText);
}

QPushButton *iconButton(const QString &icon, int pixelSize, QWidget *parent)
{
    // The glyph as text in the icon font: never mirrored by the layout.
    auto *b = new QPushButton(icons::glyph(icon), parent);
    b->setProperty("kind", QStringLiteral("text"));
    // The theme keeps its glyph unpadded even when a screen replaces the
    // button's own style sheet (to colour it).
    b->setProperty("iconButton", true);
    b->setFont(icons::font(icon, pixelSize));
    b->setFixedSize(pixelSize + 18, pixelSize + 14);
    b->setStyleSheet(QStringLiteral("padding: 0; font-weight: 400;"));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

namespace {

// Overlays open over the nearest widget marked as the overlay host (the root's
// routes, which the update gate covers), else over the whole window.
QWidget *hostOf(QWidget *context)
{
    for (QWidget *w = context; w; w = w->parentWidget())
        if (w->property("overlayHost").toBool())
            return w;
    return context ? context->window() : nullptr;
}

} // namespace

QWidget *overlayWindow(QWidget *context) { return hostOf(context); }

namespace {

bool onScreen(const QPointer<QWidget> &w)
{
    return w && w->isVisible();
}

QPushButton *textButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setProperty("kind", QStringLiteral("text"));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QPushButton *filledButton(const QString &text, QWidget *parent, bool danger = false)
{
    auto *b = new QPushButton(text, parent);
    if (danger)
        b->setProperty("kind", QStringLiteral("danger"));
    b->setCursor(Qt::PointingHandCursor);
    b->setDefault(true);
    return b;
}

// ---- snack bar --------------------------------------------------------------------

class SnackBar : public QWidget
{
public:
    SnackBar(QWidget *window, const QString &text, bool error)
        : QWidget(window)
        , m_window(window)
        , m_text(text)
        , m_error(error)
    {
        setObjectName(QStringLiteral("SnackBar"));
        setAttribute(Qt::WA_DeleteOnClose);
        setProperty("snackText", text);
        setProperty("snackError", error);
        window->installEventFilter(this);
        if (reducedMotion()) {
            m_opacity = 1;
        } else {
            auto *fade = new QVariantAnimation(this);
            fade->setStartValue(0.0);
            fade->setEndValue(1.0);
            fade->setDuration(180);
            connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
                m_opacity = v.toReal();
                update();
            });
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
        // The default display time; the bar never waits for the user.
        QTimer::singleShot(4000, this, [this] { close(); });
        place();
        show();
        raise();
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Resize)
            place();
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        const theme::Theme &t = theme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_opacity);
        const QRectF box = QRectF(rect()).adjusted(8, 4, -8, -10);
        const qreal r = theme::rr(12);
        drawShadow(p, box, r, QColor(0, 0, 0, 60), 16, QPointF(0, 4));
        // The default bar is the inverse of the surface; errors are red.
        const QColor bg = m_error ? t.pal.danger : (t.dark() ? QColor(0xE7, 0xED, 0xF4) : QColor(0x1B, 0x2B, 0x3D));
        const QColor fg = (m_error || !t.dark()) ? QColor(Qt::white) : QColor(0x0F, 0x16, 0x1E);
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(box, r, r);
        p.setPen(fg);
        p.setFont(t.font(15, QFont::Medium));
        p.drawText(box.adjusted(18, 0, -18, 0), Qt::AlignVCenter | Qt::AlignRight | Qt::AlignAbsolute | Qt::TextWordWrap, m_text);
    }

private:
    void place()
    {
        const QFont f = theme::current().font(15, QFont::Medium);
        const QFontMetrics fm(f);
        const int maxW = qMin(m_window->width() - 24, 640);
        // Text inside: 8 of shadow room and 18 of padding on each side.
        const int w = qMin(maxW, fm.horizontalAdvance(m_text) + 52 + 6);
        const QRect textRect = fm.boundingRect(QRect(0, 0, w - 52, 2000), Qt::TextWordWrap, m_text);
        const int h = qMax(48, textRect.height() + 28) + 14;
        // Above the phone bar on narrow windows.
        const int bottom = m_window->width() < 760 ? 84 : 18;
        setGeometry((m_window->width() - w) / 2, m_window->height() - h - bottom, w, h);
    }

    QWidget *m_window;
    QString m_text;
    bool m_error;
    qreal m_opacity = 0;
};

} // namespace

void showSnack(QWidget *context, const QString &text, bool error)
{
    QWidget *window = hostOf(context);
    if (!window)
        return;
    for (QWidget *old : window->findChildren<QWidget *>(QStringLiteral("SnackBar"), Qt::FindDirectChildrenOnly)) {
        old->setObjectName(QString());
        old->hide();
        old->deleteLater();
    }
    new SnackBar(window, text, error);
}

QCoro::Task<bool> attempt(QWidget *context, Action act)
{
    QPointer<QWidget> ctx(context);
    std::exception_ptr failure;
    try {
        co_await act();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    const QString text = failureText(failure);
    if (onScreen(ctx))
        showSnack(ctx, text, true);
    co_return false;
}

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
        drawShadow(p, m_panel->geometry(), theme::current().dialogRadius, QColor(0, 0, 0, 70), 30, QPointF(0, 10));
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

// ---- confirmDialog ------------------------------------------------------------------

QCoro::Task<bool> confirmDialog(QWidget *context, const QString &confirmLabel, const QString &message,
                                const QString &title, bool danger)
{
    QWidget *window = hostOf(context);
    if (!window)
        co_return false;
    auto *dlg = new OverlayDialog(window, OverlayDialog::Kind::Dialog, title);
    auto *text = new QLabel(message, dlg->panel());
    text->setObjectName(QStringLiteral("ConfirmMessage"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(theme::current().font(15.5));
    text->setMinimumWidth(300);
    text->setMaximumWidth(460);
    dlg->body()->addWidget(text);
    dlg->body()->addSpacing(24);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    auto *cancel = textButton(QStringLiteral("إلغاء"), dlg->panel());
    cancel->setObjectName(QStringLiteral("CancelButton"));
    auto *ok = filledButton(confirmLabel, dlg->panel(), danger);
    ok->setObjectName(QStringLiteral("ConfirmButton"));
    row->addWidget(cancel);
    row->addWidget(ok);
    dlg->body()->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dlg, [dlg] { dlg->finish(false); });
    QObject::connect(ok, &QPushButton::clicked, dlg, [dlg] { dlg->finish(true); });
    // Enter answers yes, except to a dangerous question: that one takes a
    // deliberate press of its red button.
    if (!danger)
        dlg->setDefaultButton(ok);
    dlg->present();
    const bool result = co_await async::awaitSignal(dlg, &OverlayDialog::finished);
    co_return result;
}

// ---- formDialog ---------------------------------------------------------------------

bool formOpensAsDialog(int windowWidth)
{
    return windowWidth >= dialogMinWidth;
}

int formScrollRoom(const QScrollArea *scroll)
{
    const QWidget *window = scroll ? scroll->window() : nullptr;
    if (!window)
        return 0;
    if (!scroll->property("formInDialog").toBool())
        return int(window->height() * 0.55);
    // The panel's height less the area's share of it is what the title,
    // the refusal and the buttons take.
    const QWidget *panel = scroll->parentWidget();
    int others = 0;
    if (panel && panel->layout()) {
        const int own = qMax(scroll->sizeHint().height(), scroll->minimumHeight());
        others = qMax(0, panel->layout()->sizeHint().height() - own);
    }
    return qMax(0, window->height() - 2 * OverlayDialog::margin - others);
}

namespace {

// Fits a form's scrolling area to its content whenever the content's layout
// changes (a section opening, a refusal, a redraw) or the window is resized.
class FormFit : public QObject
{
public:
    FormFit(QScrollArea *scroll, QWidget *content, QWidget *window)
        : QObject(scroll)
        , m_scroll(scroll)
        , m_content(content)
    {
        scroll->widget()->installEventFilter(this);
        window->installEventFilter(this);
    }

    void fit()
    {
        // The holder's layout keeps the content box's size from before the
        // content arrived until a layout request runs; drop that first.
        m_content->updateGeometry();
        const int h = m_scroll->widget()->sizeHint().height();
        m_scroll->setMinimumHeight(qMin(h, formScrollRoom(m_scroll)));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool relevant = (watched == m_scroll->widget() && event->type() == QEvent::LayoutRequest) ||
                              (watched != m_scroll->widget() && event->type() == QEvent::Resize);
        if (relevant && !m_queued) {
            m_queued = true;
            QTimer::singleShot(0, this, [this] {
                m_queued = false;
                fit();
            });
        }
        return false;
    }

private:
    QScrollArea *m_scroll;
    QWidget *m_content;
    bool m_queued = false;
};

} // namespace

using detail::SaveState;

namespace {

// Runs `fn` once after the watched widget's layout asks to be done again (a
// reason shown under a field, a section opened), on the next turn of the
// event loop.
class AfterRelayout : public QObject
{
public:
    AfterRelayout(QWidget *watched, std::function<void()> fn)
        : QObject(watched)
        , m_fn(std::move(fn))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest && !m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                m_fn();
            });
        }
        return false;
    }

private:
    std::function<void()> m_fn;
    bool m_pending = false;
};

} // namespace

QCoro::Task<bool> formDialog(QWidget *context, FormBuilder builder, Action save, const QString &title,
                             const QString &saveLabel)
{
    QWidget *window = hostOf(context);
    if (!window)
        co_return false;
    QPointer<QWidget> ctx(context);
    const bool asDialog = formOpensAsDialog(window->width());
    auto *dlg = new OverlayDialog(window, asDialog ? OverlayDialog::Kind::Dialog : OverlayDialog::Kind::Sheet, title);
    QPointer<OverlayDialog> guard(dlg);
    auto state = std::make_shared<SaveState>();

    auto *scroll = new QScrollArea(dlg->panel());
    scroll->setObjectName(QStringLiteral("FormScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *holder = new QWidget;
    auto *holderCol = new QVBoxLayout(holder);
    holderCol->setContentsMargins(asDialog ? 0 : 22, 0, asDialog ? 0 : 22, 0);
    holderCol->setSpacing(0);
    auto *contentBox = new QWidget(holder);
    auto *contentCol = new QVBoxLayout(contentBox);
    contentCol->setContentsMargins(0, 0, 0, 0);
    holderCol->addWidget(contentBox);
    holderCol->addStretch(1);
    // The refusal of a save stands under the content but outside its scroll
    // area, just above the buttons: where the eye is after pressing save,
    // however long the form.
    auto *errorGap = new QWidget(dlg->panel());
    errorGap->setFixedHeight(12);
    errorGap->hide();
    auto *error = new QLabel(dlg->panel());
    error->setObjectName(QStringLiteral("FormError"));
    error->setWordWrap(true);
    error->setTextFormat(Qt::PlainText);
    error->setFont(theme::current().font(14, QFont::DemiBold));
    error->setStyleSheet(QStringLiteral("color: %1;").arg(PaletteOf::pal().danger.name()));
    error->setContentsMargins(asDialog ? 0 : 22, 0, asDialog ? 0 : 22, 0);
    if (asDialog)
        error->setMaximumWidth(460 + 2);
    error->hide();
    scroll->setWidget(holder);
    if (asDialog) {
        // The content takes the area's width, less a vertical scroll bar
        // when one shows, instead of running under it.
        scroll->setFixedWidth(460 + 2);
    }

    // This frame holds the redraw; the redraw only a weak pointer to itself,
    // so the builder and all it holds go when the form is done.
    std::shared_ptr<std::function<void()>> redraw = std::make_shared<std::function<void()>>();
    const std::weak_ptr<std::function<void()>> weak = redraw;
    *redraw = [contentBox, contentCol, builder, weak, dlg]() {
        while (QLayoutItem *item = contentCol->takeAt(0)) {
            if (QWidget *w = item->widget())
                w->deleteLater();
            delete item;
        }
        if (QWidget *content = builder(contentBox, [weak] {
                if (auto r = weak.lock())
                    QTimer::singleShot(0, [r] { (*r)(); });
            }))
            contentCol->addWidget(content);
        Q_UNUSED(dlg);
    };
    (*redraw)();
    // The scrolling area takes the content's height, up to the room the
    // window leaves it.
    scroll->setProperty("formInDialog", asDialog);
    auto *fitter = new FormFit(scroll, contentBox, window);
    auto fit = [fitter]() { fitter->fit(); };
    fit();
    // Content that grows while the form is open (an amount's refusal under
    // its field) grows the form, instead of standing hidden under the
    // scroll area's edge.
    new AfterRelayout(holder, fit);

    auto *saveButton = filledButton(saveLabel, dlg->panel());
    saveButton->setObjectName(QStringLiteral("SaveButton"));
    auto *cancel = textButton(QStringLiteral("إلغاء"), dlg->panel());
    cancel->setObjectName(QStringLiteral("CancelButton"));
    if (asDialog) {
        dlg->body()->addWidget(scroll, 1);
        dlg->body()->addWidget(errorGap);
        dlg->body()->addWidget(error);
        dlg->body()->addSpacing(20);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch(1);
        row->addWidget(cancel);
        row->addWidget(saveButton);
        dlg->body()->addLayout(row);
    } else {
        dlg->body()->addWidget(scroll, 1);
        dlg->body()->addWidget(errorGap);
        dlg->body()->addWidget(error);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(22, 16, 22, 0);
        row->setSpacing(10);
        saveButton->setFixedHeight(54);
        saveButton->setFont(theme::current().font(17, QFont::ExtraBold));
        saveButton->setStyleSheet(QStringLiteral("border-radius: %1px; min-height: 36px; max-height: 36px;").arg(theme::rr(16)));
        cancel->setMinimumSize(88, 54);
        row->addWidget(saveButton, 1);
        row->addWidget(cancel);
        dlg->body()->addLayout(row);
    }
    auto setBusy = [saveButton, cancel](bool busy) {
        saveButton->setEnabled(!busy);
        cancel->setEnabled(!busy);
    };
    dlg->setDefaultButton(saveButton);
    fit(); // again, now that the buttons take their share of the panel
    QObject::connect(cancel, &QPushButton::clicked, dlg, [dlg] { dlg->finish(false); });
    QObject::connect(saveButton, &QPushButton::clicked, dlg, [=]() {
        if (state->running)
            return; // one save at a time
        state->running = true;
        error->hide();
        errorGap->hide();
        error->clear();
        setBusy(true);
        [](std::shared_ptr<SaveState> st, Action act, QPointer<OverlayDialog> form, QPointer<QWidget> c,
           QLabel *err, QWidget *gap, std::function<void(bool)> busy, std::function<void()> fitForm) -> QCoro::Task<> {
            std::exception_ptr failure;
            try {
                // No save with an amount the amount rule refuses, in a
                // closed section too.
                if (form)
                    for (const AmountField *f : form->findChildren<AmountField *>())
                        if (const QString why = amountRefusal(*f); !why.isEmpty())
                            throw RepoError(why);
                co_await act();
            } catch (...) {
                failure = std::current_exception();
            }
            st->running = false;
            st->ok = !failure;
            const QString text = failure ? failureText(failure) : QString();
            if (form && !form->isFinished()) {
                if (!failure) {
                    form->setAdvanceOnSave(true);
                    form->finish(true);
                } else {
                    busy(false);
                    err->setText(text);
                    err->setAccessibleName(text);
                    err->show();
                    gap->show();
                    fitForm();
                    // A screen reader says the refusal at once.
                    QAccessibleEvent said(err, QAccessible::Alert);
                    QAccessible::updateAccessibility(&said);
                }
            } else if (failure && onScreen(c)) {
                // The form went while the save ran: the user still learns
                // that it failed.
                showSnack(c, text, true);
            }
            Q_EMIT st->settled(st->ok);
        }(state, save, guard, ctx, error, errorGap, setBusy, fit);
    });
    dlg->present();
    bool result = co_await async::awaitSignal(dlg, &OverlayDialog::finished);
    if (!result && state->running) {
        // Closed during a save: report what that save did.
        result = co_await async::awaitSignal(state.get(), &SaveState::settled);
    } else if (!result && state->ok) {
        result = true;
    }
    co_return result;
}

// ---- pickDay --------------------------------------------------------------------------

DayRange pickDayRange(const QDate &today)
{
    const QDate firstOfMonth(today.year(), today.month(), 1);
    return {QDate(2020, 1, 1), firstOfMonth.addMonths(2).addDays(-1)};
}

namespace {

// The narrow weekday letters, Saturday first.
const QStringList &narrowWeekdays()
{
    static const QStringList l = {QStringLiteral("س"), QStringLiteral("ح"), QStringLiteral("ن"),
                                  QStringLiteral("ث"), QStringLiteral("ر"), QStringLiteral("خ"),
                                  QStringLiteral("ج")};
    return l;
}

class DayCell : public QWidget
{
public:
    DayCell(const QDate &d, bool enabled, bool selected, bool today, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_day(d)
        , m_enabled(enabled)
        , m_selected(selected)
        , m_today(today)
        , m_onTap(std::move(onTap))
    {
        setFixedSize(40, 40);
        setObjectName(QStringLiteral("day-%1").arg(d.toString(Qt::ISODate)));
        if (enabled)
            setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Palette &pal = PaletteOf::pal();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        const qreal k = theme::rr(18);
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(pal.accent);
            p.drawRoundedRect(r, k, k);
        } else if (m_enabled && underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme::alpha(pal.accent, 0.1));
            p.drawRoundedRect(r, k, k);
        }
        if (m_today && !m_selected) {
            p.setPen(QPen(pal.accent, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r, k, k);
        }
        QColor fg = m_selected ? (theme::current().dark() ? QColor(0x0F, 0x16, 0x1E) : QColor(Qt::white)) : pal.ink;
        if (!m_enabled)
            fg = theme::alpha(pal.ink, 0.3);
        p.setPen(fg);
        p.setFont(theme::current().font(14, m_selected ? QFont::Bold : QFont::Normal));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_day.day()));
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (m_enabled && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_onTap();
    }

private:
    QDate m_day;
    bool m_enabled, m_selected, m_today;
    std::function<void()> m_onTap;
};

} // namespace

DayCalendar::DayCalendar(const DayRange &range, const QDate &initial, QWidget *parent)
    : QWidget(parent)
    , m_range(range)
    , m_selected(initial)
{
    setObjectName(QStringLiteral("DayCalendar"));
    markPressable(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("CalendarMonth"));
    m_title->setFont(theme::current().font(16, QFont::Bold));
    // Right to left: the previous month lies to the right.
    m_prev = iconButton(QStringLiteral("chevron_right"), 24, this);
    m_next = iconButton(QStringLiteral("chevron_left"), 24, this);
    m_prev->setToolTip(QStringLiteral("الشهر السابق"));
    m_next->setToolTip(QStringLiteral("الشهر التالي"));
    m_prev->setObjectName(QStringLiteral("PrevMonth"));
    m_next->setObjectName(QStringLiteral("NextMonth"));
    head->addWidget(m_title, 1);
    head->addWidget(m_prev);
    head->addWidget(m_next);
    col->addLayout(head);
    m_grid = new QWidget(this);
    col->addWidget(m_grid);
    connect(m_prev, &QPushButton::clicked, this, [this] { showMonth(m_month.addMonths(-1)); });
    connect(m_next, &QPushButton::clicked, this, [this] { showMonth(m_month.addMonths(1)); });
    setFocusPolicy(Qt::StrongFocus);
    QDate start = initial.isValid() ? initial : format::localNow().date();
    if (start < range.first)
        start = range.first;
    if (start > range.last)
        start = range.last;
    showMonth(QDate(start.year(), start.month(), 1));
}

bool DayCalendar::selectable(const QDate &d) const
{
    return d.isValid() && d >= m_range.first && d <= m_range.last;
}

void DayCalendar::showMonth(const QDate &firstOfMonth)
{
    const QDate minMonth(m_range.first.year(), m_range.first.month(), 1);
    const QDate maxMonth(m_range.last.year(), m_range.last.month(), 1);
    QDate m(firstOfMonth.year(), firstOfMonth.month(), 1);
    if (m < minMonth)
        m = minMonth;
    if (m > maxMonth)
        m = maxMonth;
    m_month = m;
    rebuild();
}

void DayCalendar::select(const QDate &d)
{
    if (!selectable(d))
        return;
    m_selected = d;
    rebuild();
    Q_EMIT picked(d);
}

void DayCalendar::moveTo(const QDate &d)
{
    QDate to = d;
    if (to < m_range.first)
        to = m_range.first;
    if (to > m_range.last)
        to = m_range.last;
    m_month = QDate(to.year(), to.month(), 1);
    select(to);
}

void DayCalendar::keyPressEvent(QKeyEvent *e)
{
    const QDate from = selectable(m_selected) ? m_selected : m_month;
    // The grid runs right to left: the next day lies to the left.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    switch (e->key()) {
    case Qt::Key_Left:
        moveTo(from.addDays(rtl ? 1 : -1));
        return;
    case Qt::Key_Right:
        moveTo(from.addDays(rtl ? -1 : 1));
        return;
    case Qt::Key_Up:
        moveTo(from.addDays(-7));
        return;
    case Qt::Key_Down:
        moveTo(from.addDays(7));
        return;
    case Qt::Key_PageUp:
        moveTo(from.addMonths(-1));
        return;
    case Qt::Key_PageDown:
        moveTo(from.addMonths(1));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (selectable(m_selected))
            Q_EMIT confirmed(m_selected);
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

void DayCalendar::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    // The keyboard's place: a ring round the grid while it has the focus.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(PaletteOf::pal().accent, 2));
    const qreal k = theme::rr(10);
    p.drawRoundedRect(QRectF(m_grid->geometry()).adjusted(-3, -3, 3, 3), k, k);
}

void DayCalendar::rebuild()
{
    m_title->setText(format::monthName(m_month.month()) + QLatin1Char(' ') + QString::number(m_month.year()));
    m_prev->setEnabled(m_month > QDate(m_range.first.year(), m_range.first.month(), 1));
    m_next->setEnabled(m_month < QDate(m_range.last.year(), m_range.last.month(), 1));
    delete m_grid->layout();
    qDeleteAll(m_grid->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    auto *grid = new QGridLayout(m_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    const Palette &pal = PaletteOf::pal();
    for (int c = 0; c < 7; ++c) {
        auto *h = new QLabel(narrowWeekdays()[c], m_grid);
        h->setAlignment(Qt::AlignCenter);
        h->setFont(theme::current().font(13, QFont::Bold));
        h->setStyleSheet(QStringLiteral("color: %1;").arg(pal.muted.name()));
        h->setFixedSize(40, 28);
        grid->addWidget(h, 0, c);
    }
    // Column of a weekday with Saturday first: Qt's 1 (Monday) .. 7 (Sunday).
    auto column = [](const QDate &d) { return (d.dayOfWeek() + 1) % 7; };
    const QDate today = format::localNow().date();
    int row = 1;
    for (QDate d = m_month; d.month() == m_month.month(); d = d.addDays(1)) {
        const int c = column(d);
        auto *cell = new DayCell(d, selectable(d), d == m_selected, d == today, [this, d] { select(d); }, m_grid);
        grid->addWidget(cell, row, c);
        if (c == 6)
            ++row;
    }
    for (int r = row + 1; r <= 6; ++r)
        grid->setRowMinimumHeight(r, 40);
}

QCoro::Task<std::optional<QDate>> pickDay(QWidget *context, std::optional<QDate> initial)
{
    auto task = pickDay(context, initial, pickDayRange(format::localNow().date()), QStringLiteral("اختر اليوم"));
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<QDate>> pickDay(QWidget *context, std::optional<QDate> initial, DayRange range,
                                          QString help)
{
    QWidget *window = hostOf(context);
    if (!window)
        co_return std::nullopt;
    const QDate today = format::localNow().date();
    auto *dlg = new OverlayDialog(window, OverlayDialog::Kind::Dialog, help);
    dlg->setObjectName(QStringLiteral("DayPicker"));
    auto *cal = new DayCalendar(range, initial.value_or(today), dlg->panel());
    dlg->body()->addWidget(cal);
    dlg->body()->addSpacing(16);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = textButton(QStringLiteral("إلغاء"), dlg->panel());
    cancel->setObjectName(QStringLiteral("CancelButton"));
    auto *ok = filledButton(QStringLiteral("حسناً"), dlg->panel());
    ok->setObjectName(QStringLiteral("ConfirmButton"));
    row->addWidget(cancel);
    row->addWidget(ok);
    dlg->body()->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dlg, [dlg] { dlg->finish(false); });
    QObject::connect(ok, &QPushButton::clicked, dlg, [dlg, cal] { dlg->finish(cal->selectable(cal->selected())); });
    QObject::connect(cal, &DayCalendar::confirmed, dlg, [dlg] { dlg->finish(true); });
    QPointer<DayCalendar> calGuard(cal);
    QDate chosen;
    QObject::connect(dlg, &OverlayDialog::finished, dlg, [&chosen, calGuard](bool ok) {
        if (ok && calGuard)
            chosen = calGuard->selected();
    });
    dlg->present();
    cal->setFocus(Qt::OtherFocusReason);
    const bool result = co_await async::awaitSignal(dlg, &OverlayDialog::finished);
    if (!result || !chosen.isValid())
        co_return std::nullopt;
    co_return chosen;
}

// ---- latinDigits ----------------------------------------------------------------------

namespace {

// Runs on every edit of the field, typed or pasted, before any validator the
// field had; the validator's hook is the one place that sees every edit and
// may move the cursor with the text.
class LatinDigitsValidator : public QValidator
{
public:
    LatinDigitsValidator(const QValidator *inner, QObject *parent)
        : QValidator(parent)
        , m_inner(const_cast<QValidator *>(inner))
    {
    }
    State validate(QString &input, int &pos) const override
    {
        const format::FieldEdit e = format::latinDigitsEdit(format::FieldEdit{input, pos});
        input = e.text;
        pos = e.cursor;
        return m_inner ? m_inner->validate(input, pos) : Acceptable;
    }
    void fixup(QString &input) const override
    {
        if (m_inner)
            m_inner->fixup(input);
    }

private:
    QPointer<QValidator> m_inner;
};

} // namespace

void latinDigits(QLineEdit *edit)
{
    if (!edit || dynamic_cast<const LatinDigitsValidator *>(edit->validator()))
        return;
    edit->setValidator(new LatinDigitsValidator(edit->validator(), edit));
    // Text already there (set before the hook) is converted once.
    const format::FieldEdit e = format::latinDigitsEdit(format::FieldEdit{edit->text(), edit->cursorPosition()});
    if (e.text != edit->text()) {
        edit->setText(e.text);
        edit->setCursorPosition(e.cursor);
    }
}

namespace {

const char *const digitsHooked = "latinDigitsHooked";

// Makes the box's digits Latin in place, each digit on its own so the caret
// and the rest of the text stay where they are.
void latinizeBox(QPlainTextEdit *box)
{
    if (box->isReadOnly())
        return;
    QTextDocument *doc = box->document();
    const QString text = doc->toPlainText();
    if (format::latinDigits(text) == text)
        return;
    QTextCursor c(doc);
    c.beginEditBlock();
    // From the end, so the places still to change do not move.
    for (int i = int(text.size()) - 1; i >= 0; --i) {
        const bool pair = i > 0 && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate();
        const int from = pair ? i - 1 : i;
        const QString one = text.mid(from, i - from + 1);
        const QString latin = format::latinDigits(one);
        if (latin != one) {
            c.setPosition(from);
            c.setPosition(i + 1, QTextCursor::KeepAnchor);
            c.insertText(latin);
        }
        i = from;
    }
    c.endEditBlock();
}

// Puts the digit hook on every line edit when it is first polished or takes
// the focus (a validator set after the first polish is wrapped then), and on
// every plain text box, so no field of any screen keeps, refuses or drops a
// digit of another script.
class DigitHook : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Polish && type != QEvent::FocusIn)
            return false;
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            latinDigits(edit);
        else if (auto *box = qobject_cast<QPlainTextEdit *>(watched))
            latinDigits(box);
        return false;
    }
};

} // namespace

void latinDigits(QPlainTextEdit *box)
{
    if (!box || box->property(digitsHooked).toBool())
        return;
    box->setProperty(digitsHooked, true);
    // After the edit has run its course: the document is not changed from
    // inside its own notification.
    QObject::connect(box->document(), &QTextDocument::contentsChanged, box,
                     [box] { QTimer::singleShot(0, box, [box] { latinizeBox(box); }); });
    latinizeBox(box);
}

} // namespace ui

namespace {

void installDigitHook()
{
    if (auto *app = QCoreApplication::instance())
        app->installEventFilter(new ui::DigitHook(app));
}

} // namespace

// Every application that holds the screens makes typed digits Latin, from
// its first widget on.
Q_COREAPP_STARTUP_FUNCTION(installDigitHook)

namespace ui {

// ---- AmountField ----------------------------------------------------------------------

AmountField::AmountField(const QString &label, bool autofocus, std::function<void(const QString &)> onChanged,
                         QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_autofocus(autofocus)
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("AmountField"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto *caption = new QLabel(label, this);
    caption->setObjectName(QStringLiteral("FieldLabel"));
    caption->setFont(theme::current().font(13, QFont::DemiBold));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(PaletteOf::pal().muted.name()));
    col->addWidget(caption);
    m_edit->setObjectName(QStringLiteral("AmountEdit"));
    m_edit->setAccessibleName(label);
    // Digits run left to right and stand at the right edge.
    m_edit->setLayoutDirection(Qt::LeftToRight);
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    m_edit->setFont(theme::current().font(16, QFont::DemiBold));
    m_edit->setTextMargins(40, 0, 0, 0);
    auto *suffix = new QLabel(QStringLiteral("د.ع"), m_edit);
    suffix->setObjectName(QStringLiteral("AmountSuffix"));
    suffix->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none; padding: 0;")
                              .arg(PaletteOf::pal().muted.name()));
    suffix->setFont(theme::current().font(14));
    suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
    suffix->move(14, 0);
    suffix->setFixedHeight(44);
    suffix->setAlignment(Qt::AlignVCenter);
    m_edit->setMinimumHeight(44);
    col->addWidget(m_edit);
    // Why the text is no amount, under the field while it stands.
    auto *refusal = new QLabel(this);
    refusal->setObjectName(QStringLiteral("AmountRefusal"));
    refusal->setWordWrap(true);
    refusal->setFont(theme::current().font(12.5, QFont::DemiBold));
    refusal->setStyleSheet(QStringLiteral("color: %1;").arg(PaletteOf::pal().danger.name()));
    refusal->hide();
    col->addWidget(refusal);
    connect(m_edit, &QLineEdit::textEdited, this, &AmountField::onEdited);
}

namespace {

// The text an amount field held before the user's edit, and the refusal
// under it brought up to date.
const char *const amountBefore = "amountBefore";

void showRefusal(AmountField *field)
{
    auto *label = field->findChild<QLabel *>(QStringLiteral("AmountRefusal"), Qt::FindDirectChildrenOnly);
    const QString why = amountRefusal(*field);
    label->setText(why);
    label->setAccessibleName(why);
    label->setVisible(!why.isEmpty());
}

} // namespace

void AmountField::setText(const QString &text)
{
    const format::FieldEdit out = format::amountFieldEdit({text, int(text.size())});
    m_edit->setText(out.text);
    m_edit->setProperty(amountBefore, out.text);
    showRefusal(this);
}

qint64 AmountField::amount() const
{
    // Under the amount rule: 0 for a text it refuses.
    return format::readAmount(m_edit->text()).value;
}

void AmountField::onEdited()
{
    format::FieldEdit in;
    in.text = m_edit->text();
    in.cursor = m_edit->cursorPosition();
    const format::FieldEdit out = format::amountFieldEdit(in, m_edit->property(amountBefore).toString());
    if (out.text != in.text)
        m_edit->setText(out.text);
    m_edit->setCursorPosition(out.cursor);
    m_edit->setProperty(amountBefore, out.text);
    showRefusal(this);
    if (m_onChanged)
        m_onChanged(out.text);
    Q_EMIT changed(out.text);
}

void AmountField::showEvent(QShowEvent *)
{
    if (m_autofocus) {
        m_autofocus = false;
        m_edit->setFocus();
    }
}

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
    QPointer<DateField> self(this);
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
    p.setBrush(underMouse() ? t.pal.surface.darker(t.dark() ? 90 : 102) : t.pal.surface);
    p.drawRoundedRect(box, r, r);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The calendar icon at the end edge.
    const QRectF iconRect = rtl ? QRectF(box.left() + 10, box.top(), 28, box.height())
                                : QRectF(box.right() - 38, box.top(), 28, box.height());
    icons::draw(p, iconRect, QStringLiteral("calendar_month"), t.pal.accent, 22);
    const QRectF textRect = box.adjusted(rtl ? 44 : 14, 8, rtl ? -14 : -44, -8);
    p.setPen(t.pal.muted);
    p.setFont(t.font(12.5, QFont::DemiBold));
    p.drawText(textRect, Qt::AlignTop | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, m_label);
    p.setPen(t.pal.ink);
    p.setFont(t.font(15.5, QFont::DemiBold));
    p.drawText(textRect, Qt::AlignBottom | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, shownText());
}

} // namespace ui

