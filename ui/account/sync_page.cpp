/*
 * Shows the state of the exchange with the server: a status card, buttons to sync or sign in
 * again, the rows waiting to be sent per table, and the rows the server refused. The constructor
 * builds the widgets once and then fills them; afterwards signals drive the page. A change in
 * Cloud rewrites the status alone, while a change in Repo rereads the counts and refused rows and
 * then the status too. A theme change restyles the page and redoes the status. The text getters
 * mostly read back what the labels hold, so they report what the page last wrote there.
 */
#include "ui/account/sync_page.h"

#include "core/icons.h"
#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "ui/account/login_page.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/icon_label.h"
#include "ui/frame/page_body.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/sync_request.h"
#include "ui/frame/widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {
namespace {

// A line of the counts card: the label at the start, the figure at the end.
QLabel *countLine(QVBoxLayout *into, const QString &label, QWidget *card, qreal size, int weight)
{
    // The label takes the stretch, which pushes the figure to the far end. The figure starts at
    // "0" and its label is returned, so that the caller can name it and keep it for later updates.
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *name = new QLabel(label, card);
    name->setFont(sized(size, weight));
    tone(name, "ink");
    row->addWidget(name, 1);
    auto *n = new QLabel(QStringLiteral("0"), card);
    n->setFont(sized(size, weight));
    tone(n, "ink");
    row->addWidget(n);
    into->addLayout(row);
    return n;
}

} // namespace

