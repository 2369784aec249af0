// A reader's day by keys alone: three bills (one a part payment, one of a
// high-load class), a correction, a deletion and the send. Focus stays in
// the sheet while it is open and comes back to the button that opened it.
#include "reader_fixture.h"

#include "data/store/repo.h"
#include "ui/frame/amount_field.h"
#include "ui/frame/floating_button.h"
#include "ui/readers/bill_tile.h"
#include "ui/readers/confirm_sheet.h"
#include "ui/readers/full_or_part.h"
#include "ui/readers/home_card.h"
#include "ui/readers/reader_collection_page.h"
#include "ui/readers/reader_home.h"
#include "ui/roles/reader_shell.h"

#include <QApplication>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace testing_support;
using models::AccountType;
using models::PayKind;

namespace {

QWidget *focused() { return QApplication::focusWidget(); }

void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *w = focused();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key(k), mods);
    QCoreApplication::processEvents();
}

void typeText(const QString &text)
{
    QTest::keyClicks(focused(), text);
    QCoreApplication::processEvents();
}

class Keyboard : public ReaderTest
{
protected:
    // Tabs until `match` holds for the focused widget; every stop on the
    // way must stay inside `within` when given.
    bool tabTo(const std::function<bool(QWidget *)> &match, QWidget *within = nullptr, int limit = 80)
    {
        for (int i = 0; i < limit; ++i) {
            if (focused() && match(focused()))
                return true;
            QTest::keyClick(focused() ? focused() : m_window.get(), Qt::Key_Tab);
            QCoreApplication::processEvents();
            if (within && focused() && !within->isAncestorOf(focused()) && focused() != within) {
                ADD_FAILURE() << "focus left the sheet for " << focused()->metaObject()->className();
                return false;
            }
        }
        return false;
    }
    static auto named(const char *name)
    {
        return [name](QWidget *w) { return w->objectName() == QLatin1String(name); };
    }
    // The open sheet's overlay (the focus must stay inside it).
    QWidget *overlay(ui::ConfirmSheet *s)
    {
        QWidget *w = s;
        while (w && w->objectName() != QLatin1String("ConfirmBillSheet"))
            w = w->parentWidget();
        return w;
    }
};

} // namespace

