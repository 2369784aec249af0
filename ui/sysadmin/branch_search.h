#pragma once

#include "data/records/server_records.h"
#include "ui/frame/overlay_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace ui {

// The branch search: a field that filters as it is typed, an optional "كل
// الأفرع" entry and one entry per matching branch.
class BranchSearch : public OverlayDialog
{
    Q_OBJECT

public:
    // What was picked: every branch, or one.
    struct Pick
    {
        bool all = false;
        models::BranchInfo branch;
    };
    BranchSearch(QWidget *window, QList<models::BranchInfo> branches, bool allowAll);

    void setQuery(const QString &query);
    QString query() const { return m_query; }
    QLineEdit *field() const { return m_field; }
    // The branches whose folded name holds the folded, trimmed query, in the
    // given order; every branch for an empty query.
    static QList<models::BranchInfo> matching(const QList<models::BranchInfo> &branches, const QString &query);
    QList<models::BranchInfo> shown() const { return matching(m_branches, m_query); }
    std::optional<Pick> result() const { return m_result; }
    void pick(Pick p);

    // Shows the dialog over `context`; none when cancelled or dismissed.
    static QCoro::Task<std::optional<Pick>> open(QWidget *context, QList<models::BranchInfo> branches, bool allowAll);

private:
    void redraw();
    QList<models::BranchInfo> m_branches;
    bool m_allowAll;
    QString m_query;
    QLineEdit *m_field;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_column = nullptr;
    std::optional<Pick> m_result;
};

} // namespace ui
