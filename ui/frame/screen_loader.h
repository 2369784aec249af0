#pragma once

#include "data/store/sheet_writes.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <any>
#include <exception>
#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace ui {

class PageAppBar;

// The one loader of a screen's data: a load (a coroutine), a builder of the
// content from its result and an optional update in place. A spinner shows
// only until the first outcome; a reload keeps the content or the failure
// view until it settles, only the latest load is applied (a generation
// counter), and a load that settles after the loader is gone touches
// nothing. No failure leaves it: a failing load, builder or update shows the
// failure view, its text and "إعادة المحاولة".
//
// Where the data comes from decides when it loads again:
// - `Source::Store`, the store's tables: at every store notification while
//   shown that touched a table it names (`setTables`; every notification
//   without tables), once on showing again when one came while hidden.
// - `Source::Request`, a backend request: at the first show, at a key unequal
//   to the last (`setKey`) and at `reload`, never at a store notification.
class ScreenLoader : public QWidget
{
    Q_OBJECT

public:
    enum class Source { Store, Request };
    using Reload = std::function<void()>;
    using AnyLoad = std::function<QCoro::Task<std::any>()>;
    // An empty result counts as no data yet: the indicator or the content stays.
    using AnyBuild = std::function<QWidget *(QWidget *parent, const std::any &data, Reload reload)>;
    using AnyUpdate = std::function<bool(QWidget *content, const std::any &data)>;

    Source source() const { return m_source; }

    // The store's tables the load reads (names of Repo::allTables()): a
    // notification whose writes touched none of them starts no load. Without
    // tables every notification reloads. A store source only.
    void setTables(const QStringList &tables);
    QStringList tables() const { return m_tables; }
    // The load reads the rows of this one sheet only (of the tables it
    // names, those of sheet_writes::tables()): a notification whose writes
    // touched only other sheets' rows starts no load. Empty: any sheet's.
    void setSheet(const QString &sheetId);

    // The failure view's title and line under it (by default the failure's
    // text: "تعذّر التحميل: …" from the store, the backend's own text or
    // "تعذّر الجلب من الخادم" over "تأكّد من الإنترنت ثم أعد المحاولة").
    void setErrorTexts(std::optional<QString> title, const QString &subtitle);
    // The failure view's title, with the failure's own text as the line under it.
    void setFailureTitle(const QString &title);

    // A key unequal to the last one loads again.
    void setKey(const QVariant &key);
    // With `clear`, a new key puts the spinner in place of the content or the
    // failure view at once (what was shown answers another key, as a month
    // stepped away from); by default it stays until the new load settles.
    void setClearOnKey(bool clear) { m_clearOnKey = clear; }
    QVariant key() const { return m_key; }
    // Starts a new load now; the content or failure view stays until it settles.
    void reload();
    // A quiet reload (a timed refresh): its failure leaves the content or the
    // failure view as it is; only the latest load still counts.
    void refresh();
    // Starts the first load now, if none ran yet (the first show does it).
    void start();
    // Builds the content anew from the last result of a backend request,
    // loading nothing (a width that wants another layout); a store screen
    // loads again. Without data it does nothing.
    void rebuild();

    enum class State { Waiting, Data, Failed };
    State state() const { return m_state; }
    bool busy() const { return m_busy; }
    QWidget *content() const { return m_content; }
    // The last result of a backend request; empty before the first one,
    // after a failure and for a store source.
    const std::any &result() const { return m_result; }
    template<class T>
    const T *value() const
    {
        return std::any_cast<T>(&m_result);
    }
    // The failure's own text (empty with data).
    QString failure() const { return m_failure; }
    int loadsStarted() const { return m_generation; }

    // What a store screen shows for a failed load: "تعذّر التحميل: " and its text.
    static QString failureLine(std::exception_ptr failure);
    // The title for backend failures that carry no text of ours.
    static QString fallbackTitle();

Q_SIGNALS:
    void busyChanged(bool busy);
    // A load's outcome was applied (content, update or failure view).
    void settled();

protected:
    // `name` names the loader and its views (`name` + "Waiting", + "Error").
    // `rebuildOnLook`: content that takes its colours from the palette it was
    // built under loads and is built anew at a look change.
    ScreenLoader(Source source, const QString &name, AnyLoad load, AnyBuild build, QVariant key, bool rebuildOnLook,
                 QWidget *parent);
    void showEvent(QShowEvent *event) override;
    void setAnyLoad(AnyLoad load) { m_load = std::move(load); }
    void setAnyUpdate(AnyUpdate update) { m_update = std::move(update); }

private:
    void load(bool quiet);
    void settle(int generation, std::any data, std::exception_ptr failure);
    void fail(std::exception_ptr failure);
    void replaceContent(QWidget *next);
    void build();
    QWidget *waitingView();
    void setBusy(bool busy);
    // Whether a write may have changed what the last load read.
    bool stale() const;
    // Where the tables it reads stand now (before a load, or when a
    // notification moved nothing it reads).
    void markLoaded();

    Source m_source;
    AnyLoad m_load;
    AnyBuild m_build;
    AnyUpdate m_update;
    QVariant m_key;
    QStringList m_tables;
    quint64 m_loadedStamp = 0;
    // With a sheet: the named tables outside the sheet's own, their stamp
    // and where the sheet writes stood at the load.
    QString m_sheet;
    QStringList m_otherTables;
    quint64 m_otherStamp = 0;
    sheet_writes::Mark m_sheetMark;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    State m_state = State::Waiting;
    std::any m_result;
    QString m_failure;
    std::optional<QString> m_errorTitle;
    QString m_errorSubtitle;
    std::optional<QString> m_failureTitle;
    int m_generation = 0;
    int m_quietGeneration = 0; // the latest load, when it is a quiet one
    bool m_started = false;
    bool m_busy = false;
    bool m_clearOnKey = false;
    bool m_missed = false; // a store notification or a look change came while hidden
    // The look changed since the content was built: the next result is built anew.
    bool m_restyled = false;
};

// The desktop's refresh: an icon button "تحديث" (F5 while its page shows)
// that calls `reload`; while `view` is busy it shows three dots and ignores
// presses. With a bar the button goes among its actions.
QPushButton *refreshAction(ScreenLoader *view, QWidget *parent, std::function<void()> reload = {});
QPushButton *addRefreshAction(PageAppBar *bar, ScreenLoader *view, std::function<void()> reload = {});

} // namespace ui
