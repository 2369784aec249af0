// The branch's notices: the list with its new marks, the bell and the banner.
#include "frame_fixture.h"

#include "ui/home/notices.h"
#include "ui/home/notice_banner.h"
#include "ui/home/notice_bell.h"
#include "ui/home/notice_card.h"

#include <QJsonArray>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>

using ui::NoticeBanner;
using ui::NoticeBell;
using ui::NoticeCard;
using ui::NoticesPage;

namespace {

// These tests feed the page, the bell and the banner through settings: cache() writes N rows as
// JSON under notices_cache, and the widgets take their content from there instead of being handed
// it. A write while a widget is open is expected to show in it at once. The fixture sets branch_id
// to b1, under which opening a page marks its notices read in that same cache, so a bell or banner
// that should still count them is built first. Tests that need the rows to stay unread blank
// branch_id before they build a page.
struct N
{
    const char *id;
    const char *kind;
    // The defaults let a row give just its id and kind: {"b", "general"} is an unread notice
    // outside the overruns.
    bool read = false;
    bool overruns = false;
    const char *title = "تبليغ";
    // Not blank by default, so a row that tests a missing body has to pass "" itself.
    const char *body = "نص";
};

class Notices : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        set(QStringLiteral("branch_id"), QStringLiteral("b1"));
    }
    // The cache as a synchronisation writes it, newest first.
    void cache(const QList<N> &list)
    {
        QJsonArray a;
        // The minutes count down so that list order is also time order: the first row gets 08:59,
        // the second 08:58. They are not padded, so the times stay well formed for lists of up to
        // 50 rows.
        int minute = 59;
        for (const N &n : list)
            a.append(QJsonObject{{"id", n.id},
                                 {"kind", n.kind},
                                 {"read", n.read},
                                 {"overruns", n.overruns},
                                 {"title", QString::fromUtf8(n.title)},
                                 {"body", QString::fromUtf8(n.body)},
                                 {"created_at", QStringLiteral("2026-03-05T08:%1:00Z").arg(minute--)}});
        set(QStringLiteral("notices_cache"), QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)));
    }
    static QStringList titles(const NoticesPage &page)
    {
        QStringList out;
        // cards() hands out plain QWidget pointers; the cast holds only while the page puts
        // nothing but NoticeCard among them.
        for (QWidget *w : page.cards())
            out << static_cast<NoticeCard *>(w)->title();
        return out;
    }
    static int freshCards(const NoticesPage &page)
    {
        int n = 0;
        // The bool adds as 0 or 1, so this counts the marks the cards show, independently of the
        // ids in page.fresh().
        for (QWidget *w : page.cards())
            n += static_cast<NoticeCard *>(w)->isFresh();
        return n;
    }
};

} // namespace

TEST_F(Notices, OpeningMarksReadButKeepsTheNewMarksWhileOpen)
{
    cache({{"a", "general", false, false, "أ"}, {"b", "late", false, false, "ب"}, {"c", "summons", false, false, "ج"},
           {"d", "report", true, false, "د"}});
    // Built before the page, so the same two objects can be seen going from three unread to none
    // when the page opens.
    NoticeBell bell(false);
    NoticeBanner banner;
    EXPECT_EQ(bell.count(), 3);
    EXPECT_EQ(bell.toolTip(), QStringLiteral("التبليغات — 3 جديد"));
    EXPECT_EQ(banner.lineText(), QStringLiteral("3 تبليغات جديدة من قسم المبيعات"));
    {
        // The inner block ends the page's life, so the second page below opens on a cache in which
        // everything is already read.
        NoticesPage page;
        EXPECT_EQ(titles(page), (QStringList{"أ", "ب", "ج", "د"}));
        EXPECT_EQ(page.fresh(), (QSet<QString>{"a", "b", "c"}));
        EXPECT_EQ(freshCards(page), 3);
        // The marking has reached the cache: bell and banner are quiet.
        EXPECT_EQ(bell.count(), 0);
        EXPECT_EQ(bell.toolTip(), QStringLiteral("التبليغات"));
        EXPECT_TRUE(banner.isHidden());
        EXPECT_EQ(banner.lineText(), QString());
        // Asked again after the cache turned to read: the marks come from what was unread at
        // opening, not from the current cache.
        EXPECT_EQ(freshCards(page), 3);
    }
    NoticesPage again;
    EXPECT_TRUE(again.fresh().isEmpty());
    EXPECT_EQ(freshCards(again), 0);
}