SyncPage::SyncPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SyncPage"));
    setWindowTitle(QStringLiteral("المزامنة"));
    setProperty("ownAppBar", true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new PageAppBar(windowTitle(), this));
    auto *scroll = scrollingArea(this, QStringLiteral("scroll"), ScrollGround::clear);
    outer->addWidget(scroll, 1);
    auto *content = new QWidget;
    setScrollContent(scroll, content);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(20, 4, 20, 0);
    page->setSpacing(0);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("body"));
    page->addWidget(new PageBody(body, 760, content));
    // An empty spacer under the body; showEvent gives it its height.
    m_bottom = new QWidget(content);
    page->addWidget(m_bottom);
    page->addStretch(1);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    auto *status = new Card(20, body);
    status->setObjectName(QStringLiteral("status"));
    auto *sl = new QHBoxLayout;
    sl->setSpacing(16);
    status->column()->addLayout(sl);
    m_icon = new IconLabel(QStringLiteral("cloud_queue"), 40, status);
    m_icon->setObjectName(QStringLiteral("statusIcon"));
    m_icon->setFixedSize(52, 52);
    sl->addWidget(m_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new QLabel(status);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(sized(18, QFont::Bold));
    m_title->setWordWrap(true);
    m_line = new QLabel(status);
    m_line->setObjectName(QStringLiteral("line"));
    // The line may carry Cloud's error text, so it is kept plain: QLabel would otherwise guess the
    // format and could render markup found in it.
    m_line->setTextFormat(Qt::PlainText);
    m_line->setWordWrap(true);
    m_line->setFont(sized(14));
    tone(m_line, "muted");
    texts->addWidget(m_title);
    texts->addWidget(m_line);
    sl->addLayout(texts, 1);
    col->addWidget(status);

    m_button = new QPushButton(QStringLiteral("مزامنة الآن"), body);
    m_button->setObjectName(QStringLiteral("syncNow"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setMinimumHeight(44);
    m_button->setMinimumWidth(180);
    // rebuildStatus disables this button during a sync and wherever Cloud::isBranch() is false, so
    // a click starts only from a branch that is not already syncing.
    connect(m_button, &QPushButton::clicked, this, [this] { syncOrSayWhy(this); });
    // At the start side under the card, as wide as its label.
    col->addWidget(m_button, 0, Qt::AlignLeading);
    m_again = new QPushButton(QStringLiteral("تسجيل الدخول من جديد"), body);
    m_again->setObjectName(QStringLiteral("signInAgain"));
    connect(m_again, &QPushButton::clicked, this, [this] { login_page::signInAgain(this); });
    col->addWidget(m_again, 0, Qt::AlignLeading);
    m_storeNote = new QLabel(QStringLiteral("خزنة كلمات المرور في النظام غير متاحة، فلا تُحفظ جلسة الدخول على هذا "
                                            "الجهاز: بعد إعادة تشغيل البرنامج يلزم الدخول من جديد بالرمز."),
                             body);
    m_storeNote->setObjectName(QStringLiteral("storeNote"));
    m_storeNote->setWordWrap(true);
    col->addWidget(m_storeNote);

    auto *counts = new Card(20, body);
    counts->setObjectName(QStringLiteral("counts"));
    QVBoxLayout *cl = counts->column();
    cl->setSpacing(8);
    auto *head = new QHBoxLayout;
    auto *waiting = new QLabel(QStringLiteral("بانتظار الإرسال"), counts);
    waiting->setFont(sized(16, QFont::Bold));
    tone(waiting, "ink");
    head->addWidget(waiting, 1, Qt::AlignVCenter);
    m_totalLabel = new QLabel(QStringLiteral("0"), counts);
    m_totalLabel->setObjectName(QStringLiteral("total"));
    m_totalLabel->setFont(sized(30, QFont::ExtraBold));
    tone(m_totalLabel, "accent");
    head->addWidget(m_totalLabel);
    cl->addLayout(head);
    cl->addWidget(divider(counts));
    // The keys tie each row to the pending counts: reloadCounts looks a figure up by the key
    // stored in m_rows. Deletions are not among the sync labels, so their row is appended here
    // under "tombstones", and its figure gets the object name "count_tombstones".
    QList<QPair<QString, QString>> labels = Repo::syncLabels();
    labels.append({QStringLiteral("tombstones"), QStringLiteral("عمليات حذف")});
    for (const auto &entry : labels) {
        QLabel *n = countLine(cl, entry.second, counts, 14.5, QFont::Normal);
        n->setObjectName(QStringLiteral("count_") + entry.first);
        m_rows.append({entry.first, n});
    }
    col->addWidget(counts);
    m_countsCard = counts;
    // A count that cannot be read must not show as "nothing waiting".
    m_countsFailure = new QLabel(body);
    m_countsFailure->setObjectName(QStringLiteral("countsFailure"));
    m_countsFailure->setAlignment(Qt::AlignCenter);
    m_countsFailure->setWordWrap(true);
    // The text is made from a caught exception, so it is shown literally.
    m_countsFailure->setTextFormat(Qt::PlainText);
    m_countsFailure->setFont(sized(14.5));
    tone(m_countsFailure, "danger");
    m_countsFailure->hide();
    col->addWidget(m_countsFailure);

    // Rows the server refused for good: they no longer wait, and this is
    // where the branch learns which ones and why.
    auto *refused = new Card(20, body);
    m_refusedCard = refused;
    m_refusedCard->setObjectName(QStringLiteral("refused"));
    QVBoxLayout *rl = refused->column();
    rl->setSpacing(6);
    auto *refusedHead = new QHBoxLayout;
    refusedHead->setSpacing(8);
    auto *refusedIcon = new IconLabel(QStringLiteral("report_outlined"), 22, m_refusedCard);
    refusedIcon->setTone("danger");
    refusedIcon->setFixedSize(26, 26);
    refusedHead->addWidget(refusedIcon);
    auto *refusedTitle = new QLabel(QStringLiteral("سجلات رفضها الخادم"), m_refusedCard);
    refusedTitle->setFont(sized(16, QFont::Bold));
    tone(refusedTitle, "ink");
    refusedHead->addWidget(refusedTitle, 1);
    rl->addLayout(refusedHead);
    auto *refusedNote = new QLabel(QStringLiteral("لن تُرسل مرة أخرى — راجع الدائرة بشأنها"), m_refusedCard);
    refusedNote->setWordWrap(true);
    refusedNote->setFont(sized(13.5));
    tone(refusedNote, "muted");
    rl->addWidget(refusedNote);
    // The refused rows get a layout of their own, so reloadCounts can empty it completely without
    // touching the card's heading and note.
    m_refusedList = new QVBoxLayout;
    m_refusedList->setSpacing(6);
    rl->addLayout(m_refusedList);
    col->addWidget(m_refusedCard);

    // Connected only after the widgets exist, since both slots write straight into them. With this
    // page as the context, the connections end when it is destroyed.
    connect(&Cloud::instance(), &Cloud::changed, this, &SyncPage::rebuildStatus);
    connect(&Repo::instance(), &Repo::changed, this, &SyncPage::reloadCounts);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
        ui::restyle(this);
        // The sync button's icon is painted in a colour taken from the palette, so a restyle alone
        // would leave it in the old colour.
        rebuildStatus();
    });
    rebuildStatus();
    reloadCounts();
}

