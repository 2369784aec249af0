/*
 * Runs a screen's asynchronous load and swaps the widget in one layout between a spinner, the
 * built content and a failure view. Each load goes through load(), which marks where the tables
 * stand, takes a new generation number and starts a coroutine; the outcome comes back to settle(),
 * which drops it when overtaken and otherwise updates in place, builds or fails. Store
 * notifications and look changes reload a visible screen and leave m_missed for showEvent() on a
 * hidden one. Builders and updates are callbacks that may delete the loader, so a QPointer is
 * checked after them.
 */
#include "ui/frame/screen_loader.h"

#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/backend_client.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "data/store/repo_error.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/spinner.h"

#include <QAbstractScrollArea>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace ui {

namespace {

// Puts `next` in place of `content` inside `layout`; the old content goes once the event loop is
// back, and the list `next` shows keeps the vertical scroll the old one had.
void swapKeepingScroll(QVBoxLayout *layout, QPointer<QWidget> &content, QWidget *next)
{
    // Keep the scroll position of the list the content shows.
    int scrollValue = -1;
    if (content) {
        QAbstractScrollArea *old = qobject_cast<QAbstractScrollArea *>(content.data());
        // The content may itself be the scroll area; otherwise the first one found inside it
        // counts, in the old content and in the new.
        if (!old)
            old = content->findChild<QAbstractScrollArea *>();
        if (old)
            scrollValue = old->verticalScrollBar()->value();
        layout->removeWidget(content);
        content->hide();
        // A load can finish inside the click of the retry button that started it, so the view
        // holding that button must outlive the signal.
        content->deleteLater();
    }
    content = next;
    layout->addWidget(next);
    next->show();
    // Built after the rest of the window, its controls would come last in
    // the Tab order (after the side bar): they go where it stands.
    chainRows(QList<QWidget *>{next});
    // 0 is where a new list starts anyway, and -1 means the old content had no scroll area.
    if (scrollValue > 0) {
        QAbstractScrollArea *area = qobject_cast<QAbstractScrollArea *>(next);
        if (!area)
            area = next->findChild<QAbstractScrollArea *>();
        if (area) {
            QPointer<QAbstractScrollArea> guard(area);
            auto restore = [guard, scrollValue] {
                if (guard)
                    guard->verticalScrollBar()->setValue(scrollValue);
            };
            // setValue() clamps to the range known now, which may still be short of the laid-out
            // height: with a maximum of 0, a value of 300 becomes 0. The queued second call sets
            // 300 once the pending layout has run.
            restore();
            QTimer::singleShot(0, area, restore);
        }
    }
}

} // namespace

ScreenLoader::ScreenLoader(Source source, const QString &name, AnyLoad load, AnyBuild build, QVariant key,
                           bool rebuildOnLook, QWidget *parent)
    : QWidget(parent)
    , m_source(source)
    , m_load(std::move(load))
    , m_build(std::move(build))
    , m_key(std::move(key))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(name);
    if (source == Source::Request)
        m_errorSubtitle = QStringLiteral("تأكّد من الإنترنت ثم أعد المحاولة");
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_content = waitingView();
    m_layout->addWidget(m_content);
    if (source == Source::Store)
        connect(&Repo::instance(), &Repo::changed, this, [this] {
            if (m_started && !stale()) {
                // Nothing it reads moved: later writes count from here.
                markLoaded();
                return;
            }
            if (isVisible())
                reload();
            else
                m_missed = true;
        });
    // A look change reaches no table a screen names: content coloured from
    // the palette it was built under rebuilds here.
    if (rebuildOnLook)
        connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
            // Only built content carries the old palette; the first load's result will be built
            // under the new one in any case.
            if (!m_started || m_state != State::Data)
                return;
            // Makes stale() answer true, so a hidden screen reloads on showing, and makes settle()
            // skip the update in place, which would keep the old colours.
            m_restyled = true;
            if (isVisible())
                reload();
            else
                m_missed = true;
        });
}