TEST_F(Notices, TheViolationsModeSeesOnlyItsOwn)
{
    // One overruns row and two others, with one unread on each side, so a mode that mixes them up
    // changes both the count and the titles.
    cache({{"o1", "warning", false, true, "تجاوز"}, {"g1", "general", false, false, "عام"},
           {"g2", "report", true, false, "تقرير"}});
    const struct
    {
        const char *mode;
        QStringList titles;
        int unread;
    } cases[] = {
        {"overruns", {"تجاوز"}, 1},
        {"", {"عام", "تقرير"}, 1},
        {"electronic", {"عام", "تقرير"}, 1},
    };
    for (const auto &c : cases) {
        set(QStringLiteral("branch_mode"), QString::fromUtf8(c.mode));
        NoticeBell bell(true);
        NoticeBanner banner;
        EXPECT_EQ(bell.count(), c.unread) << c.mode;
        // The first title is the newest of the mode's own notices and is unread in each case, so
        // it is the one the banner has to show.
        EXPECT_EQ(banner.titleText(), c.titles.first()) << c.mode;
        set(QStringLiteral("branch_id"), QString()); // list without marking
        // Had this page marked its notices, g1 would be read after the second case and the third
        // would count 0 instead of 1.
        NoticesPage page;
        EXPECT_EQ(titles(page), c.titles) << c.mode;
        set(QStringLiteral("branch_id"), QStringLiteral("b1"));
    }
}

TEST_F(Notices, BannerSpeaksOfOneOrSeveralInTheNewestsColour)
{
    const struct
    {
        QList<N> cache;
        QString line, title;
        // In the second case the newest row, r, is already read. The banner must pass over it: it
        // counts a and b, giving 2, and takes title and colour from a. With a single unread notice
        // the line carries no number.
        models::NoticeKind kind;
    } cases[] = {
        {{{"a", "summons", false, false, "<b>استدعاء</b>"}, {"b", "general", true}},
         "تبليغ جديد من قسم المبيعات", "<b>استدعاء</b>", models::NoticeKind::summons},
        {{{"r", "report", true}, {"a", "late", false, false, "تأخر الترحيل"}, {"b", "general"}},
         "2 تبليغات جديدة من قسم المبيعات", "تأخر الترحيل", models::NoticeKind::late},
    };
    for (const auto &c : cases) {
        cache(c.cache);
        NoticeBanner banner;
        EXPECT_FALSE(banner.isHidden());
        EXPECT_EQ(banner.lineText(), c.line);
        EXPECT_EQ(banner.titleText(), c.title);
        EXPECT_EQ(banner.colour(), ui::admin_notices::noticeColor(c.kind));
        // A title that looks like markup stays text.
        for (QLabel *l : banner.findChildren<QLabel *>())
            EXPECT_NE(l->textFormat(), Qt::RichText);
    }
    cache({});
    NoticeBanner none;
    EXPECT_TRUE(none.isHidden());
}

