/*
 * Lets the user pick Excel files for one branch, checks them here, asks for a confirmation,
 * uploads them and lists earlier uploads. upload() copies the choices into a Run and hands over to
 * uploadFiles(), which reads, parses and checks each file on workers, then sends the accepted ones
 * after confirm(). Reading the log and editing the slot rules are separate coroutines with guards
 * of their own. The page can be destroyed while a coroutine waits, so each holds a QPointer to it
 * and tests that before touching members again. The state lives in members apart from the widgets,
 * so build() can apply it to a fresh screen.
 */
#include "ui/admin/accounts_data.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/platform/file_dialogs.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "printing/worker.h"
#include "ui/admin/where.h"
#include "ui/book/book_rules_dialogs.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/components.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/widgets.h"
#include "ui/frame/loader.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using namespace models;

namespace ui {

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// A member of an upload's result as a whole number: missing counts as 0, a
// fraction is cut.
qint64 member(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    double d = 0;
    if (v.isDouble())
        d = v.toDouble();
    else if (v.isString())
        d = v.toString().toDouble();
    if (!std::isfinite(d))
        return 0;
    return qint64(std::trunc(d));
}

QString n(qint64 v) { return QString::number(v); }

// The bytes of a chosen file, read on a worker: a big workbook read on the
// event loop would stall the screen as much as parsing it there.
QFuture<worker::Outcome<QByteArray>> readBytes(const QString &path)
{
    // The path is captured by value because the lambda runs on another thread, possibly after the
    // caller's string is gone. A throw inside comes back to the caller as the outcome's error
    // text, which uploadFiles() tests.
    return worker::start<QByteArray>(
        [path] {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                throw RepoError(S("تعذّر فتح الملف ") + format::isolate(QFileInfo(path).fileName()));
            return f.readAll();
        },
        S("تعذّر فتح الملف ") + format::isolate(QFileInfo(path).fileName()));
}

QLabel *label(const QString &text, QWidget *parent, qreal size, int weight = QFont::Normal, const char *role = nullptr)
{
    // Plain text is forced because Qt's automatic detection would render a file or branch name
    // that looks like markup as rich text.
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(sized(size, weight));
    if (role)
        tone(l, role);
    return l;
}

// What the checks need of a parsed file, worked out on a worker too: the
// ranges of a big register sort every serial.
struct Checked
{
    // The file travels with its results so that uploadFiles() can move it into the accepted list.
    // wrong holds the accounts that do not fit the chosen system; ranges stays empty if there are
    // any, or if the file has no accounts.
    registry::RegisterFile file;
    QStringList wrong;
    QList<registry::RegisterRange> ranges;
};

QFuture<worker::Outcome<Checked>> check(const registry::RegisterFile &file, bool overruns)
{
    return worker::start<Checked>(
        [file, overruns] {
            // Ranges are worked out only for a file that can still be accepted, as the sort would
            // be wasted on one that is about to be turned down. The lambda works on its own copy
            // of the file, so the caller's object is not shared between threads.
            Checked c{file, file.wrongSystem(overruns), {}};
            if (c.wrong.isEmpty() && !file.accounts.isEmpty())
                c.ranges = file.ranges();
            return c;
        },
        S("تعذّر فحص الملف"));
}

const platform::FileType excel{S("ملفات إكسل"), {QStringLiteral("xlsx")}};

} // namespace

namespace sysadmin {

// The one wording for the system, used by the choice on the card, the log entries, the
// confirmation and the message about a file of the other system, so they cannot drift apart.
QString sideLabel(bool overruns) { return overruns ? S("تجاوز") : S("أصولي (مستثمر)"); }

QCoro::Task<registry::RegisterFile> readRegisterApart(QByteArray bytes)
{
    // The bytes arrive by value, so they belong to the coroutine and are moved on without a copy.
    // A parse error is not caught here; it passes through to the caller's co_await.
    auto task = registry::RegisterFile::xlsxInBackground(std::move(bytes));
    co_return co_await std::move(task);
}

} // namespace sysadmin

