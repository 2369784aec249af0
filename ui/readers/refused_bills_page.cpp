#include "ui/readers/refused_bills_page.h"
#include "data/records/models.h"
#include "ui/readers/reader_page_parts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/floating_button.h"
#include "ui/frame/motion.h"
#include "ui/frame/page_body.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/widgets.h"
#include "ui/readers/bill_tile.h"
#include "ui/readers/edit_tile.h"
#include "ui/readers/reader_app.h"
#include "ui/readers/reader_day_tile.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

using namespace reader_page_parts;

namespace {

QString hhmm(const QDateTime &t)
{
    return format::two(t.time().hour()) + QLatin1Char(':') + format::two(t.time().minute());
}

// A card with an avatar, a title and a subtitle.
class NoteCard : public QWidget
{
public:
    NoteCard(const QString &icon, const QColor &tint, const QString &title, const QString &subtitle, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_tint(tint)
    {
        setObjectName(QStringLiteral("RefusedCard"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 62, 12); // the avatar at the start (right)
        auto *col = new QVBoxLayout;
        col->setSpacing(4);
        auto *t = line(title, 15, QFont::Bold, "ink", this);
        t->setObjectName(QStringLiteral("CardTitle"));
        auto *s = line(subtitle, 13, QFont::Normal, "muted", this);
        s->setObjectName(QStringLiteral("CardSubtitle"));
        col->addWidget(t);
        col->addWidget(s);
        row->addLayout(col, 1);
        restyle(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Palette &pal = PaletteOf::pal();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = theme::rr(16);
        p.setPen(QPen(pal.cardBorder, 1));
        p.setBrush(pal.card);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        // The avatar at the start edge.
        const QRectF a(isRightToLeft() ? width() - 14 - 40 : 14, 14, 40, 40);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::alpha(m_tint, 0.15));
        p.drawEllipse(a);
        icons::draw(p, a, m_icon, m_tint, 22);
    }

private:
    QString m_icon;
    QColor m_tint;
};

} // namespace

// ---- RefusedBillsPage -------------------------------------------------------------------------

RefusedBillsPage::RefusedBillsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RefusedBillsPage"));
    setWindowTitle(u"القوائم المرفوضة"_s);
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new PageAppBar(u"القوائم المرفوضة"_s, this));
    m_builder = RepoBuilder::ofSync<QList<models::RefusedBill>>(
        [] { return Repo::instance().refusedLog(); },
        [this](QWidget *parent, const QList<models::RefusedBill> &log) -> QWidget * {
            if (log.isEmpty())
                return new EmptyState(QStringLiteral("verified_outlined"), u"لم تُرفض أي قائمة"_s, QString(), parent);
            auto *list = new PagedListView(
                int(log.size()), 0,
                [log](QWidget *p, int i) -> QWidget * {
                    const models::RefusedBill &r = log.at(i);
                    const QDateTime t = r.at.toLocalTime();
                    return new NoteCard(QStringLiteral("block"), PaletteOf::pal().danger,
                                        u"القائمة "_s + format::isolate(r.accountNo) + u" — "_s + format::moneyInText(r.amount),
                                        u"السبب: "_s + r.reason + QLatin1Char('\n') +
                                            format::dayLabel(format::dayKey(t.date())) + QLatin1Char(' ') + hhmm(t),
                                        p);
                },
                [](QWidget *p, int) -> QWidget * {
                    auto *gap = new QWidget(p);
                    gap->setFixedHeight(10);
                    return gap;
                },
                QMargins(16, 12, 16, barRoom(this) + 30));
            return new PageBody(list, 720, parent);
        },
        this);
    // The log is a setting.
    m_builder->setTables({QStringLiteral("settings")});
    col->addWidget(m_builder, 1);
}

void RefusedBillsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_marked)
        return;
    m_marked = true;
    // After the first frame, never inside a load: the write notifies and
    // every reader screen reloads.
    QTimer::singleShot(0, this, [] {
        try {
            Repo::instance().markRefusedSeen();
        } catch (...) {
            (void)failureText(std::current_exception());
        }
    });
}

} // namespace ui
