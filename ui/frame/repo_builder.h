#pragma once

#include "ui/frame/screen_loader.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>
#include <type_traits>

namespace ui {

// A screen drawn from the store (or, with `Source::Request`, from the backend)
// whose content is built under the palette of its day: a look change rebuilds
// it. `load` may return std::optional<U>: an empty one counts as no data.
class RepoBuilder : public ScreenLoader
{
    Q_OBJECT

public:
    template<class T>
    RepoBuilder(std::function<QCoro::Task<T>()> load, std::function<QWidget *(QWidget *, const T &)> build,
                QWidget *parent = nullptr)
        : RepoBuilder(Source::Store, std::move(load), std::move(build), parent)
    {
    }
    template<class T>
    RepoBuilder(Source source, std::function<QCoro::Task<T>()> load,
                std::function<QWidget *(QWidget *, const T &)> build, QWidget *parent = nullptr)
        : ScreenLoader(source, QStringLiteral("RepoBuilder"), wrapLoad<T>(std::move(load)),
                       wrapBuild<T>(std::move(build)), {}, true, parent)
    {
    }

    // A builder over a synchronous loader (the store's reads are calls).
    template<class T>
    static RepoBuilder *ofSync(std::function<T()> load, std::function<QWidget *(QWidget *, const T &)> build,
                               QWidget *parent = nullptr)
    {
        std::function<QCoro::Task<T>()> async = [load = std::move(load)]() -> QCoro::Task<T> { co_return load(); };
        return new RepoBuilder(std::move(async), std::move(build), parent);
    }
    // The same with an update in place (see setUpdate).
    template<class T>
    static RepoBuilder *ofSync(std::function<T()> load, std::function<QWidget *(QWidget *, const T &)> build,
                               std::function<bool(QWidget *content, const T &data)> update,
                               QWidget *parent = nullptr)
    {
        RepoBuilder *b = ofSync<T>(std::move(load), std::move(build), parent);
        b->setUpdate<T>(std::move(update));
        return b;
    }

    // Offers every later result to the built content first: `update` returns
    // true when it took the data in place (focus, scroll and open sections
    // survive), false to have the content rebuilt. It is not called for the
    // first result, after a failure or after a look change.
    template<class T>
    void setUpdate(std::function<bool(QWidget *content, const T &data)> update)
    {
        if (!update) {
            setAnyUpdate({});
            return;
        }
        using V = typename unwrapOptional<T>::type;
        setAnyUpdate([update = std::move(update)](QWidget *content, const std::any &data) -> bool {
            if constexpr (isOptional<T>::value)
                return update(content, T(std::any_cast<const V &>(data)));
            else
                return update(content, std::any_cast<const V &>(data));
        });
    }

    // Takes effect from the next load on; starts no load itself.
    template<class T>
    void setLoad(std::function<QCoro::Task<T>()> load)
    {
        setAnyLoad(wrapLoad<T>(std::move(load)));
    }

private:
    template<class T>
    static AnyLoad wrapLoad(std::function<QCoro::Task<T>()> load)
    {
        return [load = std::move(load)]() -> QCoro::Task<std::any> {
            T value = co_await load();
            if constexpr (isOptional<T>::value) {
                if (!value)
                    co_return std::any();
                co_return std::any(std::move(*value));
            } else {
                co_return std::any(std::move(value));
            }
        };
    }
    template<class T>
    static AnyBuild wrapBuild(std::function<QWidget *(QWidget *, const T &)> build)
    {
        using V = typename unwrapOptional<T>::type;
        return [build = std::move(build)](QWidget *parent, const std::any &data, Reload) -> QWidget * {
            if constexpr (isOptional<T>::value)
                return build(parent, T(std::any_cast<const V &>(data)));
            else
                return build(parent, std::any_cast<const V &>(data));
        };
    }
    template<class X>
    struct isOptional : std::false_type
    {
    };
    template<class X>
    struct isOptional<std::optional<X>> : std::true_type
    {
    };
    template<class X>
    struct unwrapOptional
    {
        using type = X;
    };
    template<class X>
    struct unwrapOptional<std::optional<X>>
    {
        using type = X;
    };
};

} // namespace ui