AccountsDataPage::AccountsDataPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AccountsDataPage"));
    setWindowTitle(S("بيانات الحسابات"));
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(S("بيانات الحسابات"), this);
    auto *rules = new QPushButton(S("حصص دفتر الحجز"), m_bar);
    rules->setObjectName(QStringLiteral("SlotRulesButton"));
    rules->setProperty("kind", QStringLiteral("text"));
    rules->setIcon(icons::icon(QStringLiteral("tune"), PaletteOf::pal().accent, 20));
    rules->setCursor(Qt::PointingHandCursor);
    connect(rules, &QPushButton::clicked, this, [this] { slotRules(); });
    m_bar->addActionWidget(rules);
    col->addWidget(m_bar);

    // Only the list of branches is loaded before the card is built. Until build() has run, the
    // button, the labels and the log column are null, which is why the setters and showLog() test
    // them first.
    std::function<QCoro::Task<QList<BranchInfo>>()> load = []() -> QCoro::Task<QList<BranchInfo>> {
        auto task = Cloud::instance().branches();
        co_return co_await std::move(task);
    };
    std::function<QWidget *(QWidget *, const QList<BranchInfo> &, LoadedView::Reload)> builder =
        [this](QWidget *parent, const QList<BranchInfo> &branches, LoadedView::Reload) { return build(parent, branches); };
    m_view = new LoadedView(load, builder, {}, this);
    col->addWidget(m_view, 1);
}

void AccountsDataPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget is shown again on each return to it, but the log is read on the first show only.
    // After that, uploadFiles() asks for a new read when a run has been sent.
    if (!m_logStarted) {
        m_logStarted = true;
        readLog();
    }
}

// ---- state -------------------------------------------------------------------------------------

void AccountsDataPage::setReport(bool report)
{
    // The button and the help text depend on the kind of report, so they change with it. A run
    // already under way is not affected, since it works from its own Run.
    m_report = report;
    refreshTexts();
}

void AccountsDataPage::setOverruns(bool overruns) { m_overruns = overruns; }

void AccountsDataPage::setGovernorate(std::optional<QString> governorate)
{
    m_governorate = std::move(governorate);
    // A branch may stay chosen only while it lies in the chosen governorate. With a branch of A
    // selected, choosing B or clearing the governorate drops it, and upload() then refuses to
    // start until a branch is picked again.
    if (m_branch && (!m_governorate || m_branch->governorate != *m_governorate))
        m_branch.reset();
    if (m_where)
        m_where->set(m_governorate, m_branch);
}

void AccountsDataPage::setBranch(std::optional<BranchInfo> branch)
{
    m_branch = std::move(branch);
    if (m_where)
        m_where->set(m_governorate, m_branch);
}

void AccountsDataPage::setBusy(bool busy)
{
    // The flag is stored before the widgets are touched, because there may be none yet; build()
    // passes it in again once they exist. The spinner takes the place of the button, and leaving
    // the busy state also clears the progress text.
    m_busy = busy;
    if (m_button) {
        m_button->setEnabled(!busy);
        m_button->setVisible(!busy);
    }
    if (m_spinner)
        m_spinner->setVisible(busy);
    if (!busy)
        setProgress({});
}

void AccountsDataPage::setProgress(const QString &text)
{
    // Compared before the member is overwritten. The signal goes out only on a real change, while
    // the label is always updated, so build() can repeat the current text for a new label without
    // a second signal.
    const bool moved = text != m_progressText;
    m_progressText = text;
    if (moved)
        Q_EMIT progressChanged(text);
    if (m_progress) {
        m_progress->setText(text);
        m_progress->setVisible(!text.isEmpty());
    }
}

QString AccountsDataPage::progress() const { return m_progressText; }