TEST_F(Keyboard, ADayByKeysAlone)
{
    ui::ReaderPage *page = shell(420, 900);
    m_window->activateWindow();
    QApplication::setActiveWindow(m_window.get());
    // The home's cash card opens the collection page.
    ASSERT_TRUE(tabTo([](QWidget *w) {
        auto *c = qobject_cast<ui::HomeCard *>(w);
        return c && c->title() == u"جباية اليوم"_s;
    }));
    key(Qt::Key_Return);
    ui::ReaderCollectionPage *collection = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        collection = page->findChild<ui::ReaderCollectionPage *>();
        return collection && collection->isVisible();
    }));

    // First bill: account, amount, Enter.
    ASSERT_TRUE(tabTo(named("FloatingButton")));
    QWidget *add = focused();
    key(Qt::Key_Space);
    {
        ui::ConfirmSheet *s = sheet();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(focused(), s->accountField());
        typeText(QStringLiteral("591234000170"));
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), s->amountField()->edit());
        typeText(QStringLiteral("25000"));
        key(Qt::Key_Return);
    }
    ASSERT_TRUE(waitUntil([] { return Repo::instance().bills().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return focused() == add; }));

    // Second: a part payment, by the arrow on the full/part switch.
    key(Qt::Key_Space);
    {
        ui::ConfirmSheet *s = sheet();
        ASSERT_NE(s, nullptr);
        QWidget *dlg = overlay(s);
        typeText(QStringLiteral("591234000188"));
        key(Qt::Key_Tab);
        typeText(QStringLiteral("10000"));
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), s->fullOrPart());
        key(Qt::Key_Left);
        EXPECT_TRUE(s->partial());
        ASSERT_TRUE(tabTo(named("SaveBill"), dlg));
        key(Qt::Key_Space);
    }
    ASSERT_TRUE(waitUntil([] { return Repo::instance().bills().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return focused() == add; }));

    // Third: a high-load class through "المزيد".
    key(Qt::Key_Space);
    {
        ui::ConfirmSheet *s = sheet();
        ASSERT_NE(s, nullptr);
        QWidget *dlg = overlay(s);
        typeText(QStringLiteral("591234000196"));
        key(Qt::Key_Tab);
        typeText(QStringLiteral("40000"));
        ASSERT_TRUE(tabTo(named("MoreArrow"), dlg));
        key(Qt::Key_Space);
        ASSERT_TRUE(tabTo(named("LoadTypeChip2"), dlg));
        key(Qt::Key_Space);
        EXPECT_EQ(s->type(), AccountType::industrial);
        ASSERT_TRUE(tabTo(named("LoadTypeTick_commercialHigh"), dlg));
        key(Qt::Key_Space);
        EXPECT_EQ(s->type(), AccountType::commercialHigh);
        ASSERT_TRUE(tabTo(named("SaveBill"), dlg));
        key(Qt::Key_Space);
    }
    ASSERT_TRUE(waitUntil([] { return Repo::instance().bills().size() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return focused() == add; }));

    // A correction: Enter on a bill's row, a new amount, Enter.
    ASSERT_TRUE(tabTo([](QWidget *w) {
        auto *t = qobject_cast<ui::BillTile *>(w);
        return t && t->bill().accountNo == QLatin1String("591234000170");
    }));
    key(Qt::Key_Return);
    QCoreApplication::processEvents();
    {
        ui::ConfirmSheet *s = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (ui::ConfirmSheet *c : m_window->findChildren<ui::ConfirmSheet *>())
                if (c->isVisible() && c->heading() == u"تصحيح القائمة"_s)
                    s = c;
            return s != nullptr;
        }));
        EXPECT_EQ(focused(), s->accountField());
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), s->amountField()->edit());
        key(Qt::Key_A, Qt::ControlModifier);
        typeText(QStringLiteral("24000"));
        EXPECT_EQ(s->amountText(), QStringLiteral("24,000"));
        QPointer<ui::ConfirmSheet> alive(s);
        key(Qt::Key_Return);
        if (alive && alive->isVisible())
            ADD_FAILURE() << "still open: " << alive->error().value_or(QStringLiteral("no error")).toStdString();
    }
    // Below the amount it was taken for: the sheet turned it to a part
    // payment by itself, and both changes are logged.
    ASSERT_TRUE(waitUntil([] { return Repo::instance().billEdits().size() == 2; }));
    QStringList fields;
    for (const models::BillEdit &e : Repo::instance().billEdits())
        fields << e.field;
    fields.sort();
    EXPECT_EQ(fields, (QStringList{QStringLiteral("amount"), QStringLiteral("partial")}));

    // A deletion: the row's delete button, then the confirm button.
    ASSERT_TRUE(tabTo([](QWidget *w) {
        auto *t = qobject_cast<ui::BillTile *>(w->parentWidget());
        return w->objectName() == QLatin1String("BillDelete") && t &&
               t->bill().accountNo == QLatin1String("591234000196");
    }));
    key(Qt::Key_Space);
    ASSERT_TRUE(tabTo(named("ConfirmButton")));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return Repo::instance().bills().size() == 2; }));

    // The send.
    ASSERT_TRUE(tabTo(named("SendButton")));
    key(Qt::Key_Space);
    ASSERT_TRUE(tabTo(named("ConfirmButton")));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return Repo::instance().readerDays().size() == 1; }));
    const models::ReaderDay day = Repo::instance().readerDays().first();
    EXPECT_EQ(day.sums.count, 2);
    EXPECT_EQ(day.sums.total(), 34000);
    Repo::BillFilter f;
    const QList<models::Bill> bills = Repo::instance().bills(f);
    ASSERT_EQ(bills.size(), 2);
    EXPECT_TRUE(bills[0].partial && bills[1].partial);
}
