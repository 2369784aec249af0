#pragma once

#include "data/cloud/cloud.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace ui {

class LoadedView;
class PageAppBar;

// The sign-in log of one account, or of every account the user may see,
// over the frame's loader: it loads when opened and on "تحديث" only, the
// latest load wins and the list on screen stays until the next one lands,
// which it takes in place.
class SignInsPage : public QWidget
{
    Q_OBJECT

public:
    using Loader = std::function<QCoro::Task<QList<SignInEvent>>(std::optional<QString> accountId)>;
    // `load` defaults to the backend's log.
    explicit SignInsPage(std::optional<QString> accountId = std::nullopt, std::optional<QString> name = std::nullopt,
                         Loader load = {}, QWidget *parent = nullptr);

    static QString titleFor(const std::optional<QString> &name);
    enum class State { Loading, Failed, Empty, Events };
    State state() const;
    // Starts a new load (what "تحديث" does).
    void refresh();
    int loadsStarted() const;
    PageAppBar *appBar() const { return m_bar; }
    QWidget *content() const;
    LoadedView *view() const { return m_view; }

private:
    QWidget *build(QWidget *parent, const QList<SignInEvent> &events);
    bool update(QWidget *content, const QList<SignInEvent> &events);

    bool m_showUser;
    PageAppBar *m_bar;
    LoadedView *m_view;
    bool m_empty = false; // the last answer held no event
};

} // namespace ui