void AccountsDataPage::refreshTexts()
{
    // build() creates the button and the help label with empty texts and relies on this call to
    // fill them.
    if (m_button)
        m_button->setLabel(m_report ? S("اختيار ملف 01 ورفعه") : S("اختيار ملفات ح.ط ورفعها"));
    if (m_help)
        m_help->setText(m_report ? S("كل حساب في التقرير يُنجَّم (يُحجز) إذا كان من سجلات الفرع.")
                                 : S("ملف الإكسل كما هو: يُقرأ هنا ويُفحص قبل الرفع. الرقم المنجّم (*) محجوز. "
                                     "يمكن اختيار عدة ملفات معاً."));
}

// ---- the screen --------------------------------------------------------------------------------

QWidget *AccountsDataPage::build(QWidget *parent, const QList<BranchInfo> &branches)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("AccountsDataScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(16, 16, 16, 16 + barRoom(this));
    col->setSpacing(12);

    auto *card = new Card(16, inner);
    auto *cc = card->column();
    cc->setSpacing(10);
    cc->addWidget(label(S("نوع التقرير"), card, 13, QFont::Bold, "muted"));
    // Both choices start from the members and not from a fixed default, so a rebuilt card shows
    // what was selected before.
    auto *kind = new Choice(m_report,
                            {{false, S("ح.ط — سجلات الحسابات"), QStringLiteral("dataset_outlined")},
                             {true, S("01 — الحسابات المحجوزة"), QStringLiteral("fact_check_outlined")}},
                            [this](bool v) { setReport(v); }, card);
    kind->setObjectName(QStringLiteral("ReportChoice"));
    cc->addWidget(kind);
    m_where = new Where(
        branches, m_governorate, m_branch, false, [this](std::optional<QString> g) { setGovernorate(std::move(g)); },
        [this](std::optional<BranchInfo> b) { setBranch(std::move(b)); }, card);
    cc->addWidget(m_where);
    cc->addWidget(label(S("النظام"), card, 13, QFont::Bold, "muted"));
    auto *system = new Choice(m_overruns,
                              {{false, sysadmin::sideLabel(false), QStringLiteral("bolt_outlined")},
                               {true, sysadmin::sideLabel(true), QStringLiteral("report_outlined")}},
                              [this](bool v) { setOverruns(v); }, card);
    system->setObjectName(QStringLiteral("SystemChoice"));
    cc->addWidget(system);
    cc->addSpacing(4);
    m_button = new WideAddButton(QString(), QStringLiteral("upload_file"), [this] { upload(); }, card);
    m_button->setObjectName(QStringLiteral("UploadButton"));
    cc->addWidget(m_button);
    m_spinner = new Spinner(card);
    m_spinner->setObjectName(QStringLiteral("UploadSpinner"));
    cc->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_progress = label(QString(), card, 13, QFont::DemiBold, "accent");
    m_progress->setObjectName(QStringLiteral("UploadProgress"));
    cc->addWidget(m_progress);
    m_help = label(QString(), card, 12.5, QFont::Normal, "muted");
    m_help->setObjectName(QStringLiteral("UploadHelp"));
    cc->addWidget(m_help);
    col->addWidget(card);
    // These three calls carry the current state over to the new widgets, and the busy state must
    // come before the text. When idle, setBusy(false) clears the text, so the label ends up
    // hidden. During a run, setBusy(true) leaves the text alone and the last call shows it, for
    // example the file being read at that moment.
    refreshTexts();
    setBusy(m_busy);
    setProgress(m_progressText);

    auto *heading = label(S("سجل الرفع"), inner, 16, QFont::Bold);
    heading->setObjectName(QStringLiteral("LogHeading"));
    col->addSpacing(4);
    col->addWidget(heading);
    // The holder stays in place for the life of this screen; showLog() replaces only what is
    // inside its column.
    m_logHolder = new QWidget(inner);
    m_logColumn = new QVBoxLayout(m_logHolder);
    m_logColumn->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_logHolder);
    col->addStretch(1);
    // The log may have been read before this screen was built, when showLog() had nowhere to draw,
    // so it is drawn now from m_log and m_uploads.
    showLog();

    scroll->setWidget(new PageBody(inner, 820));
    restyle(scroll);
    return scroll;
}

