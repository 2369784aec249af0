/*
 * Builds the page where account workbooks are uploaded for one branch, with a log of past uploads
 * and a list of uploads that stopped half-way. The choices on the form live in the page and are
 * copied into a Run when an upload starts. The chosen files are then read, parsed and checked off
 * the event loop, confirmed by the user, and sent one after another. The work is done in
 * coroutines, which watch the page through a QPointer because it can be destroyed while they wait.
 * One busy flag keeps uploads and releases apart, and counters drop the answers of outdated reads.
 */
#include "ui/sysadmin/accounts_data.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/names.h"
#include "core/platform/file_dialogs.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "printing/worker.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/icon_label.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/spinner.h"
#include "ui/frame/wide_add_button.h"
#include "ui/sysadmin/choice.h"
#include "ui/sysadmin/where.h"
#include "ui/book/book_rules_dialogs.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/labels.h"
#include "ui/frame/widgets.h"
#include "ui/frame/scroll_body.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLayoutItem>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

using namespace models;

namespace ui {

namespace {

// A member of an upload's result as a whole number: missing counts as 0, a
// fraction is cut.
qint64 member(const QJsonObject &o, const char *key)
{
    // A number sent as text counts too: "12.9" gives 12 and -3.7 gives -3. Text that doesn't
    // parse, and members that are neither number nor text, leave 0.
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

// Plain digits without group separators, whatever the locale: 12500 gives "12500".
QString n(qint64 v) { return QString::number(v); }

// The bytes of a chosen file, read on a worker: a big workbook read on the
// event loop would stall the screen as much as parsing it there.
QFuture<worker::Outcome<QByteArray>> readBytes(const QString &path)
{
    // The path is captured by value because the job can still be running after this function has
    // returned. A throw inside the job reaches the caller as the outcome's error text, which
    // uploadFiles must test before it uses the value.
    return worker::start<QByteArray>(
        [path] {
            // The one byte read beyond the bound is what lets the reader tell a file that is too
            // big from one that just fits.
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                throw RepoError(u"تعذّر فتح الملف "_s + format::isolate(QFileInfo(path).fileName()));
            // A file past the reader's bound is refused by the reader, as
            // one file of the run, without holding all of it.
            return f.read(registry::RegisterFile::kMaxBytes + 1);
        },
        u"تعذّر فتح الملف "_s + format::isolate(QFileInfo(path).fileName()));
}

// What the checks need of a parsed file, worked out on a worker too: the
// ranges of a big register sort every serial.
struct Checked
{
    // The file travels with its findings, so that uploadFiles can move both into its list of good
    // files. An empty list of ranges doesn't mean that the file has none: they are left out when
    // the file is going to be refused.
    registry::RegisterFile file;
    QStringList wrong;
    QList<registry::RegisterRange> ranges;
};

// The job works on its own copy of the file, so the caller's object may change or go away
// meanwhile.
QFuture<worker::Outcome<Checked>> check(const registry::RegisterFile &file, bool overruns)
{
    return worker::start<Checked>(
        [file, overruns] {
            Checked c{file, file.wrongSystem(overruns), {}};
            // A file without accounts, or with accounts of the other system, is refused before its
            // ranges are looked at, so the costly sort is skipped for it.
            if (c.wrong.isEmpty() && !file.accounts.isEmpty())
                c.ranges = file.ranges();
            return c;
        },
        u"تعذّر فحص الملف"_s);
}

const platform::FileType excel{u"ملفات إكسل"_s, {QStringLiteral("xlsx")}};

} // namespace

namespace sysadmin {

// One source for the wording, so that the choice on the form, the log, the half-way list and the
// confirmation name a system alike.
QString sideLabel(bool overruns) { return overruns ? u"تجاوز"_s : u"أصولي (مستثمر)"_s; }

// Takes the bytes by value: the coroutine's frame owns them until they are moved into the parser,
// so the caller's buffer need not outlive the call.
QCoro::Task<registry::RegisterFile> readRegisterApart(QByteArray bytes)
{
    auto task = registry::RegisterFile::xlsxInBackground(std::move(bytes));
    co_return co_await std::move(task);
}

} // namespace sysadmin

// Only the bar and the loading view exist after construction. The form, the log and the half-way
// list are made by build() once the branches have arrived, which is why the setters test their
// widgets before touching them.
AccountsDataPage::AccountsDataPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AccountsDataPage"));
    setWindowTitle(u"بيانات الحسابات"_s);
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(u"بيانات الحسابات"_s, this);
    auto *rules = new QPushButton(u"حصص دفتر الحجز"_s, m_bar);
    rules->setObjectName(QStringLiteral("SlotRulesButton"));
    rules->setProperty("kind", QStringLiteral("text"));
    rules->setIcon(icons::icon(QStringLiteral("tune"), PaletteOf::pal().accent, 20));
    rules->setCursor(Qt::PointingHandCursor);
    connect(rules, &QPushButton::clicked, this, [this] { slotRules(); });
    m_bar->addActionWidget(rules);
    col->addWidget(m_bar);

