#pragma once

#include "data/records/models.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace ui {

class RepoBuilder;
class SheetLine;
class TotalsStrip;
class PhoneRow;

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

// The content of a reader sheet; a reload updates it in place.
class ReaderSheetContent : public QWidget
{
    Q_OBJECT

public:
    ReaderSheetContent(QWidget *page, const ReaderSheetData &data, QWidget *parent = nullptr);
    // Shows new data in place; the reader lines keep their widgets (and the
    // focus) as long as the same readers are listed in the same form.
    bool update(const ReaderSheetData &data);
    bool wide() const { return m_wide; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The line or row of the reader at `position` (from 0).
    QWidget *readerLine(int position) const;
    QList<QWidget *> readerLines() const { return m_lines; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Fills the slots around the reader table from m_data; with the data
    // shown before, only the slots whose content changed.
    void fill(const ReaderSheetData *was);
    void buildReaders();
    bool updateReaders();
    void setLine(int i);
    QWidget *trailingFor(int i);
    std::function<void()> tapFor(int i);
    void fillSlot(QWidget *slot, QWidget *child);
    // The actions of the reader line with `key`, on the data shown now.
    void edit(const QString &key);
    void flipHeld(const QString &key);
    void remove(const QString &key);

    QPointer<QWidget> m_page;
    ReaderSheetData m_data;
    bool m_wide = true;
    QWidget *m_addSlot;
    QScrollArea *m_scroll;
    QWidget *m_bannerSlot, *m_heldSlot, *m_stripSlot, *m_readersSlot, *m_highSlot, *m_listsSlot, *m_actionsSlot;
    QWidget *m_foot;
    QPointer<TotalsStrip> m_strip;
    QList<QWidget *> m_lines;
    QStringList m_keys;
    QList<int> m_kinds;
    bool m_linesWide = true;
    bool m_slotsWide = true; // the width the slots around the table were filled for
    models::SheetStatus m_linesStatus = models::SheetStatus::open;
};

// The note on readers held out of the transfer.
class HeldNote : public QWidget
{
    Q_OBJECT

public:
    explicit HeldNote(const QList<models::ReaderRow> &rows, QWidget *parent = nullptr);
    static QString textFor(const QList<models::ReaderRow> &rows);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// True when the window of `w` is at least 600 wide (tables, not rows).
bool wideWindow(const QWidget *w);

} // namespace ui
