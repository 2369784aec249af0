#pragma once

#include "data/records/bills.h"

#include <QWidget>

#include <optional>

class QPushButton;

namespace ui {

class PageAppBar;
class RepoBuilder;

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
    RepoBuilder *m_builder;
};

} // namespace ui
