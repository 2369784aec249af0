#pragma once

#include "data/records/models.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <optional>

namespace ui {

class RepoBuilder;

// What the reader sheet shows, read together at every store notification.
struct ReaderSheetData
{
    models::Sheet sheet;
    QList<models::ReaderTotal> totals; // held rows included
    QList<models::ReaderRow> rows;
    QList<models::Payment> payments;

    static ReaderSheetData load(const QString &sheetId);
    // The row of a reader total: by reader id, or by name for a row kept
    // under a name only.
    std::optional<models::ReaderRow> rowOf(const models::ReaderTotal &total) const;
    qint64 listsTotal() const;
    QList<models::ReaderRow> heldRows() const;
    QList<models::ReaderTotal> highLoadReaders() const;
};

// One daily sheet of a reader channel: each meter reader's amounts, the
// high-load table, the cashiers' lists and the sheet's actions.
class ReaderSheetPage : public QWidget
{
    Q_OBJECT

public:
    explicit ReaderSheetPage(const QString &sheetId, QWidget *parent = nullptr);
    QString sheetId() const { return m_sheetId; }
    RepoBuilder *builder() const { return m_builder; }

    // The reader table's column flexes and the cells of one reader.
    static const QList<int> &columnFlexes();
    static QStringList headerCells();
    static QStringList readerCells(int position, const models::ReaderTotal &total);
    // The details of a reader's narrow row.
    static QString phoneDetails(const models::ReaderTotal &total);
    static QList<QPair<QString, qint64>> stripItems(const models::Sheet &sheet, qint64 listsTotal);
    static std::optional<QString> bannerText(const models::Sheet &sheet);

    // The form of one reader's amounts on an open sheet.
    static QCoro::Task<> editRow(QWidget *context, const models::Sheet &sheetRef, const models::ReaderTotal &totalRef,
                                 const std::optional<models::ReaderRow> &rowRef);

private:
    QString m_sheetId;
    RepoBuilder *m_builder;
    QWidget *m_bar = nullptr;
};

} // namespace ui
