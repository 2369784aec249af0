#include "ui/account/sync_page.h"

#include "data/cloud/cloud.h"
#include "core/platform/platform.h"
#include "data/store/repo.h"
#include "ui/account/login_page.h"
#include "ui/frame/components.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace ui {
namespace {

QFrame *card(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

} // namespace

SyncPage::SyncPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SyncPage"));
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *body = new QWidget;
    body->setMaximumWidth(760);
    auto *col = new QVBoxLayout(body);
    scroll->setWidget(body);

    auto *status = card(body);
    auto *sl = new QHBoxLayout(status);
    m_icon = new QLabel(status);
    m_icon->setFixedSize(48, 48);
    sl->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    m_title = new QLabel(status);
    m_title->setObjectName(QStringLiteral("title"));
    QFont tf = m_title->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 3);
    m_title->setFont(tf);
    m_line = new QLabel(status);
    m_line->setObjectName(QStringLiteral("line"));
    m_line->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_line);
    sl->addLayout(texts, 1);
    col->addWidget(status);

    m_button = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("مزامنة الآن"), body);
    m_button->setObjectName(QStringLiteral("syncNow"));
    connect(m_button, &QPushButton::clicked, this, [] { Cloud::instance().sync(); });
    col->addWidget(m_button);
    m_again = new QPushButton(QStringLiteral("تسجيل الدخول من جديد"), body);
    m_again->setObjectName(QStringLiteral("signInAgain"));
    connect(m_again, &QPushButton::clicked, this, [this] { login_page::signInAgain(this); });
    col->addWidget(m_again);
    m_storeNote = new QLabel(QStringLiteral("خزنة كلمات المرور في النظام غير متاحة، فلا تُحفظ جلسة الدخول على هذا "
                                            "الجهاز: بعد إعادة تشغيل البرنامج يلزم الدخول من جديد بالرمز."),
                             body);
    m_storeNote->setObjectName(QStringLiteral("storeNote"));
    m_storeNote->setWordWrap(true);
    col->addWidget(m_storeNote);

    auto *counts = card(body);
    auto *cl = new QVBoxLayout(counts);
    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("بانتظار الإرسال"), counts), 1);
    m_totalLabel = new QLabel(QStringLiteral("0"), counts);
    m_totalLabel->setObjectName(QStringLiteral("total"));
    QFont big = m_totalLabel->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 10);
    m_totalLabel->setFont(big);
    m_totalLabel->setStyleSheet(QStringLiteral("color:#1e63d6;"));
    head->addWidget(m_totalLabel);
    cl->addLayout(head);
    auto *rule = new QFrame(counts);
    rule->setFrameShape(QFrame::HLine);
    cl->addWidget(rule);
    QList<QPair<QString, QString>> labels = Repo::syncLabels();
    labels.append({QStringLiteral("tombstones"), QStringLiteral("عمليات حذف")});
    for (const auto &entry : labels) {
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(entry.second, counts), 1);
        auto *n = new QLabel(QStringLiteral("0"), counts);
        n->setObjectName(QStringLiteral("count_") + entry.first);
        row->addWidget(n);
        cl->addLayout(row);
        m_rows.append({entry.first, n});
    }
    col->addWidget(counts);
    m_countsCard = counts;
    // A count that cannot be read must not show as "nothing waiting".
    m_countsFailure = new QLabel(body);
    m_countsFailure->setObjectName(QStringLiteral("countsFailure"));
    m_countsFailure->setAlignment(Qt::AlignCenter);
    m_countsFailure->setWordWrap(true);
    m_countsFailure->setTextFormat(Qt::PlainText);
    m_countsFailure->hide();
    col->addWidget(m_countsFailure);

    // Rows the server refused for good: they no longer wait, and this is
    // where the branch learns which ones and why.
    m_refusedCard = card(body);
    m_refusedCard->setObjectName(QStringLiteral("refused"));
    auto *rl = new QVBoxLayout(m_refusedCard);
    auto *refusedHead = new QLabel(QStringLiteral("سجلات رفضها الخادم"), m_refusedCard);
    QFont hf = refusedHead->font();
    hf.setBold(true);
    refusedHead->setFont(hf);
    rl->addWidget(refusedHead);
    auto *refusedNote = new QLabel(QStringLiteral("لن تُرسل مرة أخرى — راجع الدائرة بشأنها"), m_refusedCard);
    refusedNote->setWordWrap(true);
    rl->addWidget(refusedNote);
    m_refusedList = new QVBoxLayout;
    rl->addLayout(m_refusedList);
    col->addWidget(m_refusedCard);
    col->addStretch();
    col->addSpacing(96); // room for the phone bar

    connect(&Cloud::instance(), &Cloud::changed, this, &SyncPage::rebuildStatus);
    connect(&Repo::instance(), &Repo::changed, this, &SyncPage::reloadCounts);
    rebuildStatus();
    reloadCounts();
}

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
QString SyncPage::storeNote() const { return m_storeNote->isHidden() ? QString() : m_storeNote->text(); }
QString SyncPage::line() const { return m_line->text(); }
QString SyncPage::countsFailure() const { return m_countsFailure->isHidden() ? QString() : m_countsFailure->text(); }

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
    QStyle::StandardPixmap icon;
    QString colour;
    if (cloud.syncing()) {
        icon = QStyle::SP_BrowserReload;
        colour = QStringLiteral("#1e63d6");
        m_title->setText(QStringLiteral("جارٍ المزامنة…"));
        m_line->setText(QStringLiteral("تُرسل التعديلات وتُستلم من الأجهزة الأخرى"));
    } else if (!cloud.lastError().isEmpty()) {
        icon = QStyle::SP_MessageBoxWarning;
        colour = QStringLiteral("#e08a00");
        m_title->setText(QStringLiteral("غير متصل بالخادم"));
        m_line->setText(cloud.lastError());
    } else if (!cloud.lastSyncAt().isValid()) {
        icon = QStyle::SP_FileDialogDetailedView;
        colour = QStringLiteral("#7b5cd6");
        m_title->setText(QStringLiteral("بانتظار أول مزامنة"));
        m_line->setText(QStringLiteral("البرنامج يعمل بدون إنترنت ويرسل البيانات عند الاتصال"));
    } else {
        icon = QStyle::SP_DialogApplyButton;
        colour = QStringLiteral("#2e7d32");
        m_title->setText(QStringLiteral("متزامن مع الخادم المركزي"));
        m_line->setText(QStringLiteral("آخر مزامنة ") + ago(cloud.lastSyncAt(), QDateTime::fromMSecsSinceEpoch(platform::clock().nowMicros() / 1000))
                        + QStringLiteral(" — الهاتف والحاسوب على نفس البيانات"));
    }
    m_icon->setPixmap(style()->standardIcon(icon).pixmap(36, 36));
    m_title->setStyleSheet(QStringLiteral("color:%1;").arg(colour));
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
        m_counts.clear();
        m_countsFailure->setText(RepoBuilder::failureLine(std::current_exception()));
        m_countsCard->hide();
        m_countsFailure->show();
    }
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
    while (QLayoutItem *item = m_refusedList->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Repo::RefusedRow &r : refused) {
        auto *l = new QLabel(QStringLiteral("%1 · %2 — %3").arg(r.at.left(16).replace(QLatin1Char('T'), QLatin1Char(' ')),
                                                              tableLabel(r.table), r.message),
                             m_refusedCard);
        l->setWordWrap(true);
        l->setObjectName(QStringLiteral("refusedRow"));
        m_refusedList->addWidget(l);
        l->setVisible(true); // added to a page already shown
    }
    m_refusedCard->setVisible(!refused.isEmpty());
    rebuildStatus();
}

} // namespace ui
