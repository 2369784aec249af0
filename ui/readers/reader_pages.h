#pragma once

#include "data/records/bills.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QPushButton;
class QStackedWidget;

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

// The reader's statements by month, then by day.
class ReaderStatementsPage : public QWidget
{
    Q_OBJECT

public:
    explicit ReaderStatementsPage(models::PayKind pay, QWidget *parent = nullptr);
    std::optional<QString> month() const { return m_month; }
    void chooseMonth(const std::optional<QString> &month);
    QString title(bool overrun) const;
    PageAppBar *appBar() const { return m_bar; }
    RepoBuilder *builder() const { return m_builder; }
    static QString weekdayOf(const QString &dayKey);

protected:
    // With a month chosen, going back clears it instead of leaving.
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *build(QWidget *parent, const QList<models::ReaderDay> &days, bool overrun);
    models::PayKind m_pay;
    std::optional<QString> m_month;
    PageAppBar *m_bar;
    QPushButton *m_back;
    RepoBuilder *m_builder;
};

// The year's bills by month, both books and both pay kinds.
class ReaderYear : public QWidget
{
    Q_OBJECT

public:
    explicit ReaderYear(QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }

private:
    RepoBuilder *m_builder;
};

// The refused bills with their reasons.
class RefusedBillsPage : public QWidget
{
    Q_OBJECT

public:
    explicit RefusedBillsPage(QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    RepoBuilder *m_builder;
    bool m_marked = false;
};

// The corrections of the reader's bills: his own and the auditor's.
class ReaderEditsPage : public QWidget
{
    Q_OBJECT

public:
    explicit ReaderEditsPage(QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }
    int tab() const;
    void setTab(int i);
    // The text an edit's time is compared as against `edits_seen`.
    static QString stamp(const models::BillEdit &edit);

private:
    RepoBuilder *m_builder;
    PageAppBar *m_bar;
    int m_tab = 0;
};

} // namespace ui