QCoro::Task<> AccountsDataPage::readLog()
{
    QPointer<AccountsDataPage> self(this);
    // A ticket for this read. If read 1 is still waiting when an upload starts read 2, m_logReads
    // is 2; the answer to read 1 then finds 2 instead of its own 1 and is dropped, whichever
    // answer arrives first.
    const int mine = ++m_logReads;
    m_log = Log::loading;
    showLog();
    QList<AccountUpload> uploads;
    bool ok = true;
    try {
        auto task = Cloud::instance().accountUploads();
        uploads = co_await std::move(task);
    } catch (...) {
        // Any failure is only noted here and becomes Log::failed below, past the check for a newer
        // read. The list is then replaced by an empty one, so entries of an earlier read do not
        // linger behind the failure state.
        ok = false;
    }
    // Only the latest read counts.
    if (!self || self->m_logReads != mine)
        co_return;
    self->m_uploads = std::move(uploads);
    self->m_log = ok ? Log::data : Log::failed;
    self->showLog();
}

QString AccountsDataPage::logState() const
{
    switch (m_log) {
    case Log::loading:
        return QStringLiteral("loading");
    case Log::failed:
        return QStringLiteral("failed");
    case Log::data:
        break;
    }
    // An empty log is not a state of its own in m_log; it is told apart here by the list, just as
    // showLog() does.
    return m_uploads.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

void AccountsDataPage::showLog()
{
    // Reached before build() when the first read starts early. Nothing is lost, because build()
    // calls this again.
    if (!m_logColumn || !m_logHolder)
        return;
    // takeAt() hands over the layout item but leaves its widget a child of the holder, so both
    // have to be disposed of: the item at once, the widget when control returns to the event loop.
    while (QLayoutItem *item = m_logColumn->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    QWidget *holder = m_logHolder;
    if (m_log == Log::loading) {
        m_logColumn->addWidget(new Spinner(holder), 0, Qt::AlignHCenter);
        return;
    }
    if (m_log == Log::failed) {
        m_logColumn->addWidget(new EmptyState(QStringLiteral("cloud_off_outlined"), S("تعذّر جلب سجل الرفع"), {}, holder));
        return;
    }
    if (m_uploads.isEmpty()) {
        m_logColumn->addWidget(new EmptyState(QStringLiteral("history"), S("لم يُرفع شيء بعد"), {}, holder));
        return;
    }
    auto *card = new Card(4, holder);
    card->setObjectName(QStringLiteral("UploadLog"));
    for (qsizetype i = 0; i < m_uploads.size(); ++i) {
        // Dividers go between entries only: three uploads get two.
        if (i > 0)
            card->column()->addWidget(divider(card));
        card->column()->addWidget(logEntry(m_uploads.at(i), card));
    }
    m_logColumn->addWidget(card);
    restyle(holder);
}

QWidget *AccountsDataPage::logEntry(const AccountUpload &u, QWidget *parent) const
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("UploadEntry"));
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    // The icon tells the kind of report and its tone tells the system, so the two can be read
    // independently.
    const QString iconName = u.report ? QStringLiteral("fact_check_outlined") : QStringLiteral("dataset_outlined");
    auto *icon = new IconLabel(iconName, 24, w);
    icon->setTone(u.overruns ? "danger" : "accent");
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = label((u.report ? S("01") : S("ح.ط")) + S(" — ") + u.name + S(" (") + u.governorate + S(")"), w, 15,
                        QFont::Bold);
    title->setObjectName(QStringLiteral("UploadTitle"));
    texts->addWidget(title);
    auto *file = label(sysadmin::sideLabel(u.overruns) + S(" • ") + format::isolate(u.fileName), w, 13,
                       QFont::Normal, "muted");
    file->setObjectName(QStringLiteral("UploadFile"));
    texts->addWidget(file);
    auto *line = label(logLine(u), w, 13, QFont::Normal, "muted");
    line->setObjectName(QStringLiteral("UploadLine"));
    texts->addWidget(line);
    auto *when = label(whenLine(u.createdAt), w, 12.5, QFont::Normal, "muted");
    when->setObjectName(QStringLiteral("UploadWhen"));
    texts->addWidget(when);
    row->addLayout(texts, 1);
    return w;
}

