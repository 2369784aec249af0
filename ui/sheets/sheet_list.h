#pragma once

#include "data/records/models.h"
#include "data/store/sheet_writes.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace ui {

class RepoBuilder;
class SheetsSummary;
using ItemBuilder = std::function<QWidget *(QWidget *parent, int index)>; // as in ui/frame/components.h

// The sheets of one channel: not yet transferred, transferred, or all
// (no flag: the statements page's form, without a summary).
class SheetList : public QWidget
{
    Q_OBJECT

public:
    SheetList(models::Channel channel, std::optional<bool> transferred, QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }
    SheetsSummary *summary() const;
    bool summaryInline() const { return m_inline; }
    // The sheets listed now.
    const QList<models::Sheet> &sheets() const { return m_sheets; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *build(QWidget *parent, const QList<models::Sheet> &sheets);
    bool update(QWidget *content, const QList<models::Sheet> &sheets);
    // The summary's maker for the sheets (none without a summary) and its stamp.
    std::function<SheetsSummary *()> summaryMaker(const QList<models::Sheet> &sheets, QString *stamp);
    ItemBuilder cardBuilder(const QList<models::Sheet> &sheets, int lead, std::function<SheetsSummary *()> makeSummary);
    static QStringList keysOf(const QList<models::Sheet> &sheets, const QString &leadStamp);
    // The channel's sheets this list reads (all, or the untransferred), in
    // the store's order: after a write of a few sheets only those are read
    // again into the list read before.
    QList<models::Sheet> readSheets();
    // The sheets listed of the read (open empty ones out): the same list
    // while the read stays as it was.
    QList<models::Sheet> listSheets();
    models::Channel m_channel;
    std::optional<bool> m_transferred;
    RepoBuilder *m_builder;
    QList<models::Sheet> m_sheets;
    QString m_summaryStamp;
    QString m_summaryMonth; // the transferred tab's summary's month
    bool m_expanded = false;
    bool m_inline = false;
    bool m_watching = false;
    QList<models::Sheet> m_read;     // the last read, before the empty open sheets go
    sheet_writes::Mark m_readMark;   // where the sheet writes stood at it
    quint64 m_readTransfers = 0;     // the count of "transfers" at it
    bool m_readValid = false;
    quint64 m_readVersion = 0;       // moves on at every read that changed m_read
    QList<models::Sheet> m_listed;   // listSheets() of m_read at m_listedVersion
    quint64 m_listedVersion = ~quint64(0);
};

} // namespace ui
