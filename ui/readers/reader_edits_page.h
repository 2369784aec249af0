#pragma once

#include "data/records/bills.h"

#include <QWidget>

namespace ui {

class PageAppBar;
class RepoBuilder;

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