// ---- texts -------------------------------------------------------------------------------------

QString AccountsDataPage::summary(bool report, const QJsonObject &r)
{
    if (report) {
        // The accounts reserved earlier are not sent as a number of their own but derived: with
        // inside 80 and reserved_new 30, the text says 30 newly reserved and 50 already reserved.
        const qint64 fresh = member(r, "reserved_new");
        QString s = S("في التقرير ") + n(member(r, "listed")) + S(" حساب، حُجز منها جديداً ") + n(fresh) + S(" (")
                  + n(member(r, "inside") - fresh) + S(" محجوز مسبقاً)");
        const qint64 outside = member(r, "outside");
        if (outside >= 1) {
            QStringList sample;
            for (const QJsonValue &v : r.value(QStringLiteral("outside_sample")).toArray()) {
                // At most five numbers are quoted, while the count before them is the full one:
                // with outside 12, the text says 12 and lists up to five of them. A sample value
                // may come as text or as a number.
                if (sample.size() == 5)
                    break;
                sample.append(format::isolate(v.isString() ? v.toString() : QString::number(v.toInteger())));
            }
            s += S("، و ") + n(outside) + S(" خارج سجلات الفرع: ") + sample.join(S("، "));
        }
        return s;
    }
    QString s = n(member(r, "numbers")) + S(" حساب في ") + n(member(r, "ranges")) + S(" مدى، المنجّم ")
              + n(member(r, "starred")) + S(" (حُجز جديداً ") + n(member(r, "reserved_new")) + S(")");
    const qint64 strays = member(r, "strays");
    if (strays >= 1)
        s += S("، ورقم خارج التسلسل حُفظ كاستثناء: ") + n(strays);
    return s;
}

QString AccountsDataPage::logLine(const AccountUpload &u)
{
    // The stored summary is turned back into a JSON object so that member() applies the same rules
    // to it as to a fresh upload result: a missing count shows as 0.
    const QJsonObject r = QJsonObject::fromVariantMap(u.summary);
    if (u.report)
        return n(member(r, "listed")) + S(" في التقرير، حُجز جديداً ") + n(member(r, "reserved_new"))
             + S("، خارج السجلات ") + n(member(r, "outside"));
    return n(member(r, "numbers")) + S(" حساب، المنجّم ") + n(member(r, "starred")) + S("، حُجز جديداً ")
         + n(member(r, "reserved_new"));
}

QString AccountsDataPage::whenLine(const QDateTime &at)
{
    return format::dayLabel(format::dayKey(at)) + QLatin1Char(' ') + at.toString(QStringLiteral("HH:mm"));
}

QString AccountsDataPage::confirmTitle(const Run &run)
{
    return (run.report ? S("رفع تقرير 01") : S("رفع ح.ط")) + S(" — ") + format::isolate(run.branch.name);
}