TEST_F(Notices, CardsEmptyBodyEmptyCacheAndArrivals)
{
    set(QStringLiteral("notices_cache"), QStringLiteral("not json"));
    {
        // Text that does not parse gives an empty list, not a failure.
        NoticesPage page;
        EXPECT_TRUE(page.cards().isEmpty());
        // Opened empty: the first notice to arrive is new.
        cache({{"x", "general", false, false, "وصل", ""}});
        // An ASSERT, because the lines below index the first card and must not run on an empty
        // list.
        ASSERT_EQ(page.cards().size(), 1);
        EXPECT_TRUE(static_cast<NoticeCard *>(page.cards()[0])->isFresh());
        EXPECT_FALSE(static_cast<NoticeCard *>(page.cards()[0])->hasBody());
        // Only the sender and the separator are compared; what follows them is left open.
        EXPECT_TRUE(static_cast<NoticeCard *>(page.cards()[0])->footer().startsWith(QStringLiteral("من قسم المبيعات  •  ")));
    }
    // x is stored as read, so the next page opens with a card but with no new marks.
    cache({{"x", "general", true, false, "قديم"}});
    NoticesPage page;
    // Arrives while the page shows a notice: listed, neither new nor marked.
    cache({{"y", "warning", false, false, "جديد وصل"}, {"x", "general", true, false, "قديم"}});
    EXPECT_EQ(titles(page), (QStringList{"جديد وصل", "قديم"}));
    EXPECT_EQ(freshCards(page), 0);
    NoticeBell bell(false);
    // The late arrival is still unread in the cache although it is listed on the open page, so the
    // bell counts it.
    EXPECT_EQ(bell.count(), 1);
}

TEST_F(Notices, KindColoursAndIcons)
{
    using models::NoticeKind;
    for (const bool dark : {false, true}) {
        applyLook(dark, false);
        // Taken after applyLook, so the expected colours belong to the look under test.
        const Palette &p = PaletteOf::pal();
        // The one expected colour that is not a palette entry; late and warning share it and
        // differ by icon alone.
        const QColor orange = QColor::fromRgba(dark ? 0xFFFFA24D : 0xFFD9700A);
        const struct
        {
            NoticeKind kind;
            QColor colour;
            const char *icon;
        } cases[] = {
            {NoticeKind::general, p.accent2, "campaign"},       {NoticeKind::report, p.accent, "description"},
            {NoticeKind::late, orange, "running_with_errors"}, {NoticeKind::warning, orange, "warning_amber"},
            {NoticeKind::summons, p.danger, "gavel"},
        };
        for (const auto &c : cases) {
            EXPECT_EQ(ui::admin_notices::noticeColor(c.kind), c.colour) << int(c.kind);
            EXPECT_EQ(ui::admin_notices::noticeIcon(c.kind), QString::fromUtf8(c.icon));
        }
    }
}

TEST_F(Notices, Shots)
{
    if (!shotsWanted())
        GTEST_SKIP() << "VARNOD_SHOTS not set";
    reduceMotion(true);
    set(QStringLiteral("branch_id"), QString());
    // branch_id is blank here, otherwise the first of the four pages would mark the rows read and
    // the other three shots would show no new ones.
    cache({{"a", "summons", false, false, "استدعاء أمين الصندوق", "يرجى حضور أمين الصندوق إلى قسم المبيعات يوم الأحد"},
           {"b", "late", false, false, "تأخر الترحيل", ""},
           {"c", "report", true, false, "تقرير ورقي مختوم", "إرسال التقرير الشهري مختومًا"},
           {"d", "general", true, false, "<b>إعلان</b>", "نص الإعلان"}});
    for (const bool dark : {false, true}) {
        applyLook(dark, false);
        for (const int width : {1360, 420}) {
            auto *w = window(width, 860);
            auto *col = new QVBoxLayout(w);
            auto *top = new QHBoxLayout;
            // The stretch gives the banner all the width the bell leaves.
            top->addWidget(new NoticeBanner(w), 1);
            top->addWidget(new NoticeBell(false, w));
            col->addLayout(top);
            col->addWidget(new NoticesPage(w), 1);
            w->show();
            shot(w, QStringLiteral("notices-%1-%2").arg(width).arg(dark ? "dark" : "light"));
        }
    }
    reduceMotion(false);
}
