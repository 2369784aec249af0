#pragma once

#include "data/records/server_records.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QSet>
#include <QWidget>

#include <optional>

class QStackedLayout;

// The branch's side of the sales department's notices: the list over the
// backend client's cache (its card, the bell and the home banner have files
// of their own).
namespace ui {

class PagedListView;

namespace admin_notices {
// The colour and the icon of a kind (the management's notice pages use them too).
QColor noticeColor(models::NoticeKind kind);
QString noticeIcon(models::NoticeKind kind);
} // namespace admin_notices

class NoticesPage : public QWidget
{
    Q_OBJECT

public:
    explicit NoticesPage(QWidget *parent = nullptr);
    // The ids shown as new for the life of the page; empty until a notice shows.
    QSet<QString> fresh() const { return m_fresh.value_or(QSet<QString>{}); }
    // One card per listed notice, in list order.
    QList<QWidget *> cards() const;

private:
    void refill();

    QList<models::Notice> m_notices;
    std::optional<QSet<QString>> m_fresh;
    QStackedLayout *m_stack;
    QWidget *m_empty;
    PagedListView *m_list = nullptr;
};

namespace notices_page {
// Pushes the notices page on the nearest shell's tab; completes when it closes.
QCoro::Task<> openNotices(const QWidget *context);
} // namespace notices_page

} // namespace ui