void SyncPage::showEvent(QShowEvent *event)
{
    // Room under the last card for the phone bar.
    m_bottom->setFixedHeight(barRoom(this) + 40);
    // The spacer is resized before the base handler on every show, so its height follows the bar
    // room at that moment and not the one at construction.
    QWidget::showEvent(event);
}

// Words the time since the last sync in whole units, rounded down: 59 seconds is still "moments
// ago", 3599 seconds gives 59 minutes, and 7199 seconds gives 119 minutes and so 1 hour. Hours are
// the largest unit, so two days read as 48. A `last` later than `now`, as after the clock is set
// back, gives negative seconds and also reads as "moments ago".
QString SyncPage::ago(const QDateTime &last, const QDateTime &now)
{
    const qint64 secs = last.secsTo(now);
    if (secs < 60)
        return QStringLiteral("قبل لحظات");
    const qint64 minutes = secs / 60;
    if (minutes > 59)
        return QStringLiteral("قبل ") + QString::number(minutes / 60) + QStringLiteral(" ساعة");
    return QStringLiteral("قبل ") + QString::number(minutes) + QStringLiteral(" دقيقة");
}

namespace {

// Names a refused row's table for the reader. The sync labels are searched first and so win over
// the list below for the same key; a table in neither is shown by its raw name, so the row still
// tells where it belongs.
QString tableLabel(const QString &table)
{
    for (const auto &entry : Repo::syncLabels())
        if (entry.first == table)
            return entry.second;
    static const QList<QPair<QString, QString>> others = {
        {QStringLiteral("bills"), QStringLiteral("قوائم القرّاء")},
        {QStringLiteral("bill_edits"), QStringLiteral("تصحيحات القوائم")},
        {QStringLiteral("reader_days"), QStringLiteral("أيام القرّاء")},
        {QStringLiteral("reserved_accounts"), QStringLiteral("الحسابات المحجوزة")},
        {QStringLiteral("account_ranges"), QStringLiteral("سجلات الحسابات")},
    };
    for (const auto &entry : others)
        if (entry.first == table)
            return entry.second;
    return table;
}

} // namespace

QStringList SyncPage::refusedLines() const
{
    QStringList lines;
    for (int i = 0; i < m_refusedList->count(); ++i)
        if (auto *l = qobject_cast<QLabel *>(m_refusedList->itemAt(i)->widget()))
            lines << l->text();
    return lines;
}

QString SyncPage::title() const { return m_title->text(); }
// isHidden() asks whether the label itself was hidden, unlike isVisible(), which is also false
// while the page is not on screen. The answer therefore holds before the first show.
QString SyncPage::storeNote() const { return m_storeNote->isHidden() ? QString() : m_storeNote->text(); }
QString SyncPage::line() const { return m_line->text(); }
QString SyncPage::countsFailure() const { return m_countsFailure->isHidden() ? QString() : m_countsFailure->text(); }

// Gives 0 for a key without a pending entry, and for every key after a failed read, because
// reloadCounts then clears the list.
qint64 SyncPage::countOf(const QString &key) const
{
    for (const auto &c : m_counts) {
        if (c.first == key)
            return c.second;
    }
    return 0;
}

