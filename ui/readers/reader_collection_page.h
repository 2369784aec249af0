#pragma once

#include "data/records/bills.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QPushButton;

namespace ui {

class FloatingButton;
class PageAppBar;
class RepoBuilder;

// The unsent bills of one pay kind with their send, and the days sent today.
class ReaderCollectionPage : public QWidget
{
    Q_OBJECT

public:
    explicit ReaderCollectionPage(models::PayKind pay, QWidget *parent = nullptr);
    models::PayKind pay() const { return m_pay; }
    static QString titleFor(models::PayKind pay, bool overrun);
    static QString sendMessage(const models::BillSums &sums, models::PayKind pay, bool overrun);
    // Asks, then sends every unsent bill of this pay kind as reader days.
    QCoro::Task<> send();
    PageAppBar *appBar() const { return m_bar; }
    FloatingButton *addButton() const { return m_add; }
    RepoBuilder *builder() const { return m_builder; }
    QPushButton *sendButton() const;

    struct Data
    {
        bool overrun = false;
        QList<models::Bill> unsent;
        QList<models::ReaderDay> today;
    };

private:
    bool update(QWidget *content, const Data &d);
    std::function<QWidget *(QWidget *, int)> billRows(const QList<models::Bill> &bills);
    QWidget *build(QWidget *parent, const Data &data);
    void restyleFor(bool overrun);
    models::PayKind m_pay;
    PageAppBar *m_bar;
    FloatingButton *m_add;
    RepoBuilder *m_builder;
    bool m_sending = false;
};

} // namespace ui
