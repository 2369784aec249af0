#include "ui/frame/dialogs.h"
#include "ui/frame/amounts.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo_error.h"
#include "data/store/store_failure.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_body.h"

#include <QCoro/QCoroSignal>

#include <QAccessible>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>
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
        // A full disk or a damaged file: "try again" alone cannot help.
        if (const std::optional<QString> store = store_failure::text(e))
            return *store;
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

namespace {

// The first field of `content` in Tab order that takes typing: shown,
// enabled, not read-only (an account's name given, the code to type).
QWidget *firstFieldToFill(QWidget *content)
{
    QWidget *w = content;
    for (int step = 0; step < 500; ++step) {
        w = w->nextInFocusChain();
        if (!w || w == content)
            break;
        if (!content->isAncestorOf(w) || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(w); line && !line->isReadOnly())
            return w;
        if (auto *text = qobject_cast<QPlainTextEdit *>(w); text && !text->isReadOnly())
            return w;
        if (auto *rich = qobject_cast<QTextEdit *>(w); rich && !rich->isReadOnly())
            return w;
    }
    return nullptr;
}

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

    auto *scroll = scrollingArea(dlg->panel(), QStringLiteral("FormScroll"));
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
    // The eye and the keys start at the first field to fill, focused where
    // it shows (its ring, its cursor), not on the overlay itself: a Tab from
    // there would select the field after it for typing over.
    if (QWidget *first = firstFieldToFill(contentBox)) {
        first->setFocus(Qt::OtherFocusReason);
        scroll->ensureWidgetVisible(first);
    }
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

} // namespace ui

