#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>

class QVBoxLayout;
class QPushButton;

namespace ui {

class PageAppBar;

// What a management screen reads from the backend: the loader shows a
// spinner only until the first outcome, then the content built from the
// result or the error view with "إعادة المحاولة". A reload keeps what is on
// screen until it settles, and only the latest load is ever shown; a load
// that settles after the view is gone touches nothing. A key that changes
// (a month, a reload counter) loads again; an equal key does not. No
// failure leaves the view: a failing load or builder shows the error view.
class LoadedView : public QWidget
{
    Q_OBJECT

public:
    using Reload = std::function<void()>;
    using AnyLoad = std::function<QCoro::Task<std::any>()>;
    using AnyBuild = std::function<QWidget *(QWidget *parent, const std::any &data, Reload reload)>;
    using AnyUpdate = std::function<bool(QWidget *content, const std::any &data)>;

    template<class T>
    LoadedView(std::function<QCoro::Task<T>()> load,
               std::function<QWidget *(QWidget *parent, const T &data, Reload reload)> build,
               QVariant key = {}, QWidget *parent = nullptr)
        : LoadedView(wrapLoad<T>(std::move(load)), wrapBuild<T>(std::move(build)), std::move(key), parent)
    {
    }
    LoadedView(AnyLoad load, AnyBuild build, QVariant key = {}, QWidget *parent = nullptr);

    // Offers every later result to the built content first: true when it
    // took the data in place (focus, scroll and open sections kept), false
    // to build the content anew. Never offered the first result or one that
    // follows a failure.
    template<class T>
    void setUpdate(std::function<bool(QWidget *content, const T &data)> update)
    {
        m_update = [update = std::move(update)](QWidget *content, const std::any &data) {
            return update(content, std::any_cast<const T &>(data));
        };
    }
    // A view whose content is one `B`, made once by `make` over the first
    // result, that takes that one and every later result through `B::apply`
    // in place (a result after a failure makes it anew).
    template<class B, class T>
    static LoadedView *ofBody(std::function<QCoro::Task<T>()> load, std::function<B *(QWidget *parent)> make,
                              QVariant key, QWidget *parent)
    {
        std::function<QWidget *(QWidget *, const T &, Reload)> build =
            [make = std::move(make)](QWidget *into, const T &data, Reload) -> QWidget * {
            B *body = make(into);
            body->apply(data);
            return body;
        };
        auto *view = new LoadedView(std::move(load), std::move(build), std::move(key), parent);
        view->setUpdate<T>([](QWidget *content, const T &data) {
            auto *body = dynamic_cast<B *>(content);
            if (!body)
                return false;
            body->apply(data);
            return true;
        });
        return view;
    }
    // The error view's title (by default the failure's own text, or
    // "تعذّر الجلب من الخادم") and line under it.
    void setErrorTexts(std::optional<QString> title, const QString &subtitle);
    // The error view's title, with the failure's own text as the line under it.
    void setFailureTitle(const QString &title);

    // A key unequal to the last one loads again.
    void setKey(const QVariant &key);
    QVariant key() const { return m_key; }
    // Starts a new load; the content or error view stays until it settles.
    void reload();
    // Starts the first load now, if none ran yet (the first show does it).
    void start();

    enum class State { Waiting, Data, Failed };
    State state() const { return m_state; }
    bool busy() const { return m_busy; }
    QWidget *content() const { return m_content; }
    // The last result; empty before the first one and after a failure.
    const std::any &result() const { return m_result; }
    template<class T>
    const T *value() const
    {
        return std::any_cast<T>(&m_result);
    }
    QString failure() const { return m_failure; }
    int loadsStarted() const { return m_generation; }

    // The default error title for failures that carry no text of ours.
    static QString fallbackTitle();

Q_SIGNALS:
    void busyChanged(bool busy);
    // A load's outcome was applied (content, update or error view).
    void settled();

protected:
    void showEvent(QShowEvent *event) override;

private:
    template<class T>
    static AnyLoad wrapLoad(std::function<QCoro::Task<T>()> load)
    {
        return [load = std::move(load)]() -> QCoro::Task<std::any> {
            auto task = load();
            T value = co_await std::move(task);
            co_return std::any(std::move(value));
        };
    }
    template<class T>
    static AnyBuild wrapBuild(std::function<QWidget *(QWidget *, const T &, Reload)> build)
    {
        return [build = std::move(build)](QWidget *parent, const std::any &data, Reload reload) -> QWidget * {
            return build(parent, std::any_cast<const T &>(data), std::move(reload));
        };
    }

    void settle(int generation, std::any data, std::exception_ptr failure);
    void fail(std::exception_ptr failure);
    void replaceContent(QWidget *next);
    void setBusy(bool busy);

    AnyLoad m_load;
    AnyBuild m_build;
    AnyUpdate m_update;
    QVariant m_key;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    State m_state = State::Waiting;
    std::any m_result;
    QString m_failure;
    std::optional<QString> m_errorTitle;
    QString m_errorSubtitle;
    std::optional<QString> m_failureTitle;
    int m_generation = 0;
    bool m_started = false;
    bool m_busy = false;
};

// The desktop's refresh: an icon button "تحديث" (F5 while its page shows)
// that calls `reload`; while `view` is busy it shows three dots and ignores
// presses. With a bar the button goes among its actions.
QPushButton *refreshAction(LoadedView *view, QWidget *parent, std::function<void()> reload = {});
QPushButton *addRefreshAction(PageAppBar *bar, LoadedView *view, std::function<void()> reload = {});

} // namespace ui