void SyncPage::rebuildStatus()
{
    const Cloud &cloud = Cloud::instance();
    QString icon;
    const char *colour;
    // The order of the cases decides what is told: a running sync hides an earlier error, and an
    // error outranks the time of the last success. A branch that synced an hour ago and then
    // failed reads as disconnected. Only the last case uses lastSyncAt, which is known to be valid
    // by then.
    if (cloud.syncing()) {
        icon = QStringLiteral("sync");
        colour = "accent";
        m_title->setText(QStringLiteral("جارٍ المزامنة…"));
        m_line->setText(QStringLiteral("تُرسل التعديلات وتُستلم من الأجهزة الأخرى"));
    } else if (!cloud.lastError().isEmpty()) {
        icon = QStringLiteral("cloud_off");
        colour = "warn";
        m_title->setText(QStringLiteral("غير متصل بالخادم"));
        m_line->setText(cloud.lastError());
    } else if (!cloud.lastSyncAt().isValid()) {
        icon = QStringLiteral("cloud_queue");
        colour = "accent2";
        m_title->setText(QStringLiteral("بانتظار أول مزامنة"));
        m_line->setText(QStringLiteral("البرنامج يعمل بدون إنترنت ويرسل البيانات عند الاتصال"));
    } else {
        icon = QStringLiteral("cloud_done");
        colour = "success";
        m_title->setText(QStringLiteral("متزامن مع الخادم المركزي"));
        // The clock counts microseconds and QDateTime takes milliseconds, hence the division by
        // 1000.
        m_line->setText(QStringLiteral("آخر مزامنة ") + ago(cloud.lastSyncAt(), QDateTime::fromMSecsSinceEpoch(platform::clock().nowMicros() / 1000))
                        + QStringLiteral(" — الهاتف والحاسوب على نفس البيانات"));
    }
    m_icon->setName(icon);
    m_icon->setTone(colour);
    tone(m_title, colour);
    m_button->setIcon(icons::icon(QStringLiteral("sync"), m_button->palette().color(QPalette::ButtonText), 18));
    m_button->setEnabled(!cloud.syncing() && Cloud::isBranch());
    m_again->setVisible(cloud.sessionLost());
    m_storeNote->setVisible(cloud.sessionStoreFailed());
}

void SyncPage::reloadCounts()
{
    try {
        m_counts = Repo::instance().pendingSync();
        m_countsFailure->hide();
        m_countsCard->show();
    } catch (...) {
        // When the read throws, the assignment has not happened and the previous counts are still
        // held. Clearing them keeps countOf and the total from answering with old figures while
        // the failure line stands in for the card.
        m_counts.clear();
        m_countsFailure->setText(RepoBuilder::failureLine(std::current_exception()));
        m_countsCard->hide();
        m_countsFailure->show();
    }
    // Sums all pending entries, including any whose key has no row in the card, so the total can
    // exceed the sum of the lines shown.
    m_total = 0;
    for (const auto &c : m_counts)
        m_total += c.second;
    m_totalLabel->setText(QString::number(m_total));
    for (const auto &row : m_rows)
        row.second->setText(QString::number(countOf(row.first)));

    QList<Repo::RefusedRow> refused;
    try {
        refused = Repo::instance().refusedRows();
    } catch (...) {
    }
    // takeAt hands the item over to the caller, and deleting a layout item does not delete its
    // widget, so both are deleted here. Without the first delete the old labels would stay on the
    // card as its children.
    while (QLayoutItem *item = m_refusedList->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Repo::RefusedRow &r : refused) {
        // Keeps the first 16 characters of the time and puts a space for the T, so
        // "2024-05-01T09:30:12" reads "2024-05-01 09:30". The three texts go into one arg() call,
        // which fills the places in a single pass: a "%1" inside the message stays as it is.
        auto *l = new QLabel(QStringLiteral("%1 · %2 — %3").arg(r.at.left(16).replace(QLatin1Char('T'), QLatin1Char(' ')),
                                                              tableLabel(r.table), r.message),
                             m_refusedCard);
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        l->setFont(sized(14));
        tone(l, "ink");
        l->setObjectName(QStringLiteral("refusedRow"));
        m_refusedList->addWidget(l);
        l->setVisible(true); // added to a page already shown
    }
    m_refusedCard->setVisible(!refused.isEmpty());
    // Runs last on every Repo change as well, which also renews the "ago" wording in the status
    // line.
    rebuildStatus();
}

} // namespace ui