    // The lambda captures nothing, and should stay so: a coroutine lambda reads its captures from
    // the closure object, which may be gone by the time the coroutine resumes.
    std::function<QCoro::Task<QList<BranchInfo>>()> load = []() -> QCoro::Task<QList<BranchInfo>> {
        auto task = Cloud::instance().management().branches();
        co_return co_await std::move(task);
    };
    // The reload handle is ignored, since nothing on the built page asks for the branches again.
    std::function<QWidget *(QWidget *, const QList<BranchInfo> &, LoadedView::Reload)> builder =
        [this](QWidget *parent, const QList<BranchInfo> &branches, LoadedView::Reload) { return build(parent, branches); };
    m_view = new LoadedView(load, builder, {}, this);
    col->addWidget(m_view, 1);
}

// The log is read when the page is first shown, not when it is constructed. Later shows keep what
// is there; a finished run reads it again.
void AccountsDataPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_logStarted) {
        m_logStarted = true;
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // being awaited. Its errors must therefore be handled inside readLog.
        readLog();
    }
}

// ---- state -------------------------------------------------------------------------------------

void AccountsDataPage::setReport(bool report)
{
    m_report = report;
    refreshTexts();
}

// No text on the form depends on the system, so there is nothing to refresh. The value is read
// when the next upload starts, and a run under way keeps its own copy.
void AccountsDataPage::setOverruns(bool overruns) { m_overruns = overruns; }

void AccountsDataPage::setGovernorate(std::optional<QString> governorate)
{
    m_governorate = std::move(governorate);
    // A branch is kept only if it lies in the chosen governorate. Clearing the governorate clears
    // the branch as well, so an upload can't go to a branch from the previous choice.
    if (m_branch && (!m_governorate || m_branch->governorate != *m_governorate))
        m_branch.reset();
    // The picker gets both values back, because the branch may just have been dropped here.
    if (m_where)
        m_where->set(m_governorate, m_branch);
}

void AccountsDataPage::setBranch(std::optional<BranchInfo> branch)
{
    m_branch = std::move(branch);
    if (m_where)
        m_where->set(m_governorate, m_branch);
    // Half-way uploads belong to a branch, so a new choice needs a new read. Without a branch the
    // read merely empties the list.
    readHalfway();
}

// Marks the start and end of an upload or a release. The flag is what upload() and release() test;
// the widgets only show it. It is also called from build(), to bring new widgets in line with work
// already running.
void AccountsDataPage::setBusy(bool busy)
{
    m_busy = busy;
    if (m_button) {
        m_button->setEnabled(!busy);
        m_button->setVisible(!busy);
    }
    if (m_spinner)
        m_spinner->setVisible(busy);
    // The release buttons are looked up by object name because showHalfway() makes new ones at
    // each redraw, so no pointers to them are kept.
    if (m_halfwayHolder)
        for (QPushButton *b : m_halfwayHolder->findChildren<QPushButton *>(QStringLiteral("ReleaseButton")))
            b->setEnabled(!busy);
    // Progress text belongs to running work and goes away with it. While busy is set the text is
    // left alone, so rebuilding the form in mid-run doesn't lose it.
    if (!busy)
        setProgress({});
}

