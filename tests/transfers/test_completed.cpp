/*
 * Checks the list of completed transfers: the empty state, paging by ten, the figures on a card
 * and the statement its button opens. A test first stores transfers, either through
 * `storedTransfer` or by making content ready and calling `repo.transfer`, and then calls `open()`
 * for one book. The cards are read in the order shown, newest first. What is written while the tab
 * is open reaches it after `repo.notify()` and `settle()`.
 */
#include "transfers_fixture.h"

#include "ui/frame/empty_state.h"
#include "ui/frame/more_button.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/transferred_tag.h"
#include "ui/transfers/completed_transfer_card.h"
#include "ui/transfers/completed_transfers.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

using models::Channel;
using models::TransferScope;
using ui::Completed;

class CompletedTest : public TransfersTest
{
public:
    // Sets `tab`, which the tests use from then on. Transfers stored before the call are there at
    // the first look.
    Completed *open(TransferScope scope = TransferScope::cash)
    {
        QWidget *w = window(1360, 900);
        tab = new Completed(scope, w);
        tab->resize(w->size());
        tab->show();
        settle();
        return tab;
    }
    // A card's figures as "label=value", then its first line.
    static QStringList figures(ui::CompletedTransferCard *card)
    {
        // The result holds one plain text per label, in child order. The large total comes first,
        // then each name followed by its value, so a caller finds a value one place after its
        // name.
        QStringList out;
        for (QLabel *l : card->findChildren<QLabel *>())
            out << l->text().remove(QChar(0x200F)); // the mark that keeps amounts on the reading side
        return out;
    }
    // Null until `open()` has run.
    Completed *tab = nullptr;
};

TEST_F(CompletedTest, NoTransferShowsTheEmptyState)
{
    // The stored transfer belongs to the electronic book, so the empty cash tab also shows that
    // books are kept apart.
    storedTransfer(TransferScope::electronic, QStringLiteral("2026-03-01"));
    open();
    EXPECT_EQ(tab->list(), nullptr);
    auto *empty = tab->builder()->content();
    ASSERT_TRUE(qobject_cast<ui::EmptyState *>(empty));
    QStringList texts;
    for (QLabel *l : empty->findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(u"لا يوجد ترحيل مكتمل بعد"_s));
}

TEST_F(CompletedTest, TenAtATimeNewestFirst)
{
    QStringList ids;
    // Prepending while the dates rise leaves `ids` newest first, the order the cards should have:
    // 23 February at the front, 1 February at the end.
    for (int i = 0; i < 23; ++i)
        ids.prepend(storedTransfer(TransferScope::cash, QStringLiteral("2026-02-%1").arg(i + 1, 2, 10, QLatin1Char('0'))));
    open();
    struct Step
    {
        int cards;
        QString more; // empty: no button
    };
    // Of 23 transfers 10 are shown and 13 remain, then 20 and 3, then all 23. The button offers
    // the smaller of ten and what remains.
    const QList<Step> steps{{10, u"عرض 10 أخرى — المتبقي 13"_s}, {20, u"عرض 3 أخرى — المتبقي 3"_s}, {23, {}}};
    for (const Step &step : steps) {
        EXPECT_EQ(tab->cards().size(), step.cards);
        // Null once nothing is left to show. It is asked for again at each step, since the last
        // press may have replaced or removed it.
        ui::MoreButton *more = tab->list()->moreButton();
        EXPECT_EQ(more ? more->text() : QString(), step.more);
        if (more)
            more->press();
        settle();
    }
    EXPECT_EQ(tab->cards().first()->transfer().id, ids.first());
    EXPECT_EQ(tab->cards().last()->transfer().id, ids.last());
    // A new transfer arrives at the top; the cards shown stay shown.
    const QString newest = storedTransfer(TransferScope::cash, QStringLiteral("2026-03-05"));
    repo.notify();
    settle();
    // 24 and not 10: a reload keeps the length the user has paged to and adds the new card.
    EXPECT_EQ(tab->cards().size(), 24);
    EXPECT_EQ(tab->cards().first()->transfer().id, newest);
}

TEST_F(CompletedTest, CardsShowWhatTheTransferHolds)
{
    // Two transfers of one day: the later one stands first.
    readyCost(5);
    const QString costsOnly = repo.transfer(TransferScope::cash, QStringLiteral("2026-03-04"));
    // Both transfers carry the same date, so the clock has to move on for the later one to be told
    // from the earlier.
    clock->advance(5000);
    readySheet(Channel::cash, "2026-03-04", {{"a", 12000, 3000}});
    const QString later = repo.transfer(TransferScope::cash, QStringLiteral("2026-03-04"));
    open();
    ASSERT_EQ(tab->cards().size(), 2);
    EXPECT_EQ(tab->cards().at(0)->transfer().id, later);
    // Taken by value, because its number is needed again after more events have run.
    const models::Transfer t = tab->cards().at(1)->transfer();
    EXPECT_EQ(t.id, costsOnly);
    // With a cost alone the total equals the costs, 25,000, while the collected amounts and the
    // days are both 0.
    EXPECT_EQ(figures(tab->cards().at(1)),
              (QStringList{u"25,000 د.ع"_s, u"مبالغ الجباية"_s, u"0"_s, u"الكلف"_s, u"25,000"_s, u"الأيام"_s, u"0"_s,
                           u"رقم الترحيل"_s, t.number()}));
    EXPECT_EQ(tab->cards().at(1)->findChild<ui::TransferredTag *>()->text(), u"تاريخ الترحيل: الأربعاء 2026/03/04"_s);
    // 12,000 and 3,000 of one reader add up to 15,000. `mid(0, 3)` leaves the other figures out of
    // the comparison.
    EXPECT_EQ(figures(tab->cards().at(0)).mid(0, 3), (QStringList{u"15,000 د.ع"_s, u"مبالغ الجباية"_s, u"15,000"_s}));

    // The statement of the transfer, with its number.
    tab->cards().at(1)->findChild<QPushButton *>(QStringLiteral("PrintTransfer"))->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return opened.size() == 1; }));
    // Title, intro and info values are joined, so the test holds wherever in the statement the
    // number is printed.
    QString all = opened.first().title + opened.first().intro;
    for (const reports::InfoPair &p : opened.first().info)
        all += p.second;
    EXPECT_TRUE(all.contains(t.number())) << all.toStdString();
    shot(m_window.get(), QStringLiteral("completed_1360_light"));
}

TEST_F(CompletedTest, ElectronicTransferCountsBothSheets)
{
    readySheet(Channel::eReaders, "2026-03-04", {{"a", 1000}});
    // `listSheet` leaves its sheet open, so it has to be marked ready here. `readySheet` above
    // does that itself.
    repo.setSheetReady(listSheet(Channel::ePayments, "2026-03-04", 500), true);
    repo.transfer(TransferScope::electronic, QStringLiteral("2026-03-04"));
    open(TransferScope::electronic);
    ASSERT_EQ(tab->cards().size(), 1);
    const QStringList f = figures(tab->cards().first());
    // Both sheets are of 4 March, yet the figure is 2: it counts sheets, not different dates.
    EXPECT_EQ(f.at(f.indexOf(u"الأيام"_s) + 1), u"2"_s);
    EXPECT_EQ(f.first(), u"1,500 د.ع"_s);
}