QString AccountsDataPage::confirmText(const Run &run, const QList<Good> &good, const QStringList &problems)
{
    QString text = format::isolate(run.branch.governorate) + S(" — ") + sysadmin::sideLabel(run.overruns) + S("\n\n");
    // One paragraph per accepted file. A 01 report needs only its count; a register also names its
    // prefixes, its strays and how many numbers are left out as invalid, so the user can recognise
    // a wrong file before anything is sent.
    QStringList paragraphs;
    for (const Good &g : good) {
        const registry::RegisterFile &f = g.file;
        if (run.report) {
            paragraphs.append(format::isolate(g.name) + S(": ") + n(f.accounts.size()) + S(" حساب"));
            continue;
        }
        const QList<registry::RegisterRange> &ranges = g.ranges;
        QStringList prefixes;
        QStringList strays;
        for (const registry::RegisterRange &r : ranges) {
            // A stray is shown by its first number, padded to five digits: prefix 12 with from 42
            // gives 1200042 and an ellipsis. Its prefix is not added to the register's prefixes,
            // which are listed once each however many ranges share them.
            if (r.stray)
                strays.append(format::isolate(r.prefix + QStringLiteral("%1").arg(r.from, 5, 10, QLatin1Char('0')) + QChar(0x2026)));
            else if (!prefixes.contains(format::isolate(r.prefix)))
                prefixes.append(format::isolate(r.prefix));
        }
        QString p = format::isolate(g.name) + S(": ") + n(f.accounts.size()) + S(" حساب، المنجّم ") + n(f.starred.size()) + S("، السجل ")
                  + prefixes.join(S("، "));
        if (!strays.isEmpty())
            p += S("\nخارج التسلسل (يُحفظ كاستثناء): ") + strays.join(S("، "));
        if (!f.rejects.isEmpty())
            p += S("\nأرقام غير صحيحة تُترك: ") + n(f.rejects.size());
        paragraphs.append(p);
    }
    text += paragraphs.join(S("\n\n"));
    if (!problems.isEmpty())
        text += S("\n\nلن تُرفع:\n") + problems.join(QLatin1Char('\n'));
    return text;
}

// ---- actions -----------------------------------------------------------------------------------

QCoro::Task<> AccountsDataPage::upload()
{
    // Covers calls that do not come from the button, which is hidden during a run.
    if (m_busy)
        co_return;
    if (!m_branch) {
        showSnack(this, S("اختر المحافظة ثم الفرع"), true);
        co_return;
    }
    QPointer<AccountsDataPage> self(this);
    // The run keeps what was chosen when it started, whatever is chosen meanwhile.
    const Run run{m_report, m_overruns, *m_branch};
    QStringList files;
    // A 01 report is one file, a register may be several. A cancelled picker yields an empty path
    // or list, and both end as an empty list of files.
    if (run.report) {
        auto task = platform::fileDialogs().openFile(S("اختر ملف 01"), excel);
        const QString one = co_await std::move(task);
        if (!one.isEmpty())
            files.append(one);
    } else {
        auto task = platform::fileDialogs().openFiles(S("اختر ملفات ح.ط"), excel);
        files = co_await std::move(task);
    }
    // The page is not busy while the picker is open, so another call may have got this far and
    // started a run in the meantime. The second test of m_busy lets only the first one go on.
    if (files.isEmpty() || !self || self->m_busy)
        co_return;
    self->setBusy(true);
    // The failure is kept as text because C++ does not allow co_await inside a catch handler; the
    // dialog has to wait until the handler is left.
    std::optional<QString> failed;
    try {
        auto task = self->uploadFiles(run, files);
        co_await std::move(task);
    } catch (...) {
        failed = failureText(std::current_exception());
    }
    if (self && failed) {
        auto said = self->say(S("تعذّر الرفع"), *failed);
        co_await std::move(said);
    }
    // Comes after the dialog has been closed, so no new run can start while the failure is still
    // on screen.
    if (self)
        self->setBusy(false);
}

