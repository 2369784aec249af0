#pragma once

#include "data/records/bills.h"
#include "data/records/models.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QStackedWidget;
class QTabBar;

namespace ui {

class RepoBuilder;

// The audited reader days the cash box receives: waiting and received.
struct CalcTransfersData
{
    QList<models::ReaderDay> waiting;
    QList<models::ReaderDay> received;
    QHash<QString, models::Reader> readers; // the branch's meter readers by id

    static CalcTransfersData load(const std::optional<models::Channel> &channel);
    // The reader as the cards show them.
    QString who(const models::ReaderDay &day) const;
};

// The title of a book in the calculator transfers' headings.
QString calcBookLabel(models::Channel channel);

// The cash box's end of the readers' days: "بانتظار الاستلام" and "المستلمة".
class CalcTransfersPage : public QWidget
{
    Q_OBJECT

public:
    explicit CalcTransfersPage(std::optional<models::Channel> channel = std::nullopt, QWidget *parent = nullptr);
    static QString titleFor(const std::optional<models::Channel> &channel);
    QTabBar *tabs() const { return m_tabs; }
    RepoBuilder *builder() const { return m_builder; }

private:
    std::optional<models::Channel> m_channel;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_stack = nullptr;
    RepoBuilder *m_builder;
    int m_tab = 0;
};

} // namespace ui
