#pragma once

#include "data/cloud/management_calls.h"
#include "data/records/registry.h"
#include "data/records/server_records.h"
#include "ui/frame/spinner.h"
#include "ui/frame/wide_add_button.h"
#include "ui/sysadmin/where.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace ui {

class LoadedView;
class PageAppBar;

namespace sysadmin {
// "تجاوز" for the violations system, "أصولي (مستثمر)" for the regular one.
QString sideLabel(bool overruns);
// One workbook's accounts, read on a worker of its own; a FormatError for
// bytes that are no workbook, any other failure as it came.
QCoro::Task<registry::RegisterFile> readRegisterApart(QByteArray bytes);
} // namespace sysadmin

// "بيانات الحسابات": a branch's register workbooks and reserved lists read
// on this computer, checked, confirmed and uploaded one file at a time, with
// the upload history from the backend and the book rules.
class AccountsDataPage : public QWidget
{
    Q_OBJECT

public:
    explicit AccountsDataPage(QWidget *parent = nullptr);

    // What one upload run works with, fixed when it starts.
    struct Run
    {
        bool report = false;
        bool overruns = false;
        models::BranchInfo branch;
    };
    struct Good
    {
        QString name;
        registry::RegisterFile file;
        QList<registry::RegisterRange> ranges; // the file's, worked out beside its parse
        // An upload of this file, kind and side left half-way, which this one takes over.
        std::optional<ManagementCalls::HalfwayUpload> resumes = std::nullopt;
    };

    // The upload button.
    QCoro::Task<> upload();
    // Reads, checks, confirms and uploads the chosen files.
    QCoro::Task<> uploadFiles(Run run, QStringList files);
    QCoro::Task<bool> confirm(Run run, QList<Good> good, QStringList problems);
    QCoro::Task<> say(QString title, QString text);
    // The book-rules button.
    QCoro::Task<> slotRules();

    static QString confirmTitle(const Run &run);
    static QString confirmText(const Run &run, const QList<Good> &good, const QStringList &problems);
    static QString summary(bool report, const QJsonObject &result);
    // The first line of a history entry: "01 — فرع … (البصرة)", the
    // governorate "بلا محافظة" for a branch of none.
    static QString logTitle(const models::AccountUpload &upload);
    static QString logLine(const models::AccountUpload &upload);
    // The third line of a history entry: the local day and the time.
    static QString whenLine(const QDateTime &at);
    // What an upload left half-way holds, in one line.
    static QString holdsLine(const ManagementCalls::HalfwayUpload &upload);
    // The chosen branch's uploads left half-way, as shown.
    QList<ManagementCalls::HalfwayUpload> halfway() const { return m_halfway; }
    // Withdraws what an upload left half-way holds, after asking.
    QCoro::Task<> release(ManagementCalls::HalfwayUpload upload);

    bool report() const { return m_report; }
    bool overruns() const { return m_overruns; }
    bool busy() const { return m_busy; }
    std::optional<QString> governorate() const { return m_governorate; }
    std::optional<models::BranchInfo> branch() const { return m_branch; }
    void setReport(bool report);
    void setOverruns(bool overruns);
    void setGovernorate(std::optional<QString> governorate);
    void setBranch(std::optional<models::BranchInfo> branch);

    LoadedView *view() const { return m_view; }
    PageAppBar *appBar() const { return m_bar; }
    WideAddButton *uploadButton() const { return m_button; }
    Where *where() const { return m_where; }
    // The line under the button: which file is read or sent now.
    QString progress() const;
    // The history as shown: "loading", "failed", "empty" or "list".
    QString logState() const;
    int logReads() const { return m_logReads; }

Q_SIGNALS:
    // The line under the button changed (empty: the run ended or waits).
    void progressChanged(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *build(QWidget *parent, const QList<models::BranchInfo> &branches);
    void setBusy(bool busy);
    void setProgress(const QString &text);
    void refreshTexts();
    QCoro::Task<> readLog();
    void showLog();
    QWidget *logEntry(const models::AccountUpload &upload, QWidget *parent) const;
    QCoro::Task<> readHalfway();
    void showHalfway();

    bool m_report = false;
    bool m_overruns = false;
    bool m_busy = false;
    bool m_rulesBusy = false;
    std::optional<QString> m_governorate;
    std::optional<models::BranchInfo> m_branch;

    // The history: none while its read is pending.
    enum class Log { loading, failed, data };
    Log m_log = Log::loading;
    QList<models::AccountUpload> m_uploads;
    int m_logReads = 0;
    bool m_logStarted = false;

    PageAppBar *m_bar;
    LoadedView *m_view;
    QPointer<Where> m_where;
    QPointer<WideAddButton> m_button;
    QPointer<Spinner> m_spinner;
    QPointer<QLabel> m_progress;
    QPointer<QLabel> m_help;
    QPointer<QVBoxLayout> m_logColumn;
    QPointer<QWidget> m_logHolder;
    // Uploads of the chosen branch left half-way, shown above the history.
    QList<ManagementCalls::HalfwayUpload> m_halfway;
    int m_halfwayReads = 0;
    QPointer<QVBoxLayout> m_halfwayColumn;
    QPointer<QWidget> m_halfwayHolder;
    QString m_progressText;
};

} // namespace ui