QCoro::Task<> AccountsDataPage::uploadFiles(Run run, QStringList files)
{
    // Run and files are taken by value and live in the coroutine, so neither the page's later
    // choices nor the caller's variables matter to it.
    QPointer<AccountsDataPage> self(this);
    QList<Good> good;
    QStringList problems;
    const int total = int(files.size());
    for (int i = 0; i < total; ++i) {
        // Qt gives "/" paths on every system, Windows included.
        const QString name = QFileInfo(files.at(i)).fileName();
        const QString named = format::isolate(name); // inside the sentences below
        if (self)
            self->setProgress(S("قراءة ") + n(i + 1) + S(" من ") + n(total) + S(" — ") + named);
        QFuture<worker::Outcome<QByteArray>> reading = readBytes(files.at(i));
        worker::Outcome<QByteArray> bytes = co_await reading;
        // Thrown outside the try below, so a file that cannot be opened ends the whole run and
        // upload() shows the message. Failures inside the try cost only the one file, which is
        // added to the problems while the loop goes on.
        if (!bytes.error.isEmpty())
            throw RepoError(bytes.error);
        try {
            auto parse = sysadmin::readRegisterApart(std::move(bytes.value));
            const registry::RegisterFile parsed = co_await std::move(parse);
            QFuture<worker::Outcome<Checked>> checking = check(parsed, run.overruns);
            worker::Outcome<Checked> checked = co_await checking;
            if (!checked.error.isEmpty())
                throw RepoError(checked.error);
            registry::RegisterFile &file = checked.value.file;
            const QStringList &wrong = checked.value.wrong;
            // An empty file is tested first, as it has no wrong accounts either and would
            // otherwise count as good. A file with even one account of the other system is turned
            // down whole; the message names that other system, the number of such accounts and the
            // first of them.
            if (file.accounts.isEmpty())
                problems.append(named + S(": لا توجد أرقام حسابات في الملف"));
            else if (!wrong.isEmpty())
                problems.append(named + S(": ") + n(wrong.size()) + S(" حساب ")
                                + (run.overruns ? S("أصولي (59)") : S("تجاوز (959)")) + S(" — اخترت «")
                                + sysadmin::sideLabel(run.overruns) + S("» (مثال: ") + format::isolate(wrong.first()) + S(")"));
            else
                good.append({name, std::move(file), std::move(checked.value.ranges)});
        } catch (const registry::FormatError &) {
            // The first matching handler wins, so the general std::exception has to stay last or
            // it could swallow the more precise messages.
            problems.append(named + S(": ليس ملف إكسل"));
        } catch (const RepoError &e) {
            problems.append(named + S(": تعذّرت قراءته (") + e.message() + S(")"));
        } catch (const std::exception &e) {
            problems.append(named + S(": تعذّرت قراءته (") + QString::fromUtf8(e.what()) + S(")"));
        }
    }
    if (!self)
        co_return;
    self->setProgress({});
    // With no file accepted there is nothing to confirm, so the reasons are shown and the run ends
    // before any contact with the backend.
    if (good.isEmpty()) {
        auto said = self->say(S("لم يُرفع شيء"), problems.join(QLatin1Char('\n')));
        co_await std::move(said);
        co_return;
    }
    // Nothing has been sent up to here. The dialog lists the accepted files and those left out,
    // and a refusal ends the run without a message.
    auto asking = self->confirm(run, good, problems);
    const bool yes = co_await std::move(asking);
    if (!yes || !self)
        co_return;

    QStringList lines;
    Cloud &cloud = Cloud::instance();
    const int sending = int(good.size());
    for (int i = 0; i < sending; ++i) {
        const Good &g = good.at(i);
        // Only the progress text needs the page. The sending uses the copied Run and the Cloud
        // instance, so files already confirmed still go up if the page is closed meanwhile.
        if (self)
            self->setProgress(S("رفع ") + n(i + 1) + S(" من ") + n(sending));
        try {
            QJsonObject result;
            if (run.report) {
                auto call = cloud.uploadReserved(run.branch.id, g.file, g.name, run.overruns);
                result = co_await std::move(call);
            } else {
                auto call = cloud.uploadRegister(run.branch.id, g.file, g.name, run.overruns);
                result = co_await std::move(call);
            }
            lines.append(format::isolate(g.name) + S(" — ") + summary(run.report, result));
        } catch (const RepoError &e) {
            // A RepoError is noted against its own file and the next one is still sent, so the
            // result can mix uploaded and refused files.
            lines.append(format::isolate(g.name) + S(" — لم يُرفع: ") + e.message());
        }
    }
    if (!self)
        co_return;
    self->setProgress({});
    // Started but not awaited, so the log refreshes behind the result dialog instead of waiting
    // for it to be closed.
    self->readLog();
    auto said = self->say(S("نتيجة الرفع — ") + format::isolate(run.branch.name), lines.join(S("\n\n")));
    co_await std::move(said);
}