void AccountsDataPage::setProgress(const QString &text)
{
    // The signal goes out only when the text differs, but the label below is set regardless: a
    // label just made by build() is still blank even if the stored text hasn't changed. The text
    // is stored before the signal, so a slot that calls progress() gets the new one.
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

// Holds the texts that depend on the kind of file. build() creates the button and the help line
// blank and relies on this call to fill them.
void AccountsDataPage::refreshTexts()
{
    if (m_button)
        m_button->setLabel(m_report ? u"اختيار ملف 01 ورفعه"_s : u"اختيار ملفات ح.ط ورفعها"_s);
    if (m_help)
        m_help->setText(m_report ? u"كل حساب في التقرير يُنجَّم (يُحجز) إذا كان من سجلات الفرع."_s
                                 : u"ملف الإكسل كما هو: يُقرأ هنا ويُفحص قبل الرفع. الرقم المنجّم (*) محجوز. "
                                    "يمكن اختيار عدة ملفات معاً."_s);
}

// ---- the screen --------------------------------------------------------------------------------

QWidget *AccountsDataPage::build(QWidget *parent, const QList<BranchInfo> &branches)
{
    // Every control starts from the page's own fields, so building the form again keeps the
    // choices made so far. The bottom margin grows by the room the bar needs, so the last entry
    // can be scrolled clear of it.
    const auto [scroll, inner, col] = scrollBody(parent, QStringLiteral("AccountsDataScroll"),
                                                 {16, 16, 16, 16 + barRoom(this)}, 12, ScrollGround::filled, 820);

    auto *card = new Card(16, inner);
    auto *cc = card->column();
    cc->setSpacing(10);
    cc->addWidget(label(u"نوع التقرير"_s, 13, QFont::Bold, "muted", card, LabelFit::wrap));
    auto *kind = new Choice(m_report,
                            {{false, u"ح.ط — سجلات الحسابات"_s, QStringLiteral("dataset_outlined")},
                             {true, u"01 — الحسابات المحجوزة"_s, QStringLiteral("fact_check_outlined")}},
                            [this](bool v) { setReport(v); }, card);
    kind->setObjectName(QStringLiteral("ReportChoice"));
    cc->addWidget(kind);
    // The picker reports through the page's setters, so the rule that ties a branch to its
    // governorate is applied in one place.
    m_where = new Where(
        branches, m_governorate, m_branch, false, [this](std::optional<QString> g) { setGovernorate(std::move(g)); },
        [this](std::optional<BranchInfo> b) { setBranch(std::move(b)); }, card);
    cc->addWidget(m_where);
    cc->addWidget(label(u"النظام"_s, 13, QFont::Bold, "muted", card, LabelFit::wrap));
    auto *system = new Choice(m_overruns,
                              {{false, sysadmin::sideLabel(false), QStringLiteral("bolt_outlined")},
                               {true, sysadmin::sideLabel(true), QStringLiteral("report_outlined")}},
                              [this](bool v) { setOverruns(v); }, card);
    system->setObjectName(QStringLiteral("SystemChoice"));
    cc->addWidget(system);
    cc->addSpacing(4);
    // The label is blank until refreshTexts() runs below, since it depends on the kind chosen.
    m_button = new WideAddButton(QString(), QStringLiteral("upload_file"), [this] { upload(); }, card);
    m_button->setObjectName(QStringLiteral("UploadButton"));
    cc->addWidget(m_button);
    m_spinner = new Spinner(card);
    m_spinner->setObjectName(QStringLiteral("UploadSpinner"));
    cc->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_progress = label(QString(), 13, QFont::DemiBold, "accent", card, LabelFit::wrap);
    m_progress->setObjectName(QStringLiteral("UploadProgress"));
    cc->addWidget(m_progress);
    m_help = label(QString(), 12.5, QFont::Normal, "muted", card, LabelFit::wrap);
    m_help->setObjectName(QStringLiteral("UploadHelp"));
    cc->addWidget(m_help);
    col->addWidget(card);
    refreshTexts();
    // The order matters: setBusy(false) clears the progress, and the next line then writes
    // whatever text is left into the new label. When busy, the stored text survives and shows
    // again.
    setBusy(m_busy);
    setProgress(m_progressText);

    // The half-way list gets a holder of its own, so it can be redrawn or hidden without
    // rebuilding the form above it. The log below is arranged likewise.
    m_halfwayHolder = new QWidget(inner);
    m_halfwayHolder->setObjectName(QStringLiteral("HalfwayUploads"));
    m_halfwayColumn = new QVBoxLayout(m_halfwayHolder);
    m_halfwayColumn->setContentsMargins(0, 0, 0, 0);
    m_halfwayColumn->setSpacing(8);
    col->addWidget(m_halfwayHolder);
    // Draws what has been read so far and starts no read of its own.
    showHalfway();

    auto *heading = label(u"سجل الرفع"_s, 16, QFont::Bold, nullptr, inner, LabelFit::wrap);
    heading->setObjectName(QStringLiteral("LogHeading"));
    col->addSpacing(4);
    col->addWidget(heading);
    m_logHolder = new QWidget(inner);
    m_logColumn = new QVBoxLayout(m_logHolder);
    m_logColumn->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_logHolder);
    col->addStretch(1);
    // The log may have arrived before the branches did. showLog() could draw nothing then, so the
    // stored state is drawn now.
    showLog();

    restyle(scroll);
    return scroll;
}

QCoro::Task<> AccountsDataPage::readLog()
{
    // After the wait the page may be gone, so from there on members are reached through this
    // pointer and not through "this".
    QPointer<AccountsDataPage> self(this);
    // Each read takes a number. If a finished upload starts read 2 while read 1 still waits, read
    // 1 comes back holding 1 against a counter of 2 and is dropped, whether it succeeded or
    // failed.
    const int mine = ++m_logReads;
    m_log = Log::loading;
    showLog();
    QList<AccountUpload> uploads;
    bool ok = true;
    try {
        auto task = Cloud::instance().management().accountUploads();
        uploads = co_await std::move(task);
    } catch (...) {
        ok = false;
    }
    // Only the latest read counts.
    if (!self || self->m_logReads != mine)
        co_return;
    self->m_uploads = std::move(uploads);
    self->m_log = ok ? Log::data : Log::failed;
    self->showLog();
}

// Tells four states apart where the field has three: a log that was read but holds nothing is
// "empty", not "list".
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
    return m_uploads.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

