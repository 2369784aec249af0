/*
 * Runs an asynchronous load, shows its outcome in one view, and makes the button that runs it
 * again. The first show, a changed key, the retry button and the refresh button's default all lead
 * to `reload`, whose coroutine hands the outcome to `settle`. There a result goes to the updater
 * or the builder, while a failure, including one thrown by either of those, goes to `fail`. The
 * generation counter picks the outcome that counts, and the busy flag drives the refresh button's
 * look and blocks its presses.
 */
#include "ui/frame/loader.h"

#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo_error.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/components.h"
#include "ui/frame/dialogs.h"

#include <QAbstractScrollArea>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace ui {

// Puts up the spinner but starts no load, so the updater, error texts and key can still be set
// before the first show.
LoadedView::LoadedView(AnyLoad load, AnyBuild build, QVariant key, QWidget *parent)
    : QWidget(parent)
    , m_load(std::move(load))
    , m_build(std::move(build))
    , m_key(std::move(key))
    , m_layout(new QVBoxLayout(this))
    , m_errorSubtitle(QStringLiteral("تأكّد من الإنترنت ثم أعد المحاولة"))
{
    setObjectName(QStringLiteral("LoadedView"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    auto *wait = new QWidget(this);
    wait->setObjectName(QStringLiteral("LoadedViewWaiting"));
    auto *col = new QVBoxLayout(wait);
    col->addStretch(1);
    col->addWidget(new Spinner(wait), 0, Qt::AlignCenter);
    col->addStretch(1);
    m_content = wait;
    m_layout->addWidget(wait);
}

QString LoadedView::fallbackTitle() { return QStringLiteral("تعذّر الجلب من الخادم"); }

void LoadedView::setErrorTexts(std::optional<QString> title, const QString &subtitle)
{
    m_errorTitle = std::move(title);
    m_errorSubtitle = subtitle;
}

void LoadedView::setFailureTitle(const QString &title) { m_failureTitle = title; }

void LoadedView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    start();
}

void LoadedView::start()
{
    if (!m_started)
        reload();
}

void LoadedView::setKey(const QVariant &key)
{
    if (key == m_key)
        return;
    // Before the first load the key is only stored; the load that `start` runs later comes after
    // the change anyway.
    m_key = key;
    if (m_started)
        reload();
}

void LoadedView::reload()
{
    // Set before the load runs, so showing the view again, which calls `start` each time, does not
    // load a second time.
    m_started = true;
    const int generation = ++m_generation;
    setBusy(true);
    // The coroutine holds its own copy of the load and only a guarded
    // pointer to the view, so a view gone meanwhile is never touched.
    [](QPointer<LoadedView> self, AnyLoad load, int gen) -> QCoro::Task<> {
        std::any data;
        std::exception_ptr failure;
        try {
            auto task = load();
            data = co_await std::move(task);
        } catch (...) {
            // The exception is carried out of the handler as a value, so failure and success both
            // reach `settle` by the same path.
            failure = std::current_exception();
        }
        if (self)
            self->settle(gen, std::move(data), failure);
    }(QPointer<LoadedView>(this), m_load, generation);
}

void LoadedView::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

void LoadedView::settle(int generation, std::any data, std::exception_ptr failure)
{
    // If load 2 starts while load 1 runs, load 1 arrives with 1 against a counter of 2 and is
    // dropped. Busy stays set, since load 2 has yet to settle.
    if (generation != m_generation)
        return; // overtaken by a newer load
    // The updater and builder are the caller's code and may delete the view, so this is checked
    // before the closing signals. The reload handed to the builder holds it too, as content may
    // call that much later.
    QPointer<LoadedView> self(this);
    if (failure) {
        fail(failure);
    } else {
        // `reload` leaves the state alone, so Data means the last applied outcome was a success.
        // Otherwise the content is the spinner or the error view, which the updater must not be
        // given.
        const bool hadData = m_state == State::Data && m_content;
        m_result = std::move(data);
        bool done = false;
        try {
            if (m_update && hadData && m_update(m_content, m_result)) {
                m_failure.clear();
                done = true;
            }
        } catch (...) {
            // Marked done so that a throwing updater ends in the error view and the builder is not
            // tried as well.
            fail(std::current_exception());
            done = true;
        }
        if (!done) {
            try {
                QWidget *next = m_build(this, m_result, [self] {
                    if (self)
                        self->reload();
                });
                m_state = State::Data;
                m_failure.clear();
                // A builder that returns null gets an empty widget in its place, so there is
                // always content to swap in.
                replaceContent(next ? next : new QWidget(this));
            } catch (...) {
                fail(std::current_exception());
            }
        }
    }
    if (!self)
        return;
    // Cleared after the new content is in place and before `settled`, whose listeners therefore
    // find the view idle.
    setBusy(false);
    Q_EMIT settled();
}

// Replaces the content with an error view and drops the stored result. The Failed state makes the
// next good result go to the builder, not the updater.
void LoadedView::fail(std::exception_ptr failure)
{
    m_state = State::Failed;
    m_result.reset();
    QString title = fallbackTitle();
    // Rethrown to sort it by type: only a RepoError's message reaches the screen, while other
    // failures are logged to stderr and shown under the fallback title.
    try {
        std::rethrow_exception(failure);
    } catch (const RepoError &e) {
        title = e.message();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "varnod: a management load failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "varnod: a management load failed\n");
    }
    m_failure = title;
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("LoadedViewError"));
    auto *col = new QVBoxLayout(box);
    col->addStretch(1);
    // A failure title moves the failure's own text to the line below and leaves both texts of
    // `setErrorTexts` unused. Without it, the error title, if set, hides the failure's text, which
    // `failure` still returns.
    auto *empty = m_failureTitle ? new EmptyState(QStringLiteral("cloud_off"), *m_failureTitle, title, box)
                                 : new EmptyState(QStringLiteral("cloud_off"), m_errorTitle.value_or(title), m_errorSubtitle, box);
    col->addWidget(empty);
    auto *retry = new QPushButton(QStringLiteral("إعادة المحاولة"), box);
    retry->setObjectName(QStringLiteral("retry"));
    retry->setProperty("kind", QStringLiteral("tonal"));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setMinimumHeight(40);
    retry->setIcon(icons::icon(QStringLiteral("refresh"), PaletteOf::pal().accent, 18));
    // The error view stays up while the retry runs, so further presses must not start more loads.
    connect(retry, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            reload();
    });
    col->addWidget(retry, 0, Qt::AlignHCenter);
    col->addStretch(1);
    replaceContent(box);
}