QCoro::Task<bool> AccountsDataPage::confirm(Run run, QList<Good> good, QStringList problems)
{
    auto task = confirmDialog(this, S("رفع"), confirmText(run, good, problems), confirmTitle(run));
    co_return co_await std::move(task);
}

QCoro::Task<> AccountsDataPage::say(QString title, QString text)
{
    QWidget *window = overlayWindow(this);
    // Without a window to lie over, the message is dropped and the caller goes on at once.
    if (!window)
        co_return;
    auto *dlg = new OverlayDialog(window, OverlayDialog::Kind::Dialog, title);
    dlg->setObjectName(QStringLiteral("SayDialog"));
    dlg->panel()->setMinimumWidth(420);
    auto *scroll = new QScrollArea(dlg->panel());
    scroll->setObjectName(QStringLiteral("SayScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(440);
    auto *body = new QLabel;
    body->setObjectName(QStringLiteral("SayText"));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->setFont(sized(15));
    // Keeps the text as it was given, since the label itself holds only the escaped HTML.
    body->setProperty("plainText", text);
    // Rich text only for the line height: the text itself is escaped.
    QString html = text.toHtmlEscaped();
    // Has to follow the escaping: tags put in earlier would be escaped too and appear as text.
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    body->setTextFormat(Qt::RichText);
    body->setText(QStringLiteral("<div style='line-height: 160%;'>") + html + QStringLiteral("</div>"));
    scroll->setWidget(body);
    dlg->body()->addWidget(scroll, 1);
    dlg->body()->addSpacing(12);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *ok = new QPushButton(S("حسناً"), dlg->panel());
    ok->setObjectName(QStringLiteral("OkButton"));
    QObject::connect(ok, &QPushButton::clicked, dlg, [dlg] { dlg->finish(true); });
    row->addWidget(ok);
    dlg->body()->addLayout(row);
    dlg->setDefaultButton(ok);
    dlg->present();
    ok->setFocus();
    // The coroutine resumes only when the dialog has finished, so upload() stays busy for as long
    // as a message is open.
    co_await async::awaitSignal(dlg, &OverlayDialog::finished);
}

QCoro::Task<> AccountsDataPage::slotRules()
{
    // A flag separate from m_busy: it prevents a second settings dialog, yet the rules can be
    // opened while an upload is running.
    if (m_rulesBusy)
        co_return;
    m_rulesBusy = true;
    QPointer<AccountsDataPage> self(this);
    std::optional<Cloud::SlotRules> rules;
    try {
        auto task = Cloud::instance().slotRulesCopy();
        rules = co_await std::move(task);
    } catch (...) {
        if (self)
            showSnack(self, S("تعذّر قراءة الإعداد — تأكّد من الإنترنت"), true);
    }
    if (!self)
        co_return;
    // The failure has already been reported in the handler above; the flag must be released here
    // or the button would do nothing from then on.
    if (!rules) {
        self->m_rulesBusy = false;
        co_return;
    }
    auto dialog = SlotSettingsDialog::open(self, rules->rules, std::nullopt);
    const std::optional<reservation_book::SlotSettings> edited = co_await std::move(dialog);
    if (!self)
        co_return;
    // Closing the dialog without a result leaves this empty, and nothing is written.
    if (edited) {
        try {
            // The version read before the dialog opened goes back with the edit. If the rules have
            // changed since, the answer comes back as not saved and the user is told to reopen and
            // repeat the edit, so the other change is not overwritten.
            auto save = Cloud::instance().setSlotRules(*edited, rules->version);
            const Cloud::SlotRulesSave answer = co_await std::move(save);
            if (self && answer.saved)
                showSnack(self, S("حُفظت الحصص — تصل الفروع في مزامنتها القادمة"));
            else if (self)
                showSnack(self, S("تغيّرت قواعد الحجز من شاشة أخرى — لم يُحفظ تعديلك، افتح الحصص وأعده"),
                          true);
        } catch (...) {
            const QString why = failureText(std::current_exception());
            if (self)
                showSnack(self, why, true);
        }
    }
    if (self)
        self->m_rulesBusy = false;
}

} // namespace ui
