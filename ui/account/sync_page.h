#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ui {

// Whether the device is in step with the backend, how many local changes
// still wait, and a button to synchronise now (branch office only).
class SyncPage : public QWidget
{
    Q_OBJECT

public:
    explicit SyncPage(QWidget *parent = nullptr);

    // "قبل لحظات", "قبل N دقيقة" or "قبل N ساعة".
    static QString ago(const QDateTime &last, const QDateTime &now);

    QString title() const;
    QString line() const;
    qint64 total() const { return m_total; }
    // The count shown beside a table (or "tombstones").
    qint64 countOf(const QString &key) const;
    QPushButton *button() const { return m_button; }
    // Shown while the session is gone: the way back in (login_page::signInAgain).
    QPushButton *signInAgainButton() const { return m_again; }
    // Why the session will not outlast the run (no secure store), or "".
    QString storeNote() const;
    // The failure text shown instead of the counts, or "" while they load.
    QString countsFailure() const;
    // Lines of the refused-rows card, newest first; hidden when empty.
    QStringList refusedLines() const;
    QWidget *refusedCard() const { return m_refusedCard; }

private:
    void rebuildStatus();
    void reloadCounts();

    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_line = nullptr;
    QPushButton *m_button = nullptr;
    QPushButton *m_again = nullptr;
    QLabel *m_storeNote = nullptr;
    QLabel *m_totalLabel = nullptr;
    QFrame *m_countsCard = nullptr;
    QLabel *m_countsFailure = nullptr;
    QList<QPair<QString, QLabel *>> m_rows;
    QWidget *m_refusedCard = nullptr;
    QVBoxLayout *m_refusedList = nullptr;
    QList<QPair<QString, qint64>> m_counts;
    qint64 m_total = 0;
};

} // namespace ui