QWidget *ScreenLoader::waitingView()
{
    auto *wait = new QWidget(this);
    wait->setObjectName(objectName() + QStringLiteral("Waiting"));
    auto *col = new QVBoxLayout(wait);
    col->addStretch(1);
    col->addWidget(new Spinner(wait), 0, Qt::AlignCenter);
    col->addStretch(1);
    return wait;
}

QString ScreenLoader::fallbackTitle() { return QStringLiteral("تعذّر الجلب من الخادم"); }

QString ScreenLoader::failureLine(std::exception_ptr failure)
{
    return QStringLiteral("تعذّر التحميل: ") + failureText(failure);
}

// Goes through setSheet() again because m_otherTables is derived from both the tables and the
// sheet; the two setters can thus be called in either order.
void ScreenLoader::setTables(const QStringList &tables)
{
    m_tables = tables;
    setSheet(m_sheet);
}

void ScreenLoader::setSheet(const QString &sheetId)
{
    m_sheet = sheetId;
    // With tables A and B, of which only A is in sheet_writes::tables(), this leaves B: a write to
    // B always counts, one to A only when it may touch this sheet.
    m_otherTables.clear();
    if (!m_sheet.isEmpty())
        for (const QString &t : std::as_const(m_tables))
            if (!sheet_writes::tables().contains(t))
                m_otherTables << t;
    markLoaded();
}

void ScreenLoader::markLoaded()
{
    // No stamp is needed without tables, since stale() then answers true for a store source before
    // comparing any.
    if (m_tables.isEmpty())
        return;
    Repo &repo = Repo::instance();
    m_loadedStamp = repo.tablesStamp(m_tables);
    if (!m_sheet.isEmpty()) {
        m_otherStamp = repo.tablesStamp(m_otherTables);
        m_sheetMark = sheet_writes::mark();
    }
}

// Compares the stamps from markLoaded() with the present ones, cheapest answer first. Example:
// with a sheet set, a write to another sheet's rows moves the stamp of m_tables, but m_otherStamp
// still matches and touched() is false, so no load starts.
bool ScreenLoader::stale() const
{
    if (m_restyled)
        return true;
    // A request screen has no tables to compare; a look change, tested above, is the one thing
    // that makes it stale.
    if (m_source != Source::Store)
        return false;
    if (m_tables.isEmpty())
        return true;
    Repo &repo = Repo::instance();
    if (repo.tablesStamp(m_tables) == m_loadedStamp)
        return false;
    // Only sheet rows moved: stale when they may be this sheet's.
    return m_sheet.isEmpty() || repo.tablesStamp(m_otherTables) != m_otherStamp
           || sheet_writes::touched(m_sheet, m_sheetMark);
}

void ScreenLoader::setErrorTexts(std::optional<QString> title, const QString &subtitle)
{
    m_errorTitle = std::move(title);
    m_errorSubtitle = subtitle;
}

void ScreenLoader::setFailureTitle(const QString &title) { m_failureTitle = title; }

void ScreenLoader::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first show starts the first load. Later shows load only when something was missed while
    // hidden and still matters.
    if (!m_started || (m_missed && stale()))
        reload();
    m_missed = false;
}

void ScreenLoader::start()
{
    if (!m_started)
        reload();
}

// The key is not passed to the load, which takes no argument; it only decides whether to load
// again. Before the first load it is just recorded.
void ScreenLoader::setKey(const QVariant &key)
{
    if (key == m_key)
        return;
    m_key = key;
    if (!m_started)
        return;
    // The old result is dropped with its view, so rebuild() cannot bring back content of the
    // previous key while the new load runs.
    if (m_clearOnKey && m_state != State::Waiting) {
        m_state = State::Waiting;
        m_result.reset();
        m_failure.clear();
        replaceContent(waitingView());
    }
    reload();
}