void AccountsDataPage::showLog()
{
    if (!m_logColumn || !m_logHolder)
        return;
    // takeAt() hands over the layout item, which must be deleted here, but deleting it doesn't
    // delete its widget. The widget goes through deleteLater(), so one that is still handling an
    // event isn't destroyed under it.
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
        m_logColumn->addWidget(new EmptyState(QStringLiteral("cloud_off_outlined"), u"تعذّر جلب سجل الرفع"_s, {}, holder));
        return;
    }
    if (m_uploads.isEmpty()) {
        m_logColumn->addWidget(new EmptyState(QStringLiteral("history"), u"لم يُرفع شيء بعد"_s, {}, holder));
        return;
    }
    auto *card = new Card(4, holder);
    card->setObjectName(QStringLiteral("UploadLog"));
    for (qsizetype i = 0; i < m_uploads.size(); ++i) {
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
    // The icon tells the kind of file and its colour tells the system; the half-way list uses the
    // same pairs.
    const QString iconName = u.report ? QStringLiteral("fact_check_outlined") : QStringLiteral("dataset_outlined");
    auto *icon = new IconLabel(iconName, 24, w);
    icon->setTone(u.overruns ? "danger" : "accent");
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = label(logTitle(u), 15, QFont::Bold, nullptr, w, LabelFit::wrap);
    title->setObjectName(QStringLiteral("UploadTitle"));
    texts->addWidget(title);
    auto *file = label(sysadmin::sideLabel(u.overruns) + u" • "_s + format::isolate(u.fileName), 13, QFont::Normal,
                       "muted", w, LabelFit::wrap);
    file->setObjectName(QStringLiteral("UploadFile"));
    texts->addWidget(file);
    auto *line = label(logLine(u), 13, QFont::Normal, "muted", w, LabelFit::wrap);
    line->setObjectName(QStringLiteral("UploadLine"));
    texts->addWidget(line);
    auto *when = label(whenLine(u.createdAt), 12.5, QFont::Normal, "muted", w, LabelFit::wrap);
    when->setObjectName(QStringLiteral("UploadWhen"));
    texts->addWidget(when);
    row->addLayout(texts, 1);
    return w;
}

QCoro::Task<> AccountsDataPage::readHalfway()
{
    QPointer<AccountsDataPage> self(this);
    // The number is raised before the branch is tested, so clearing the branch also outdates a
    // read still on its way. Otherwise its answer would fill the list for a branch no longer
    // chosen.
    const int mine = ++m_halfwayReads;
    // Emptied before the wait, so that entries of the previous branch can't be seen, or released,
    // under the new one.
    m_halfway.clear();
    showHalfway();
    if (!m_branch)
        co_return;
    QList<ManagementCalls::HalfwayUpload> found;
    try {
        auto task = Cloud::instance().management().halfwayUploads(m_branch->id);
        found = co_await std::move(task);
    } catch (const RepoError &e) {
        // Only decorates the page: an upload then starts afresh.
        qWarning("half-way uploads: %s", qPrintable(e.message()));
    }
    // Only the latest read counts.
    if (!self || self->m_halfwayReads != mine)
        co_return;
    self->m_halfway = std::move(found);
    self->showHalfway();
}

void AccountsDataPage::showHalfway()
{
    if (!m_halfwayColumn || !m_halfwayHolder)
        return;
    while (QLayoutItem *item = m_halfwayColumn->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide(); // its buttons answer no more while it waits to go
            w->deleteLater();
        }
        delete item;
    }
    // With nothing half-way the whole section disappears, heading included.
    m_halfwayHolder->setVisible(!m_halfway.isEmpty());
    if (m_halfway.isEmpty())
        return;
    QWidget *holder = m_halfwayHolder;
    auto *heading = label(u"رفع لم يكتمل"_s, 16, QFont::Bold, nullptr, holder, LabelFit::wrap);
    heading->setObjectName(QStringLiteral("HalfwayHeading"));
    m_halfwayColumn->addWidget(heading);
    m_halfwayColumn->addWidget(label(u"رفعٌ توقّف قبل آخره يبقى حاجزاً ما حجزه ولا تُفعَّل مدياته. يُكمله رفع الملف نفسه "
                                     u"بالنوع والنظام نفسيهما، أو حرّره هنا."_s,
                                     12.5, QFont::Normal, "muted", holder, LabelFit::wrap));
    auto *card = new Card(4, holder);
    card->setObjectName(QStringLiteral("HalfwayList"));
    for (qsizetype i = 0; i < m_halfway.size(); ++i) {
        // A copy, which the button's handler captures in turn: m_halfway can be replaced while the
        // button still exists.
        const ManagementCalls::HalfwayUpload h = m_halfway.at(i);
        if (i > 0)
            card->column()->addWidget(divider(card));
        auto *w = new QWidget(card);
        w->setObjectName(QStringLiteral("HalfwayEntry"));
        auto *row = new QHBoxLayout(w);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        auto *icon =
            new IconLabel(h.report ? QStringLiteral("fact_check_outlined") : QStringLiteral("dataset_outlined"), 24, w);
        icon->setTone(h.overruns ? "danger" : "accent");
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = label((h.report ? u"01"_s : u"ح.ط"_s) + u" — "_s + sysadmin::sideLabel(h.overruns) + u" • "_s +
                                format::isolate(h.fileName),
                            15, QFont::Bold, nullptr, w, LabelFit::wrap);
        title->setObjectName(QStringLiteral("HalfwayTitle"));
        texts->addWidget(title);
        auto *line = label(holdsLine(h), 13, QFont::Normal, "muted", w, LabelFit::wrap);
        line->setObjectName(QStringLiteral("HalfwayLine"));
        texts->addWidget(line);
        row->addLayout(texts, 1);
        auto *free = new QPushButton(u"تحرير"_s, w);
        free->setObjectName(QStringLiteral("ReleaseButton"));
        free->setProperty("kind", QStringLiteral("text"));
        free->setCursor(Qt::PointingHandCursor);
        // setBusy() reaches only the buttons that exist when it is called. A list redrawn in
        // mid-run has to start with them disabled.
        free->setEnabled(!m_busy);
        connect(free, &QPushButton::clicked, this, [this, h] { release(h); });
        row->addWidget(free, 0, Qt::AlignVCenter);
        card->column()->addWidget(w);
    }
    m_halfwayColumn->addWidget(card);
    restyle(holder);
}

