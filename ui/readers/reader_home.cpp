/*
 * Builds the reader's home: a welcome piece, a banner for unseen refusals and a grid of five cards
 * that open other pages. One ReaderFigures value drives it all, through build() the first time and
 * update() when the content can be kept. Both take the card contents from cardSpecs(), whose order
 * is the link between a card, its page and its later updates. Pages are created only when a card
 * or the banner is tapped.
 */
#include "ui/readers/reader_home.h"
#include "ui/frame/amounts.h"
#include "ui/frame/session_notice.h"
#include "ui/readers/home_card.h"
#include "ui/readers/reader_collection_page.h"
#include "ui/readers/reader_edits_page.h"
#include "ui/readers/reader_statements_page.h"
#include "ui/readers/refused_bills_page.h"
#include "ui/readers/welcome.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/kept_paint.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/widgets.h"
#include "ui/readers/reader_app.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace ui {

using models::PayKind;

// ---- ReaderHome ------------------------------------------------------------------------------

namespace {

// What one card shows. The icon and title are fixed when the card is built; update() passes on
// only the value, subtitle, colour and badge.
struct CardSpec
{
    QString icon, title, value, subtitle;
    QColor color;
    int badge;
};

// The order is a contract: build() pairs entry i with targets[i], and update() writes entry i to
// card i. Adding, removing or moving an entry means changing the targets and the count of 5 in
// update() too.
QList<CardSpec> cardSpecs(const ReaderFigures &f)
{
    const Palette &pal = PaletteOf::pal();
    // Three waiting bills give "3" and the waiting text; a count of 0 gives the card's own
    // fallback text.
    const auto waiting = [](const models::BillSums &s, const QString &none) {
        return s.count > 0 ? QString::number(s.count) + u" قائمة بانتظار الإرسال"_s : none;
    };
    return {
        {QStringLiteral("today_rounded"), u"جباية اليوم"_s, format::moneyIqd(f.unsentCash.total()),
         waiting(f.unsentCash, u"لا توجد قوائم بانتظار الإرسال"_s), f.overrun ? pal.danger : pal.success, 0},
        {QStringLiteral("credit_card_rounded"), u"الدفع الإلكتروني"_s, format::moneyIqd(f.unsentElectronic.total()),
         waiting(f.unsentElectronic, u"كشوفاته مستقلة"_s), pal.accent, 0},
        {QStringLiteral("folder_copy_outlined"), u"كشوفاتي"_s, f.months > 0 ? QString::number(f.months) + u" شهر"_s : u"—"_s,
         u"اختر الشهر ثم اليوم — معاينة وطباعة"_s, pal.accent2, 0},
        {QStringLiteral("block_rounded"), u"القوائم المرفوضة"_s, QString::number(f.refused),
         f.refusedUnseen > 0 ? QString::number(f.refusedUnseen) + u" جديدة"_s : u"مع سبب الرفض"_s, pal.danger,
         f.refusedUnseen},
        {QStringLiteral("edit_note_rounded"), u"القوائم المعدّلة"_s, QString::number(f.edits),
         f.newAuditorEdits > 0 ? QString::number(f.newAuditorEdits) + u" جديدة من مدقق الحاسبة"_s
                               : u"تعديلاتك وتعديلات المدقق"_s,
         pal.warn, f.newAuditorEdits},
    };
}

// The refused banner: a danger-tinted card.
class Banner : public QWidget
{
public:
    // Sets the fixed look once and leaves the wording to set(), which update() calls as well, so
    // the first and later texts cannot differ.
    Banner(const ReaderFigures &f, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("RefusedBanner"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        tapWith(this, std::move(onTap));
        auto *row = new QHBoxLayout(this);
        // The icon at the start (right), the chevron at the end.
        row->setContentsMargins(40, 12, 56, 12);
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        m_title = new QLabel(this);
        m_title->setObjectName(QStringLiteral("BannerTitle"));
        m_title->setTextFormat(Qt::PlainText);
        m_title->setFont(theme::current().font(15, QFont::Bold));
        tone(m_title, "danger");
        m_reason = new QLabel(this);
        m_reason->setObjectName(QStringLiteral("BannerReason"));
        m_reason->setTextFormat(Qt::PlainText);
        m_reason->setWordWrap(true);
        m_reason->setFont(theme::current().font(13));
        tone(m_reason, "muted");
        col->addWidget(m_title);
        col->addWidget(m_reason);
        row->addLayout(col, 1);
        restyle(this);
        set(f);
    }
    // Changes the texts only. Whether the banner shows is up to the caller, which must compare
    // refusedUnseen with 0 itself.
    void set(const ReaderFigures &f)
    {
        m_title->setText(u"رُفضت "_s + QString::number(f.refusedUnseen) + u" قائمة"_s);
        m_reason->setText(f.newestReason);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Palette &pal = PaletteOf::pal();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = theme::rr(16);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(hasFocus() ? pal.accent : theme::alpha(pal.danger, 0.35), hasFocus() ? 2 : 1));
        p.setBrush(pal.card);
        p.drawRoundedRect(box, r, r);
        // The tint is laid over the card colour in a second pass, so the banner keeps the same
        // base as the other cards.
        p.setBrush(theme::alpha(pal.danger, 0.12));
        p.drawRoundedRect(box, r, r);
        const bool rtl = isRightToLeft();
        // These places must agree with the layout margins. Right to left, the icon covers width -
        // 46 to width - 16, 10 pixels clear of the text, which ends at width - 56. The chevron
        // covers 10 to 34, inside the left margin of 40.
        icons::draw(p, QRectF(rtl ? width() - 46 : 14, (height() - 30) / 2.0, 30, 30), QStringLiteral("block"),
                    pal.danger, 26);
        icons::draw(p, QRectF(rtl ? 10 : width() - 34, (height() - 24) / 2.0, 24, 24),
                    rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"), pal.muted, 22);
    }

private:
    QLabel *m_title;
    QLabel *m_reason;
};

} // namespace

ReaderHome::ReaderHome(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ReaderHome"));
    setWindowTitle(u"الرئيسية"_s);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // make() may return null, in which case the page starts with the builder's content.
    if (QWidget *notice = session_notice::make(this))
        col->addWidget(notice);
    // Given both callbacks, the builder can refresh the existing content through update(), whose
    // false result says that it cannot be reused.
    m_builder = RepoBuilder::ofSync<ReaderFigures>(
        [] { return ReaderFigures::load(); },
        [this](QWidget *parent, const ReaderFigures &f) { return build(parent, f); },
        [this](QWidget *content, const ReaderFigures &f) { return update(content, f); }, this);
    // Bills, days, edits, and the settings (the book, the seen marks, the refused log).
    m_builder->setTables({QStringLiteral("bills"), QStringLiteral("reader_days"), QStringLiteral("bill_edits"),
                          QStringLiteral("settings")});
    col->addWidget(m_builder);
}

// Looked up in the widget tree on each call, so it is null while no content is built; a kept
// pointer could outlive the content.
Welcome *ReaderHome::welcome() const { return findChild<Welcome *>(); }

QList<HomeCard *> ReaderHome::cards() const { return findChildren<HomeCard *>(); }

QWidget *ReaderHome::banner() const
{
    // isHidden() tells whether the banner itself was hidden, so the answer holds even while the
    // window is not on screen. isVisible() would also be false then.
    QWidget *b = findChild<QWidget *>(QStringLiteral("RefusedBanner"));
    return b && !b->isHidden() ? b : nullptr;
}

QWidget *ReaderHome::build(QWidget *parent, const ReaderFigures &f)
{
    const auto [scroll, column, col] = scrollBody(parent, QStringLiteral("ReaderHomeScroll"),
                                                  {16, 16, 16, barRoom(this) + 30}, 14, ScrollGround::clear, 720);
    col->addWidget(new Welcome(f, column));
    // The tap callbacks hold this guarded pointer, which turns null when the page is destroyed, so
    // a late tap does nothing.
    QPointer<ReaderHome> home(this);
    // Turns a page maker into a tap callback. The page is made inside the callback, so building
    // the home creates none of them and each tap gets a new one.
    const auto opener = [home](std::function<QWidget *()> make) {
        return [home, make] {
            if (home)
                (void)reader_app::open(home, make());
        };
    };
    // Always there, shown only while refusals are unseen: its coming and
    // going never rebuilds the page.
    auto *banner = new Banner(f, opener([] { return new RefusedBillsPage; }), column);
    // Set explicitly for both cases, as a child widget would otherwise appear together with its
    // parent.
    banner->setVisible(f.refusedUnseen > 0);
    col->addWidget(banner);
    auto *grid = new QWidget(column);
    grid->setObjectName(QStringLiteral("HomeCards"));
    auto *g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(10);
    // Same order as cardSpecs(): unsent cash, unsent electronic, statements, refused bills, edits.
    // The loop below indexes this array by spec, so it must be at least as long as the spec list.
    const std::function<QWidget *()> targets[] = {
        [] { return new ReaderCollectionPage(PayKind::cash); },
        [] { return new ReaderCollectionPage(PayKind::electronic); },
        [] { return new ReaderStatementsPage(PayKind::cash); },
        [] { return new RefusedBillsPage; },
        [] { return new ReaderEditsPage; },
    };
    const QList<CardSpec> specs = cardSpecs(f);
    for (int i = 0; i < specs.size(); ++i) {
        const CardSpec &s = specs[i];
        auto *card = new HomeCard(s.icon, s.title, s.value, s.subtitle, s.color, opener(targets[i]), s.badge, grid);
        // Two to a row; an odd last card takes the whole row.
        const bool lastOdd = i == specs.size() - 1 && specs.size() % 2 == 1;
        // With five cards, card 3 goes to row 1, column 1. Card 4 is the last of an odd count and
        // goes to row 2, column 0, across both columns.
        g->addWidget(card, i / 2, lastOdd ? 0 : i % 2, 1, lastOdd ? 2 : 1);
    }
    // Equal stretch shares spare width evenly, so a longer text in one column does not by itself
    // claim it.
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    col->addWidget(grid);
    // Takes the spare height, keeping the pieces at the top of a tall window.
    col->addStretch(1);
    return scroll;
}

bool ReaderHome::update(QWidget *content, const ReaderFigures &f)
{
    // Always in place (focus and scroll stay); each piece repaints only
    // when what it shows changed.
    Welcome *w = content->findChild<Welcome *>();
    // Banner has no Q_OBJECT, so it cannot be searched for by type. The cast rests on the object
    // name alone, which no other widget in the content may use.
    auto *banner = static_cast<Banner *>(content->findChild<QWidget *>(QStringLiteral("RefusedBanner")));
    const QList<HomeCard *> cards = content->findChildren<HomeCard *>();
    // Checks everything before touching anything, so a false result leaves the content unchanged.
    // It also keeps the index below within the five cards.
    if (!w || !banner || cards.size() != 5)
        return false;
    w->set(f);
    banner->set(f);
    // Equality here means the state is wrong: hidden with 2 unseen is true == true, so the banner
    // is shown. Hidden with 0 unseen is true == false, and nothing is touched.
    if (banner->isHidden() == (f.refusedUnseen > 0))
        banner->setVisible(f.refusedUnseen > 0);
    // findChildren() returns siblings in child order, which is the order build() created the cards
    // in, so index i means the same card in both lists. Raising or lowering a card would change
    // that order.
    const QList<CardSpec> specs = cardSpecs(f);
    for (int i = 0; i < 5; ++i)
        cards[i]->set(specs[i].value, specs[i].subtitle, specs[i].color, specs[i].badge);
    return true;
}

} // namespace ui
