#pragma once

#include "data/records/bills.h"
#include "data/records/models.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QCheckBox;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace ui {

class PageAppBar;
class RepoBuilder;

namespace bills_audit_page {
// The branch's meter readers, active or not, by id.
QHash<QString, models::Reader> readers();
// "name — ختم seal", the name alone without a seal, "قارئ مقياس" for an
// id not among them.
QString name(const QHash<QString, models::Reader> &readers, const QString &readerId);
// The parts of a label the day's statement wants: the name up to the first
// " — " and the seal after the last "ختم " (empty without one).
QString nameOf(const QString &label);
QString sealOf(const QString &label);
} // namespace bills_audit_page

// The sync button of the auditor's bars: a small spinner while the backend
// client synchronises, else a press that starts a run without waiting.
class SyncNow : public QWidget
{
    Q_OBJECT

public:
    explicit SyncNow(bool overrun, QWidget *parent = nullptr);
    bool spinning() const;
    QPushButton *button() const { return m_button; }

private:
    void follow();
    bool m_overrun;
    QPushButton *m_button;
    QWidget *m_spinner;
};

// The reader days of one book in three tabs by status.
class AuditDaysPage : public QWidget
{
    Q_OBJECT

public:
    explicit AuditDaysPage(bool overrun, QWidget *parent = nullptr);
    static QString titleFor(bool overrun);
    static QStringList tabLabels();
    // The empty text of tab `i`.
    static QString emptyText(int tab);
    // The statuses a tab lists.
    static QList<models::DayStatus> statusesOf(int tab);
    QTabBar *tabs() const { return m_tabs; }
    RepoBuilder *builder() const { return m_builder; }
    PageAppBar *appBar() const { return m_bar; }
    bool overrun() const { return m_overrun; }

private:
    bool m_overrun;
    PageAppBar *m_bar;
    QTabBar *m_tabs;
    QPointer<QStackedWidget> m_stack;
    RepoBuilder *m_builder;
};

class AuditBillRow;
struct DayRead;

// One reader day: its bills to tick or correct against the paper, then the
// audit and the send to the cash box. Reloads keep rows, focus and scroll.
class AuditDayPage : public QWidget
{
    Q_OBJECT

public:
    AuditDayPage(const models::ReaderDay &day, const QString &label, QWidget *parent = nullptr);

    struct Data
    {
        models::ReaderDay day;
        QList<models::Bill> bills; // newest first
        // Set when this bill alone was read again, the others kept from the
        // load before (a tick of this page).
        std::optional<QString> reread;
    };
    static QString titleFor(const models::ReaderDay &day, const QString &label);
    static QString auditMessage(int unticked);
    static QString cashboxMessage(const models::ReaderDay &day);

    // One bill's row.
    static AuditBillRow *billRow(QWidget *page, const models::Bill &bill, bool sent, QWidget *parent);
    // The correction form; the snack "حُفظ التصحيح وسُجّل" follows a save.
    static QCoro::Task<> edit(QWidget *context, models::Bill bill);
    // Marks the day audited after asking.
    static QCoro::Task<> audit(QWidget *context, models::ReaderDay day, int unticked);
    // Sends the audited day to the cash box after asking, then starts a sync.
    static QCoro::Task<> toCashbox(QWidget *context, models::ReaderDay day);
    // Opens the day's statement.
    void preview();
    // The reader's name and seal the statement shows.
    static std::pair<QString, QString> previewWho(const models::ReaderDay &day, const QString &label);

    // Runs `write`, a write of the bill `billId` alone (a tick): the reload
    // at its notification reads that bill again, not the day's every bill.
    void writeOne(const QString &billId, const std::function<void()> &write);

    RepoBuilder *builder() const { return m_builder; }
    PageAppBar *appBar() const { return m_bar; }
    models::ReaderDay day() const { return m_data ? m_data->day : m_day; }
    QList<AuditBillRow *> rows() const;
    QPushButton *previewButton() const { return m_preview; }

private:
    void retitle();
    models::ReaderDay m_day;
    QString m_label;
    PageAppBar *m_bar;
    QPushButton *m_preview = nullptr;
    RepoBuilder *m_builder;
    std::shared_ptr<Data> m_data;
    std::shared_ptr<DayRead> m_read;
};

// A bill of the day page: the bill's tile and, while the day is sent, the
// correction button and the check box. Up/Down walk the rows, Space ticks,
// Enter opens the correction.
class AuditBillRow : public QWidget
{
    Q_OBJECT

public:
    AuditBillRow(QWidget *page, const models::Bill &bill, bool sent, QWidget *parent = nullptr);
    void setBill(const models::Bill &bill, bool sent);
    models::Bill bill() const { return m_bill; }
    bool sent() const { return m_sent; }
    QCheckBox *checkBox() const { return m_check; }
    QPushButton *editButton() const { return m_edit; }
    // What changing the box does: stores the tick; a refusal shows the
    // stored value again.
    void tick(bool checked);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void rebuildTile();
    QPointer<QWidget> m_page;
    models::Bill m_bill;
    bool m_sent;
    QVBoxLayout *m_tileBox;
    QWidget *m_tile = nullptr;
    QPushButton *m_edit;
    QCheckBox *m_check;
};

// Every bill edit of the device, newest first.
class EditsLogPage : public QWidget
{
    Q_OBJECT

public:
    explicit EditsLogPage(QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }

private:
    RepoBuilder *m_builder;
};

} // namespace ui