// Gives up a half-way upload after asking. The upload comes by value because the list it was taken
// from may be cleared while the dialog is open.
QCoro::Task<> AccountsDataPage::release(ManagementCalls::HalfwayUpload upload)
{
    if (m_busy || !m_branch)
        co_return;
    QPointer<AccountsDataPage> self(this);
    // Another branch can be chosen during the question, so the one the upload belongs to is fixed
    // before it.
    const BranchInfo branch = *m_branch;
    auto asking = confirmDialog(this, u"تحرير"_s,
                                u"تُلغى حجوزات هذا الرفع التي لم تستعملها كلفة ("_s + n(upload.held) +
                                    u" حساب) ولا تُفعَّل مدياته. يمكن رفع الملف من جديد متى شئت."_s,
                                u"تحرير رفع لم يكتمل — "_s + format::isolate(upload.fileName));
    const bool yes = co_await std::move(asking);
    // Busy is tested a second time because an upload may have started while the question was open.
    if (!yes || !self || self->m_busy)
        co_return;
    self->setBusy(true);
    try {
        auto task = Cloud::instance().management().releaseUpload(upload, branch.id);
        const qint64 freed = co_await std::move(task);
        if (self)
            showSnack(self, u"حُرّر "_s + n(freed) + u" حساب"_s);
    } catch (...) {
        const QString why = failureText(std::current_exception());
        if (self)
            showSnack(self, why, true);
    }
    if (!self)
        co_return;
    // Busy ends before the list is read again, so the new release buttons come up enabled. The
    // read follows a failure too, so the list shows what is really still held.
    self->setBusy(false);
    self->readHalfway();
}

// ---- texts -------------------------------------------------------------------------------------

QString AccountsDataPage::holdsLine(const ManagementCalls::HalfwayUpload &h)
{
    // The start is converted to local time first, since whenLine() prints the clock as the value
    // carries it. The part about ranges is added only when some are waiting.
    QString s = u"بدأ "_s + whenLine(h.began.toLocalTime()) + u" — يحجز "_s + n(h.held) + u" حساب"_s;
    if (h.ranges > 0)
        s += u"، و "_s + n(h.ranges) + u" مدى ينتظر آخره"_s;
    return s;
}

// Words the answer to one upload for the result dialog. Members that are absent read as 0, so the
// sentence is complete even for a sparse answer.
QString AccountsDataPage::summary(bool report, const QJsonObject &r)
{
    if (report) {
        const qint64 fresh = member(r, "reserved_new");
        // Accounts reserved earlier are worked out, not sent: with 100 listed, 90 inside the
        // branch's registers and 70 newly reserved, 20 were reserved before, and the other 10 show
        // up as outside.
        QString s = u"في التقرير "_s + n(member(r, "listed")) + u" حساب، حُجز منها جديداً "_s + n(fresh) + u" ("_s
                  + n(member(r, "inside") - fresh) + u" محجوز مسبقاً)"_s;
        const qint64 outside = member(r, "outside");
        if (outside >= 1) {
            // At most five examples are named, however many the answer carries, while the count
            // before them stays the full one.
            QStringList sample;
            for (const QJsonValue &v : r.value(QStringLiteral("outside_sample")).toArray()) {
                if (sample.size() == 5)
                    break;
                // The numbers may come as text or as JSON numbers. Text is used as it is, which
                // keeps leading zeros.
                sample.append(format::isolate(v.isString() ? v.toString() : QString::number(v.toInteger())));
            }
            s += u"، و "_s + n(outside) + u" خارج سجلات الفرع: "_s + sample.join(u"، "_s);
        }
        return s;
    }
    QString s = n(member(r, "numbers")) + u" حساب في "_s + n(member(r, "ranges")) + u" مدى، المنجّم "_s
              + n(member(r, "starred")) + u" (حُجز جديداً "_s + n(member(r, "reserved_new")) + u")"_s;
    const qint64 strays = member(r, "strays");
    if (strays >= 1)
        s += u"، ورقم خارج التسلسل حُفظ كاستثناء: "_s + n(strays);
    return s;
}

QString AccountsDataPage::logLine(const AccountUpload &u)
{
    // Reads the same members as summary(), but from the copy stored with the log entry, and keeps
    // to the counts so that it fits an entry.
    const QJsonObject r = QJsonObject::fromVariantMap(u.summary);
    if (u.report)
        return n(member(r, "listed")) + u" في التقرير، حُجز جديداً "_s + n(member(r, "reserved_new"))
             + u"، خارج السجلات "_s + n(member(r, "outside"));
    return n(member(r, "numbers")) + u" حساب، المنجّم "_s + n(member(r, "starred")) + u"، حُجز جديداً "_s
         + n(member(r, "reserved_new"));
}

