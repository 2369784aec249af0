#pragma once

#include "data/records/models.h"
#include "printing/report_tables.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QWidget>

namespace ui {

class RepoBuilder;

// The first tab: what is ready, the transfer date, the statement before the
// transfer and the transfer itself.
class NewTransfer : public QWidget
{
    Q_OBJECT

public:
    explicit NewTransfer(models::TransferScope scope, QWidget *parent = nullptr);

    models::TransferScope scope() const { return m_scope; }
    QString date() const { return m_date; }
    // What the date field does when a day is picked.
    void setDate(const QString &dayKey);
    RepoBuilder *builder() const { return m_builder; }

    // "يوم مجهّز: …" and its siblings.
    static QString readyDaysText(const QStringList &days);
    // The confirmation's message for the totals on screen.
    static QString confirmText(models::TransferScope scope, const QString &date, qint64 cashTotal,
                               qint64 costsTotal);
    static QString changedText();

    // Confirms and transfers what `shown` holds; presses while one runs are
    // ignored.
    QCoro::Task<> done(reports::TransferContent shown);
    // Opens the statement before the transfer, dated as chosen.
    QCoro::Task<> preview();
    bool busy() const { return m_busy; }

Q_SIGNALS:
    // A transfer was made (the page shows the completed list).
    void transferred(const QString &transferId);

private:
    QWidget *build(QWidget *parent, const reports::TransferContent &content);
    bool update(QWidget *content, const reports::TransferContent &data);
    void fill(QWidget *column, const reports::TransferContent &content);
    // What the tab shows of the content: a reload that brings the same keeps every widget.
    static QByteArray keyOf(const reports::TransferContent &content);

    models::TransferScope m_scope;
    QString m_date;
    QByteArray m_shownKey;
    RepoBuilder *m_builder;
    bool m_busy = false;
};

} // namespace ui