void ScreenLoader::rebuild()
{
    if (m_source == Source::Store) {
        if (m_started)
            reload();
        return;
    }
    if (m_state != State::Data || !m_result.has_value())
        return;
    // The builder may delete this loader, so the signal is sent only if it is still there.
    QPointer<ScreenLoader> self(this);
    build();
    if (self)
        Q_EMIT settled();
}

void ScreenLoader::reload() { load(false); }

void ScreenLoader::refresh() { load(true); }

void ScreenLoader::load(bool quiet)
{
    m_started = true;
    m_missed = false;
    // Taken before the load: a write during it makes the next notification load again.
    markLoaded();
    // If load 2 starts while load 1 runs, m_generation is 2 and the outcome numbered 1 is
    // discarded in settle(); the loader stays busy until 2 settles.
    const int generation = ++m_generation;
    // Generations start at 1, so 0 matches none: a normal load that overtakes a quiet one shows
    // its failure again.
    m_quietGeneration = quiet ? generation : 0;
    setBusy(true);
    // The coroutine holds its own copy of the load and only a guarded
    // pointer to the loader, so a loader gone meanwhile is never touched.
    [](QPointer<ScreenLoader> self, AnyLoad load, int gen) -> QCoro::Task<> {
        // The lambda captures nothing on purpose: its parameters are kept in the coroutine frame,
        // while captures would die with the temporary lambda at the first suspension.
        std::any data;
        std::exception_ptr failure;
        // Calling load() inside the try also catches what it throws before it returns a task.
        try {
            auto task = load();
            data = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (self)
            self->settle(gen, std::move(data), failure);
    }(QPointer<ScreenLoader>(this), m_load, generation);
}

void ScreenLoader::setBusy(bool busy)
{
    // Overlapping loads give one busyChanged(true), and one busyChanged(false) when the latest
    // settles.
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

void ScreenLoader::settle(int generation, std::any data, std::exception_ptr failure)
{
    if (generation != m_generation)
        return; // overtaken by a newer load
    QPointer<ScreenLoader> self(this);
    if (failure && generation == m_quietGeneration) {
        // A quiet load's failure changes nothing shown.
    } else if (failure) {
        fail(failure);
    } else if (data.has_value()) { // none yet: the indicator (or the old content) stays
        // An update needs content built from data under the current look; from the spinner, a
        // failure view or an old palette the content is built anew.
        const bool inPlace = m_update && !m_restyled && m_state == State::Data && m_content;
        m_result = std::move(data);
        bool done = false;
        try {
            // When the update declines with false, build() below uses the same m_result, which is
            // why it is stored before the call.
            if (inPlace && m_update(m_content, m_result)) {
                m_failure.clear();
                done = true;
            }
        } catch (...) {
            fail(std::current_exception());
            done = true;
        }
        if (!done)
            build();
        // A store screen reads the store again at every load: it keeps no result.
        if (self && m_source == Source::Store)
            m_result.reset();
    }
    if (!self)
        return;
    // Busy ends before settled() goes out, so its listeners already read busy() as false.
    setBusy(false);
    Q_EMIT settled();
}

void ScreenLoader::build()
{
    QPointer<ScreenLoader> self(this);
    try {
        QWidget *next = m_build(this, m_result, [self] {
            if (self)
                self->reload();
        });
        // Set only once the builder has returned: if it throws, the old content is still in the
        // layout and fail() replaces it.
        m_state = State::Data;
        m_failure.clear();
        m_restyled = false;
        // A null from the builder becomes an empty widget, because swapKeepingScroll() needs one
        // to add and show.
        replaceContent(next ? next : new QWidget(this));
    } catch (...) {
        fail(std::current_exception());
    }
}

void ScreenLoader::fail(std::exception_ptr failure)
{
    m_state = State::Failed;
    m_result.reset();
    QString text;
    // A request refused because the session ended is no matter of the
    // internet: the screen says so, whatever its own words for a failure.
    QString sessionWhy;
    if (m_source == Source::Store) {
        text = failureText(failure);
    } else {
        text = fallbackTitle();
        // Rethrown to sort the failure by type. Only a RepoError brings its own message here;
        // other failures keep the fallback title, with their detail on stderr, unless the session
        // has ended.
        try {
            std::rethrow_exception(failure);
        } catch (const BackendError &e) {
            if (e.sessionEnded())
                sessionWhy = Cloud::instance().sessionLostWhy().isEmpty() ? e.text() : Cloud::instance().sessionLostWhy();
            else
                std::fprintf(stderr, "varnod: a management load failed: %s\n", e.what());
        } catch (const RepoError &e) {
            text = e.message();
            if (Cloud::instance().sessionLost())
                sessionWhy = Cloud::instance().sessionLostWhy();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "varnod: a management load failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "varnod: a management load failed\n");
        }
    }
    if (!sessionWhy.isEmpty())
        text = sessionWhy;
    m_failure = text;
    const QString ownTitle = m_source == Source::Store ? QStringLiteral("تعذّر التحميل: ") + text : text;
    auto *box = new QWidget(this);
    box->setObjectName(objectName() + QStringLiteral("Error"));
    auto *col = new QVBoxLayout(box);
    col->addStretch(1);
    const QString icon = m_source == Source::Store ? QStringLiteral("error_outline") : QStringLiteral("cloud_off");
    // An ended session wins over every title set. Next comes setFailureTitle() with the failure's
    // text beneath it, then the title from setErrorTexts(), and without either the failure's own
    // title over m_errorSubtitle.
    auto *empty = !sessionWhy.isEmpty()
        ? new EmptyState(QStringLiteral("lock_outlined"), QStringLiteral("انتهت جلسة الدخول"),
                         QStringLiteral("سجّل الدخول من جديد من صفحة الإعدادات"), box)
        : m_failureTitle ? new EmptyState(icon, *m_failureTitle, text, box)
                         : new EmptyState(icon, m_errorTitle.value_or(ownTitle), m_errorSubtitle, box);
    col->addWidget(empty);
    auto *retry = new QPushButton(QStringLiteral("إعادة المحاولة"), box);
    retry->setObjectName(QStringLiteral("retry"));
    retry->setProperty("kind", QStringLiteral("tonal"));
    retry->setCursor(Qt::PointingHandCursor);
    retry->setMinimumHeight(40);
    retry->setIcon(icons::icon(QStringLiteral("refresh"), PaletteOf::pal().accent, 18));
    // This view stays up while the retry runs, so further clicks are ignored until it settles.
    connect(retry, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            reload();
    });
    col->addWidget(retry, 0, Qt::AlignHCenter);
    col->addStretch(1);
    replaceContent(box);
}

void ScreenLoader::replaceContent(QWidget *next)
{
    swapKeepingScroll(m_layout, m_content, next);
}

QPushButton *refreshAction(ScreenLoader *view, QWidget *parent, std::function<void()> reload)
{
    auto *button = iconButton(QStringLiteral("refresh"), 22, parent);
    button->setObjectName(QStringLiteral("refresh"));
    button->setToolTip(QStringLiteral("تحديث"));
    button->setAccessibleName(QStringLiteral("تحديث"));
    button->setFocusPolicy(Qt::StrongFocus);
    QPointer<ScreenLoader> guard(view);
    // A view that is gone counts as not busy; press() checks the guard itself and then does
    // nothing.
    auto busy = [guard] { return guard && guard->busy(); };
    auto press = [guard, busy, reload] {
        if (!guard || busy())
            return; // a load runs: the press is ignored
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
    if (view)
        QObject::connect(view, &ScreenLoader::busyChanged, button, look);
    // The view may already be loading when the button is made, and no busyChanged would come to
    // tell it.
    look();
    return button;
}

QPushButton *addRefreshAction(PageAppBar *bar, ScreenLoader *view, std::function<void()> reload)
{
    QPushButton *button = refreshAction(view, bar, std::move(reload));
    bar->addActionWidget(button);
    return button;
}

} // namespace ui