QString AccountsDataPage::whenLine(const QDateTime &at)
{
    return format::dayLabel(format::dayKey(at)) + QLatin1Char(' ') + at.toString(QStringLiteral("HH:mm"));
}

QString AccountsDataPage::logTitle(const AccountUpload &u)
{
    return (u.report ? u"01"_s : u"ح.ط"_s) + u" — "_s + u.name + u" ("_s + names::bare(u.governorate) + u")"_s;
}

QString AccountsDataPage::confirmTitle(const Run &run)
{
    return (run.report ? u"رفع تقرير 01"_s : u"رفع ح.ط"_s) + u" — "_s + format::isolate(run.branch.name);
}

// Builds the text the user agrees to: the governorate and system, one paragraph for each file that
// will go up, then the files that won't with their reasons. A file that continues an earlier
// upload says so in its own paragraph.
QString AccountsDataPage::confirmText(const Run &run, const QList<Good> &good, const QStringList &problems)
{
    QString text = format::isolate(names::bare(run.branch.governorate)) + u" — "_s + sysadmin::sideLabel(run.overruns) + u"\n\n"_s;
    QStringList paragraphs;
    for (const Good &g : good) {
        const registry::RegisterFile &f = g.file;
        const QString resumes =
            g.resumes ? u"\nيُكمل رفعاً سابقاً له توقّف قبل آخره: "_s + holdsLine(*g.resumes) : QString();
        if (run.report) {
            paragraphs.append(format::isolate(g.name) + u": "_s + n(f.accounts.size()) + u" حساب"_s + resumes);
            // For a report the number of accounts is enough; series, strays and rejected numbers
            // are described for registers only.
            continue;
        }
        const QList<registry::RegisterRange> &ranges = g.ranges;
        QStringList prefixes;
        QStringList strays;
        for (const registry::RegisterRange &r : ranges) {
            // The start of a stray range is padded to five digits: 42 becomes 00042 behind its
            // prefix. The ellipsis stands in for the end of the range, which isn't printed.
            if (r.stray)
                strays.append(format::isolate(r.prefix + QStringLiteral("%1").arg(r.from, 5, 10, QLatin1Char('0')) + QChar(0x2026)));
            else if (!prefixes.contains(format::isolate(r.prefix)))
                prefixes.append(format::isolate(r.prefix));
        }
        QString p = format::isolate(g.name) + u": "_s + n(f.accounts.size()) + u" حساب، المنجّم "_s + n(f.starred.size()) + u"، السجل "_s
                  + prefixes.join(u"، "_s);
        if (!strays.isEmpty())
            p += u"\nخارج التسلسل (يُحفظ كاستثناء): "_s + strays.join(u"، "_s);
        if (!f.rejects.isEmpty())
            p += u"\nأرقام غير صحيحة تُترك: "_s + n(f.rejects.size());
        paragraphs.append(p + resumes);
    }
    text += paragraphs.join(u"\n\n"_s);
    if (!problems.isEmpty())
        text += u"\n\nلن تُرفع:\n"_s + problems.join(QLatin1Char('\n'));
    return text;
}

// ---- actions -----------------------------------------------------------------------------------

QCoro::Task<> AccountsDataPage::upload()
{
    // A run already under way ends this call silently; its progress is on the screen.
    if (m_busy)
        co_return;
    if (!m_branch) {
        showSnack(this, u"اختر المحافظة ثم الفرع"_s, true);
        co_return;
    }
    QPointer<AccountsDataPage> self(this);
    // The run keeps what was chosen when it started, whatever is chosen meanwhile.
    const Run run{m_report, m_overruns, *m_branch};
    QStringList files;
    // A report is a single file, while registers may be chosen several at a time. Both paths leave
    // a list, which is empty if nothing was chosen.
    if (run.report) {
        auto task = platform::fileDialogs().openFile(u"اختر ملف 01"_s, excel, platform::startFolder());
        const QString one = co_await std::move(task);
        if (!one.isEmpty())
            files.append(one);
    } else {
        auto task = platform::fileDialogs().openFiles(u"اختر ملفات ح.ط"_s, excel, platform::startFolder());
        files = co_await std::move(task);
    }
    // value(0) yields a default string for an empty list, where at(0) would be out of range; that
    // matters because the list is tested only afterwards.
    platform::rememberChoice(files.value(0));
    // The file dialog leaves the event loop running, so the page may be gone or a release may have
    // begun by now.
    if (files.isEmpty() || !self || self->m_busy)
        co_return;
    self->setBusy(true);
    // The error is kept as text because co_await isn't allowed inside a catch handler; the dialog
    // that shows it has to wait until after the block.
    std::optional<QString> failed;
    try {
        auto task = self->uploadFiles(run, files);
        co_await std::move(task);
    } catch (...) {
        failed = failureText(std::current_exception());
    }
    if (self && failed) {
        auto said = self->say(u"تعذّر الرفع"_s, *failed);
        co_await std::move(said);
    }
    // Reached after uploadFiles() has shown its own result, so the page stays busy until that
    // dialog is closed.
    if (self)
        self->setBusy(false);
}

