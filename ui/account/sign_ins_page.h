#pragma once

#include "data/cloud/cloud.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace ui {

class PageAppBar;

// One sign-in or sign-out of the log: a tinted device badge, the action and
// its time, and a muted line of what is known of the device.
class EventCard : public QWidget
{
    Q_OBJECT

public:
    EventCard(const SignInEvent &event, bool showUser, QWidget *parent = nullptr);
    // "دخول" or "خروج".
    static QString actionText(const SignInEvent &event);
    // The known parts of the device line, joined.
    static QString detailText(const SignInEvent &event, bool showUser);
    static QColor colorOf(const SignInEvent &event);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

// The sign-in log of one account, or of every account the user may see.
// It loads when opened and on "تحديث" only; the latest load wins and the
// list on screen stays until the next one lands.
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
    State state() const { return m_state; }
    // Starts a new load (what "تحديث" does).
    void refresh();
    int loadsStarted() const { return m_generation; }
    PageAppBar *appBar() const { return m_bar; }
    QWidget *content() const { return m_content; }

private:
    QCoro::Task<> list(int generation);
    void show(QWidget *next, State state);

    std::optional<QString> m_accountId;
    Loader m_load;
    PageAppBar *m_bar;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_content;
    State m_state = State::Loading;
    int m_generation = 0;
};

} // namespace ui
