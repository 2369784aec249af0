#pragma once

#include "ui/frame/keyed_rows.h"
#include "ui/management/admin_overview.h"

#include <QWidget>

#include <functional>

namespace ui {

class MoreButton;

namespace dashboard {

// The follow-up list: rows keyed by branch id, ten shown and ten more a time.
class FollowList : public QWidget
{
    Q_OBJECT

public:
    using Send = std::function<void(const FollowUp &)>;
    FollowList(Send send, QWidget *parent = nullptr);
    void setEntries(const QList<FollowUp> &entries, bool director);
    int shown() const { return m_list.shown(); }
    int count() const { return int(m_entries.size()); }
    QWidget *row(const QString &branchId) const { return m_list.row(int(m_list.keys().indexOf(branchId))); }
    QList<QWidget *> visibleRows() const;
    MoreButton *moreButton() const { return m_list.moreButton(); }

private:
    QWidget *makeRow(const FollowUp &entry);
    void fillRow(QWidget *row, const FollowUp &entry, bool director);
    Send m_send;
    QList<FollowUp> m_entries;
    // Rows keyed by branch: a branch still listed keeps its row, filled anew.
    KeyedRows m_list;
};

} // namespace dashboard

} // namespace ui