// Works in three stages: read and check each file, ask once for all that passed, then send them in
// order. Nothing is sent before the user agrees. The arguments are taken by value because the
// coroutine outlives the call that started it.
QCoro::Task<> AccountsDataPage::uploadFiles(Run run, QStringList files)
{
    QPointer<AccountsDataPage> self(this);
    QList<Good> good;
    QStringList problems;
    const int total = int(files.size());
    for (int i = 0; i < total; ++i) {
        // Qt gives "/" paths on every system, Windows included.
        const QString name = QFileInfo(files.at(i)).fileName();
        const QString named = format::isolate(name); // inside the sentences below
        if (self)
            self->setProgress(u"قراءة "_s + n(i + 1) + u" من "_s + n(total) + u" — "_s + named);
        QFuture<worker::Outcome<QByteArray>> reading = readBytes(files.at(i));
        worker::Outcome<QByteArray> bytes = co_await reading;
        // Thrown outside the per-file block below, so a file that can't be read ends the whole
        // run, and upload() shows the error. A file that was read but is unusable only joins the
        // problems.
        if (!bytes.error.isEmpty())
            throw RepoError(bytes.error);
        try {
            auto parse = sysadmin::readRegisterApart(std::move(bytes.value));
            const registry::RegisterFile parsed = co_await std::move(parse);
            QFuture<worker::Outcome<Checked>> checking = check(parsed, run.overruns);
            worker::Outcome<Checked> checked = co_await checking;
            if (!checked.error.isEmpty())
                throw RepoError(checked.error);
            // Not const, so that a file that passes can be moved into the good list instead of
            // copied.
            registry::RegisterFile &file = checked.value.file;
            const QStringList &wrong = checked.value.wrong;
            // The first reason that applies is the one reported. An empty file comes first because
            // the other tests say nothing useful about it, and the limit on ranges applies to
            // registers only.
            if (file.accounts.isEmpty())
                problems.append(named + u": لا توجد أرقام حسابات في الملف"_s);
            else if (!wrong.isEmpty())
                problems.append(named + u": "_s + n(wrong.size()) + u" حساب "_s
                                + (run.overruns ? u"أصولي (59)"_s : u"تجاوز (959)"_s) + u" — اخترت «"_s
                                + sysadmin::sideLabel(run.overruns) + u"» (مثال: "_s + format::isolate(wrong.first()) + u")"_s);
            else if (!run.report && checked.value.ranges.size() > ManagementCalls::kRangesPerUpload)
                problems.append(named + u": "_s + ManagementCalls::tooManyRanges(checked.value.ranges.size()));
            else
                good.append({name, std::move(file), std::move(checked.value.ranges)});
        } catch (const registry::FormatError &) {
            problems.append(named + u": ليس ملف إكسل"_s);
        } catch (const RepoError &e) {
            problems.append(named + u": تعذّرت قراءته ("_s + e.message() + u")"_s);
        } catch (const std::exception &e) {
            problems.append(named + u": تعذّرت قراءته ("_s + QString::fromUtf8(e.what()) + u")"_s);
        }
    }
    // The loop above finishes even if the page has gone, but nothing has been sent by then, so the
    // run can simply stop here.
    if (!self)
        co_return;
    self->setProgress({});
    // With no usable file there is nothing to confirm, so the reasons are shown straight away.
    if (good.isEmpty()) {
        auto said = self->say(u"لم يُرفع شيء"_s, problems.join(QLatin1Char('\n')));
        co_await std::move(said);
        co_return;
    }
    // An upload of the same file, kind and side left half-way is taken over.
    QList<ManagementCalls::HalfwayUpload> halfway;
    // A failed lookup doesn't stop the run: the list stays empty, no file is matched, and each one
    // starts afresh.
    try {
        auto task = Cloud::instance().management().halfwayUploads(run.branch.id);
        halfway = co_await std::move(task);
    } catch (const RepoError &e) {
        qWarning("half-way uploads: %s", qPrintable(e.message()));
    }
    if (!self)
        co_return;
    // Files are matched by name, kind and system, not by content, and the first match wins. The
    // match is stored in the good entry, so both the confirmation and the sending below use it.
    for (Good &g : good)
        for (const ManagementCalls::HalfwayUpload &h : halfway)
            if (h.report == run.report && h.overruns == run.overruns && h.fileName == g.name) {
                g.resumes = h;
                break;
            }
    auto asking = self->confirm(run, good, problems);
    const bool yes = co_await std::move(asking);
    if (!yes || !self)
        co_return;

    QStringList lines;
    Cloud &cloud = Cloud::instance();
    const int sending = int(good.size());
    // Once confirmed, the remaining files are still sent if the page is closed. The page pointer
    // guards only the progress text and the closing dialog.
    for (int i = 0; i < sending; ++i) {
        const Good &g = good.at(i);
        if (self)
            self->setProgress(u"رفع "_s + n(i + 1) + u" من "_s + n(sending));
        // A refused file becomes a line in the result and the next one goes on. Errors of other
        // types leave the loop and end up in upload().
        try {
            QJsonObject result;
            // A big file goes up in parts: the run shows how far it is.
            const auto progress = [self, i, sending, report = run.report](qint64 sent, qint64 all) {
                if (self)
                    self->setProgress(u"رفع "_s + n(i + 1) + u" من "_s + n(sending) + u" — "_s + n(sent) + u" من "_s
                                      + n(all) + (report ? u" حساب في التقرير"_s : u" حساب منجّم"_s));
            };
            const QString resume = g.resumes ? g.resumes->upload : QString();
            if (run.report) {
                auto call = cloud.management().uploadReserved(run.branch.id, g.file, g.name, run.overruns, progress, resume);
                result = co_await std::move(call);
            } else {
                auto call = cloud.management().uploadRegister(run.branch.id, g.file, g.name, run.overruns, progress, resume);
                result = co_await std::move(call);
            }
            lines.append(format::isolate(g.name) + u" — "_s + summary(run.report, result));
        } catch (const RepoError &e) {
            lines.append(format::isolate(g.name) + u" — لم يُرفع: "_s + e.message());
        }
    }
    if (!self)
        co_return;
    // Cleared before the result appears, because busy, and with it the spinner, lasts until that
    // dialog is closed.
    self->setProgress({});
    // Both reads are started without waiting, so the lists refresh behind the result dialog. The
    // half-way list is read for the branch chosen now, which may not be the one of this run.
    self->readLog();
    self->readHalfway();
    auto said = self->say(u"نتيجة الرفع — "_s + format::isolate(run.branch.name), lines.join(u"\n\n"_s));
    co_await std::move(said);
}

