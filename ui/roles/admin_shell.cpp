#include "ui/roles/admin_shell.h"

#include "core/await_signal.h"
#include "core/theme.h"
#include "ui/admin/accounts_page.h"
#include "ui/admin/admin_settings.h"
#include "ui/admin/notices_admin.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/placeholders.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/admin_mode.h"
#include "ui/management/branches.h"
#include "ui/management/cycle.h"
#include "ui/management/overruns.h"
#include "ui/management/people.h"
#include "ui/management/ranking.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace ui {

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

Destinations buildAdmin()
{
    Destinations d;
    d << destination(S("space_dashboard_outlined"), S("home_rounded"), S("الرئيسية"), true,
                      [] { return new AdminDashboard; });
    d << destination(S("storefront_outlined"), S("storefront_rounded"), S("فروع المبيعات"), true,
                      [] { return new BranchesPage; });
    d << destination(S("leaderboard_outlined"), {}, S("ترتيب المبيعات"), false,
                      [] { return new RankingPage; });
    d << destination(S("donut_large_outlined"), {}, S("النسبة الشهرية"), false,
                      [] { return new CyclePage; });
    d << destination(S("groups_outlined"), {}, S("القرّاء والأمناء"), false,
                      [] { return new PeoplePage; });
    d << destination(S("report_outlined"), {}, S("التجاوزات"), false, [] { return new OverrunsAdminPage; },
                      true, admin_dashboard::setAdminOverrun);
    d << destination(S("campaign_outlined"), S("campaign_rounded"), S("التبليغات"), true,
                      [] { return new NoticesAdminPage; });
    d << destination(S("manage_accounts_outlined"), {}, S("حسابات الأفرع"), false,
                      [] { return new AccountsPage; });
    d << destination(S("settings_outlined"), S("settings_rounded"), S("الإعدادات"), true,
                      [] { return new AdminSettingsPage; });
    return d;
}

// Keeps a dialog open against taps outside its panel and Esc: new
// credentials are shown once, so only the button may close them.
class StayOpen : public QObject
{
public:
    StayOpen(OverlayDialog *dialog)
        : QObject(dialog)
        , m_dialog(dialog)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_dialog)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *m = static_cast<QMouseEvent *>(event);
            return !m_dialog->panel()->geometry().contains(m->position().toPoint());
        }
        if (event->type() == QEvent::KeyPress)
            return static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
        return false;
    }

private:
    OverlayDialog *m_dialog;
};

// One line of the dialog: caption, the value large and selectable, copy.
QWidget *line(OverlayDialog *dlg, const QString &caption, const QString &value, const QString &name)
{
    const Palette &p = PaletteOf::pal();
    auto *row = new QWidget(dlg->panel());
    row->setObjectName(name);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(10);
    auto *cap = new QLabel(caption, row);
    cap->setObjectName(QStringLiteral("caption"));
    cap->setFixedWidth(96);
    cap->setFont(theme::current().font(14, QFont::DemiBold));
    cap->setStyleSheet(QStringLiteral("color: %1;").arg(p.muted.name(QColor::HexArgb)));
    auto *val = new QLabel(value, row);
    val->setObjectName(QStringLiteral("value"));
    val->setTextFormat(Qt::PlainText);
    QFont f = theme::current().font(22, QFont::Black);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    val->setFont(f);
    val->setLayoutDirection(Qt::LeftToRight);
    // Written left to right, standing at the line's end (the left).
    val->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    val->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    val->setCursor(Qt::IBeamCursor);
    val->setStyleSheet(QStringLiteral("color: %1;").arg(p.ink.name(QColor::HexArgb)));
    auto *copy = iconButton(QStringLiteral("content_copy"), 20, row);
    copy->setObjectName(QStringLiteral("copy"));
    copy->setToolTip(S("نسخ"));
    copy->setAccessibleName(S("نسخ ") + caption);
    copy->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(copy, &QPushButton::clicked, row, [row, caption, value] {
        QApplication::clipboard()->setText(value);
        showSnack(row, S("نُسخ ") + caption);
    });
    h->addWidget(cap);
    h->addWidget(val, 1);
    h->addWidget(copy);
    return row;
}

} // namespace

AdminPage::AdminPage(QWidget *parent)
    : Shell(&admin_home::adminDestinations(), admin_home::adminSplit, parent)
{
    setObjectName(QStringLiteral("AdminPage"));
}

namespace admin_home {
const Destinations &adminDestinations()
{
    static const Destinations list = buildAdmin();
    return list;
}
} // namespace admin_home

namespace admin_page {

QString defaultNote()
{
    return S("سلّم اسم المستخدم والرمز للفرع. الرمز لا يظهر مرة ثانية؛ إذا ضاع يُولَّد رمز جديد.");
}

QCoro::Task<> showCredentials(QWidget *context, Credentials credentials, QString title, std::optional<QString> note)
{
    if (!context)
        co_return;
    // Over the routes when there are any, so the update gate covers it too.
    QWidget *host = context->window();
    for (QWidget *w = context; w; w = w->parentWidget())
        if (w->property("overlayHost").toBool()) {
            host = w;
            break;
        }
    auto *dlg = new OverlayDialog(host, OverlayDialog::Kind::Dialog, title);
    dlg->setObjectName(QStringLiteral("CredentialsDialog"));
    new StayOpen(dlg);
    dlg->panel()->setMaximumWidth(420);
    dlg->body()->addWidget(line(dlg, S("اسم المستخدم"), credentials.username, QStringLiteral("usernameLine")));
    dlg->body()->addWidget(line(dlg, S("الرمز"), credentials.code, QStringLiteral("codeLine")));
    dlg->body()->addSpacing(12);
    auto *noteLabel = new QLabel(note.value_or(defaultNote()), dlg->panel());
    noteLabel->setObjectName(QStringLiteral("note"));
    noteLabel->setWordWrap(true);
    noteLabel->setMinimumWidth(qMin(340, host->width() - 96));
    noteLabel->setFont(theme::current().font(13.5));
    noteLabel->setStyleSheet(QStringLiteral("color: %1;").arg(PaletteOf::pal().muted.name(QColor::HexArgb)));
    dlg->body()->addWidget(noteLabel);
    dlg->body()->addSpacing(20);
    auto *done = new QPushButton(S("تم"), dlg->panel());
    done->setObjectName(QStringLiteral("close"));
    done->setCursor(Qt::PointingHandCursor);
    done->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(done);
    dlg->body()->addLayout(row);
    QObject::connect(done, &QPushButton::clicked, dlg, [dlg] { dlg->finish(true); });
    dlg->present();
    done->setFocus();
    co_await async::awaitSignal(dlg, &OverlayDialog::finished);
}

} // namespace admin_page

} // namespace ui
