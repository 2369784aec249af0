#pragma once

#include "ui/sheets/reader_sheet_page.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace ui {

class TotalsStrip;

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

} // namespace ui
