#pragma once

#include "ui/frame/screen_loader.h"

#include <QCoro/QCoroTask>
#include <QVariant>
#include <QWidget>

#include <any>
#include <functional>

namespace ui {

// A management screen read from the backend (`Source::Request`): the builder
// is handed a reload, a key that changes (a month, a reload counter) loads
// again, and the content follows a look change by itself.
class LoadedView : public ScreenLoader
{
    Q_OBJECT

public:
    template<class T>
    LoadedView(std::function<QCoro::Task<T>()> load,
               std::function<QWidget *(QWidget *parent, const T &data, Reload reload)> build,
               QVariant key = {}, QWidget *parent = nullptr)
        : ScreenLoader(Source::Request, QStringLiteral("LoadedView"), wrapLoad<T>(std::move(load)),
                       wrapBuild<T>(std::move(build)), std::move(key), false, parent)
    {
    }

    // Offers every later result to the built content first: true when it
    // took the data in place (focus, scroll and open sections kept), false
    // to build the content anew. Never offered the first result or one that
    // follows a failure.
    template<class T>
    void setUpdate(std::function<bool(QWidget *content, const T &data)> update)
    {
        setAnyUpdate([update = std::move(update)](QWidget *content, const std::any &data) {
            return update(content, std::any_cast<const T &>(data));
        });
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
};

} // namespace ui
