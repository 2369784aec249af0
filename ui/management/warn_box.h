#pragma once

#include "data/records/server_records.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QWidget>

#include <functional>

namespace ui {


// The warning control of a late branch's card: the latest warning in
// force with its due day, the summons that followed it, or the offer to
// send one.
class WarnBox : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { offer, sending, sent, summoned };
    struct View
    {
        Kind kind = Kind::offer;
        QDate due; // sent: the deadline
    };
    // What the box shows for the branch's notices (newest first) and days.
    static View viewOf(const QList<models::Notice> &notices, const QList<models::PendingDay> &pending,
                       const models::WorkCalendar &calendar, bool sending);
    static QString textOf(const View &view);

    WarnBox(View view, std::function<void()> onSend, QWidget *parent = nullptr);
    void setView(View view);
    View view() const { return m_view; }
    QString text() const { return textOf(m_view); }
    // What a tap does: sends only when offering.
    void tap();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color() const;
    QString icon() const;
    View m_view;
    std::function<void()> m_onSend;
};

} // namespace ui
