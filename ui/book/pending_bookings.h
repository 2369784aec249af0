#pragma once

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace ui {

class RepoBuilder;

namespace pending_bookings {
// The row passes the query (trimmed, Latin digits, folded): its account, its
// folded holder or its phone holds it.
bool matches(const QVariantMap &row, const QString &query);
// Whole days from the booking day to `today`; 0 for a day that does not read.
int ageDays(const QString &reservedOn, const QDate &today);
QString ageText(int days);
// "warn", or "danger" above six days.
const char *ageTone(int days);
// Holder, kind label and the later meter's parent, those not empty, joined.
QString secondLine(const QVariantMap &row, const QMap<QString, QString> &kinds);
// "tel:" and the phone's digits, with one leading "+" when it began with one;
// none without a digit.
std::optional<QUrl> telLink(const QString &phone);
// key -> label of the five property kinds.
QMap<QString, QString> kindLabels();
} // namespace pending_bookings

// The bookings made from the book whose cost the cash desk has not recorded.
class PendingBookingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit PendingBookingsPage(QWidget *parent = nullptr);
    QLineEdit *searchField() const { return m_search; }
    RepoBuilder *builder() const { return m_builder; }
    QString query() const { return m_query; }

private:
    QWidget *build(QWidget *parent, const QList<QVariantMap> &rows);
    void fill();
    QString m_query;
    QList<QVariantMap> m_rows;
    QLineEdit *m_search;
    RepoBuilder *m_builder;
    QVBoxLayout *m_list = nullptr;
    QDateTime m_now;
};

} // namespace ui
