#pragma once

#include "data/records/bills.h"
#include "data/records/models.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QPushButton;

namespace ui {

class PageAppBar;
class RepoBuilder;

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

} // namespace ui
