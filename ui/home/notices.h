#pragma once

#include "data/records/server_records.h"
#include "ui/frame/kept_paint.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QSet>
#include <QWidget>

#include <optional>

class QLabel;
class QPainter;
class QStackedLayout;

// The branch's side of the sales department's notices: the list, the bell
// and the home banner, all over the backend client's cache.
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

// One notice of the list.
class NoticeCard : public QWidget
{
    Q_OBJECT

public:
    NoticeCard(const models::Notice &notice, bool fresh, QWidget *parent = nullptr);
    bool isFresh() const { return m_fresh; }
    QString title() const;
    bool hasBody() const { return m_body != nullptr; }
    QString footer() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    bool m_fresh;
    QLabel *m_title;
    QLabel *m_body = nullptr;
    QLabel *m_footer;
};

class NoticeBell : public QWidget
{
    Q_OBJECT

public:
    explicit NoticeBell(bool onDark, QWidget *parent = nullptr);
    int count() const { return m_count; }
    void press();
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintBell(QPainter &p);
    void refresh();
    bool m_onDark;
    int m_count = 0;
    KeptPaint m_kept; // the turning logo of the hero beneath repaints it
};

// The home's card of the newest unread notice; no room when none is unread.
class NoticeBanner : public QWidget
{
    Q_OBJECT

public:
    explicit NoticeBanner(QWidget *parent = nullptr);
    QString lineText() const;
    QString titleText() const;
    QColor colour() const { return m_colour; }
    void press();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    QWidget *m_box;
    QLabel *m_icon;
    QLabel *m_line;
    QLabel *m_title;
    QLabel *m_view;
    QLabel *m_chevron;
    QColor m_colour;
    QString m_fullTitle;
    std::optional<QString> m_newest;
};

namespace notices_page {
// Pushes the notices page on the nearest shell's tab; completes when it closes.
QCoro::Task<> openNotices(const QWidget *context);
} // namespace notices_page

} // namespace ui