// The text and title are built before the first suspension, so the page isn't needed while the
// question is open.
QCoro::Task<bool> AccountsDataPage::confirm(Run run, QList<Good> good, QStringList problems)
{
    auto task = confirmDialog(this, u"رفع"_s, confirmText(run, good, problems), confirmTitle(run));
    co_return co_await std::move(task);
}

QCoro::Task<> AccountsDataPage::say(QString title, QString text)
{
    // Without a window to lie over there is no place for the dialog, and the call returns at once
    // without showing the text.
    QWidget *window = overlayWindow(this);
    if (!window)
        co_return;
    auto *dlg = new OverlayDialog(window, OverlayDialog::Kind::Dialog, title);
    dlg->setObjectName(QStringLiteral("SayDialog"));
    dlg->panel()->setMinimumWidth(420);
    auto *scroll = scrollingArea(dlg->panel(), QStringLiteral("SayScroll"));
    // The height is capped and the text scrolls, as a run with many files gives a long result.
    scroll->setMaximumHeight(440);
    auto *body = new QLabel;
    body->setObjectName(QStringLiteral("SayText"));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->setFont(sized(15));
    setSpacedText(body, text);
    scroll->setWidget(body);
    dlg->body()->addWidget(scroll, 1);
    dlg->body()->addSpacing(12);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *ok = new QPushButton(u"حسناً"_s, dlg->panel());
    ok->setObjectName(QStringLiteral("OkButton"));
    QObject::connect(ok, &QPushButton::clicked, dlg, [dlg] { dlg->finish(true); });
    row->addWidget(ok);
    dlg->body()->addLayout(row);
    dlg->setDefaultButton(ok);
    dlg->present();
    ok->setFocus();
    // Returns when the dialog is finished, so callers can rely on the text having been up until
    // then. Nothing of the page is touched afterwards, and it may be gone by that time.
    co_await async::awaitSignal(dlg, &OverlayDialog::finished);
}

// Edits the booking quotas and has its own flag, separate from the upload's, so the two can
// overlap. The flag is held from the click until the save is answered, which keeps a second click
// from opening another dialog.
QCoro::Task<> AccountsDataPage::slotRules()
{
    if (m_rulesBusy)
        co_return;
    m_rulesBusy = true;
    QPointer<AccountsDataPage> self(this);
    std::optional<ManagementCalls::SlotRules> rules;
    try {
        auto task = Cloud::instance().management().slotRulesCopy();
        rules = co_await std::move(task);
    } catch (...) {
        if (self)
            showSnack(self, u"تعذّر قراءة الإعداد — تأكّد من الإنترنت"_s, true);
    }
    if (!self)
        co_return;
    // Empty means that the read failed and the user has been told. The flag must be cleared on
    // this path too, or the button would do nothing from then on.
    if (!rules) {
        self->m_rulesBusy = false;
        co_return;
    }
    auto dialog = SlotSettingsDialog::open(self, rules->rules, std::nullopt);
    const std::optional<reservation_book::SlotSettings> edited = co_await std::move(dialog);
    if (!self)
        co_return;
    // No value means the dialog was left without an edit to keep, and nothing is sent.
    if (edited) {
        try {
            // The version read with the rules goes back with the edit. If the rules changed in
            // between, the answer comes back as not saved, and the user is asked to reopen them
            // and make the edit again.
            auto save = Cloud::instance().management().setSlotRules(*edited, rules->version);
            const ManagementCalls::SlotRulesSave answer = co_await std::move(save);
            if (self && answer.saved)
                showSnack(self, u"حُفظت الحصص — تصل الفروع في مزامنتها القادمة"_s);
            else if (self)
                showSnack(self, u"تغيّرت قواعد الحجز من شاشة أخرى — لم يُحفظ تعديلك، افتح الحصص وأعده"_s,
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