void LoadedView::replaceContent(QWidget *next)
{
    swapKeepingScroll(m_layout, m_content, next);
}

// ---- the refresh action ------------------------------------------------------------------

QPushButton *refreshAction(LoadedView *view, QWidget *parent, std::function<void()> reload)
{
    auto *button = iconButton(QStringLiteral("refresh"), 22, parent);
    button->setObjectName(QStringLiteral("refresh"));
    button->setToolTip(QStringLiteral("تحديث"));
    button->setAccessibleName(QStringLiteral("تحديث"));
    button->setFocusPolicy(Qt::StrongFocus);
    QPointer<LoadedView> guard(view);
    // A view that is gone counts as not busy; `press` tests the guard itself before using it.
    auto busy = [guard] { return guard && guard->busy(); };
    auto press = [guard, busy, reload] {
        if (!guard || busy())
            return; // a load runs: the press is ignored
        // A given `reload` runs instead of the view's own, so the button shows busy only if that
        // leads the view to load.
        if (reload)
            reload();
        else
            guard->reload();
    };
    QObject::connect(button, &QPushButton::clicked, button, press);
    // Live only while the button shows, so a page under another or a tab
    // not shown never takes the key.
    auto *key = new QShortcut(QKeySequence(Qt::Key_F5), button);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, button, press);
    auto look = [button, busy] {
        button->setText(icons::glyph(busy() ? QStringLiteral("more_horiz") : QStringLiteral("refresh")));
        button->setProperty("busy", busy());
    };
    // The button is the connection's context, so the link ends with whichever of the two goes
    // first.
    if (view)
        QObject::connect(view, &LoadedView::busyChanged, button, look);
    // Called once by hand because a load may already be running, and `busyChanged` reports only
    // later changes.
    look();
    return button;
}

QPushButton *addRefreshAction(PageAppBar *bar, LoadedView *view, std::function<void()> reload)
{
    QPushButton *button = refreshAction(view, bar, std::move(reload));
    bar->addActionWidget(button);
    return button;
}

} // namespace ui
