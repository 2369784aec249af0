// The home's cards keep their painted face: after a change of look, size,
// content or focus the kept picture must be what a card built afresh in that
// state shows, never the picture of an earlier state. The week's bars keep
// theirs the same way.
#include "frame_fixture.h"

#include "core/format.h"
#include "ui/home/section_card.h"
#include "ui/home/today.h"
#include "ui/home/month_card.h"
#include "ui/home/week_bars.h"

#include <QTest>

#include <functional>

using testing_support::localMicros;
using ui::HomeSection;
using ui::WeekBars;

namespace {

class KeptCards : public StillFrameTest
{
protected:
    void SetUp() override
    {
        StillFrameTest::SetUp();
        clock->set(localMicros(2026, 3, 11));
    }
};

// The widget's own painting, without its children (their colours are set
// when they are built).
QImage picture(QWidget *w)
{
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), {});
    return img;
}

WeekBars::Days week(qint64 today)
{
    WeekBars::Days days;
    for (int i = 0; i < 7; ++i)
        days << qMakePair(format::addDays(QStringLiteral("2026-03-05"), i), i == 6 ? today : 100000 * (i + 1));
    return days;
}

HomeSection section(int code)
{
    HomeSection s;
    s.code = code;
    s.title = QStringLiteral("الجباية اليومية");
    s.subtitle = QStringLiteral("مبالغ قارئي المقياس النقدية");
    s.icon = code > 200 ? QStringLiteral("credit_card") : QStringLiteral("payments");
    s.badge = QStringLiteral("اليوم");
    s.count = 557000;
    s.money = true;
    return s;
}

} // namespace

TEST_F(KeptCards, KeptFaceMatchesAFreshCard)
{
    struct State
    {
        bool dark = false;
        bool formal = false;
        QSize size{480, 230};
        qint64 amount = 150000; // today's figures
        int code = 1;           // the section card's code
        bool focus = false;
    };
    // Each step changes one thing of the state before it.
    const std::function<void(State &)> steps[] = {
        [](State &) {},
        [](State &s) { s.dark = true; },
        [](State &s) { s.formal = true; },
        [](State &s) { s.size = {420, 250}; },
        [](State &s) { s.amount = 920000; },
        [](State &s) { s.code = 201; },
        [](State &s) { s.focus = true; },
        [](State &s) {
            s.dark = false;
            s.formal = false;
        },
    };
    struct Card
    {
        const char *name;
        std::function<QWidget *(const State &, QWidget *)> make;
        std::function<void(QWidget *, const State &)> feed;
    };
    const auto stats = [](const State &s) {
        models::HomeStats st;
        st.todayCash = s.amount;
        st.todayElectronic = s.amount / 3;
        return st;
    };
    const Card cards[] = {
        {"Today", [&](const State &s, QWidget *parent) { return new ui::Today(stats(s), parent); },
         [&](QWidget *w, const State &s) { static_cast<ui::Today *>(w)->setStats(stats(s)); }},
        {"MonthCycleCard",
         [](const State &s, QWidget *parent) {
             return new ui::MonthCycleCard(false, false, week(s.amount), {{"2026-03-02", s.amount * 4}}, parent);
         },
         [](QWidget *w, const State &s) {
             static_cast<ui::MonthCycleCard *>(w)->setData(false, false, week(s.amount), {{"2026-03-02", s.amount * 4}});
         }},
        {"WeekBars", [](const State &s, QWidget *parent) { return new WeekBars(week(s.amount), false, s.code > 200, parent); },
         [](QWidget *w, const State &s) { static_cast<WeekBars *>(w)->setDays(week(s.amount), false, s.code > 200); }},
        {"SectionCard", [](const State &s, QWidget *parent) { return new ui::SectionCard(section(s.code), 1, parent); },
         [](QWidget *w, const State &s) { static_cast<ui::SectionCard *>(w)->setSection(section(s.code)); }},
    };
    for (const Card &card : cards) {
        State state;
        applyLook(false, false);
        QWidget *host = window(600, 400);
        QWidget *kept = card.make(state, host);
        for (const auto &step : steps) {
            step(state);
            applyLook(state.dark, state.formal);
            kept->resize(state.size);
            card.feed(kept, state);
            kept->show();
            if (state.focus)
                kept->setFocus();
            QCoreApplication::processEvents();
            picture(kept); // paints once more from what is kept
            const QImage shown = picture(kept);

            QWidget *fresh = card.make(state, host);
            fresh->resize(state.size);
            fresh->show();
            if (state.focus)
                fresh->setFocus();
            QCoreApplication::processEvents();
            EXPECT_TRUE(shown == picture(fresh))
                << card.name << " dark " << state.dark << " formal " << state.formal << " " << state.size.width()
                << "x" << state.size.height() << " amount " << state.amount << " code " << state.code << " focus "
                << state.focus;
            delete fresh;
            if (state.focus)
                kept->setFocus();
        }
        m_window.reset();
    }
}

// A repaint of part of a card (what Qt asks when a figure at the top and a
// bar at the bottom changed) copies from the kept face exactly what a whole
// repaint shows there, and nothing outside the part.
TEST_F(KeptCards, PartOfAKeptFaceIsWhatTheWholeFaceShowsThere)
{
    applyLook(false, false);
    QWidget *host = window(600, 400);
    const std::pair<const char *, QWidget *> cards[] = {
        {"Today", new ui::Today(models::HomeStats{}, host)},
        {"MonthCycleCard", new ui::MonthCycleCard(false, false, week(150000), {{"2026-03-02", 600000}}, host)},
        {"SectionCard", new ui::SectionCard(section(1), 1, host)},
    };
    QRegion many; // more pieces than are copied one by one
    for (int i = 0; i < 40; ++i)
        many += QRect(4 + (i % 10) * 30, 4 + (i / 10) * 30, 9, 7);
    const struct
    {
        const char *name;
        QRegion part;
    } parts[] = {
        {"one rectangle", QRegion(30, 20, 120, 40)},
        {"three far apart", QRegion(2, 2, 40, 12) + QRegion(200, 60, 90, 30) + QRegion(10, 150, 300, 18)},
        {"many pieces", many},
    };
    for (const auto &[name, card] : cards) {
        card->resize(360, 190);
        card->show();
        QCoreApplication::processEvents();
        const QImage whole = picture(card);
        for (const auto &part : parts) {
            QImage img(card->size(), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            const QRegion inside = part.part & card->rect();
            // render() puts the part's top left at the offset given.
            card->render(&img, inside.boundingRect().topLeft(), part.part, {});
            int wrong = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QRgb want = inside.contains(QPoint(x, y)) ? whole.pixel(x, y) : 0;
                    wrong += img.pixel(x, y) != want;
                }
            EXPECT_EQ(wrong, 0) << name << ", " << part.name;
        }
    }
    m_window.reset();
}
