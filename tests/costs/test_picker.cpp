/*
 * Checks the cost type picker and the settings page that switches types on and off, from plain
 * functions up to whole dialogs worked by keyboard and mouse. The first two tests pass sets of
 * hidden codes straight to the search and text functions. The others store such codes in the
 * repository's hidden_costs setting and go through widgets in m_window. A picker test makes its
 * window, starts pickInto, calls settle so the dialog can open, sends input, settles again and
 * only then reads the Picked value.
 */
#include "costs_fixture.h"

#include "ui/costs/cost_settings_page.h"
#include "ui/costs/cost_type_picker.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/toggle.h"
#include <QPushButton> // ui/frame/dialogs.h holds QPointer<QPushButton> inline
#include "ui/frame/dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using ui::costs_page::pickableTypes;

namespace {

// Keeps the order of the list, so comparing its result checks how the types are ranked as well as
// which ones are there.
QList<int> codes(const QList<models::CostType> &types)
{
    QList<int> out;
    for (const models::CostType &t : types)
        out << t.type;
    return out;
}

using Picked = std::optional<std::optional<models::CostType>>; // outer: the picker has answered

// Writes through out only once the picker has answered, so the Picked must outlive the wait. Until
// then the outer optional is empty; an outer value holding an empty inner one means the picker was
// dismissed.
QCoro::Task<> pickInto(Picked *out, QWidget *context)
{
    *out = co_await ui::costs_page::pickCostType(context);
}

class Picker : public CostsTest
{
protected:
    ui::CostTypePicker *picker() const { return m_window->findChild<ui::CostTypePicker *>(); }
    // Replaces the whole setting with a comma-separated list: {1, 4, 18, 77} is stored as
    // "1,4,18,77". The tests call it before the picker opens.
    void hide(const QList<int> &codes)
    {
        QStringList parts;
        for (int c : codes)
            parts << QString::number(c);
        repo.saveSettings({{QStringLiteral("hidden_costs"), parts.join(QLatin1Char(','))}});
    }
};

} // namespace

TEST_F(Picker, SearchFoldsAndLeavesHiddenTypesOut)
{
    struct Case
    {
        QString query;
        QSet<int> hidden;
        QList<int> expected;
    };
    // The first three rows belong together: the words match 4 and 18, extra spaces around and
    // between them change nothing, and hiding 18 leaves 4 alone.
    const Case cases[] = {
        {u"تجاري ثلاثي"_s, {}, {4, 18}},
        {u"  ثلاثي   تجاري "_s, {}, {4, 18}},
        {u"تجاري ثلاثي"_s, {18}, {4}},
        // Hamza and teh marbuta fold both ways.
        {u"اغلاق"_s, {}, {6, 7, 8, 9}},
        {u"إغلاق"_s, {}, {6, 7, 8, 9}},
        {u"الحاجه"_s, {}, {7, 9}},
        {u"الحاجة"_s, {}, {7, 9}},
        {u"إنشاء"_s, {}, {10}},
        {u"انشاء"_s, {}, {10}},
        {u"سمارت زراعي"_s, {}, {19, 20}},
        {u"لا شيء هنا"_s, {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(codes(pickableTypes(c.query, c.hidden)), c.expected) << c.query.toStdString();
    // An empty query narrows nothing, so the hidden set alone decides: none hidden gives the full
    // catalogue of 22.
    EXPECT_EQ(pickableTypes(QString(), {}).size(), 22);
    EXPECT_EQ(pickableTypes(QString(), {1, 2, 3}).first().type, 4);
}

TEST_F(Picker, NoMatchTextsCountCatalogueCodesOnly)
{
    const QString shortText = QString::fromUtf8("لا توجد كلفة بهذا الاسم");
    const QString longText =
        QString::fromUtf8("لا توجد كلفة بهذا الاسم بين الكلف المفعّلة — تُفعَّل من «إعدادات الكلف»");
    struct Case
    {
        QSet<int> hidden;
        QString text;
        QString count;
    };
    // In the last row only 4 is a catalogue type, so the count drops by one to 21, not to 20, and
    // that single real hidden type is enough to bring the longer text.
    const Case cases[] = {
        {{}, shortText, QString::fromUtf8("مفعّلة 22 من 22")},
        // Codes the catalogue lacks (an older build, the backend) hide nothing.
        {{0, 23, 99}, shortText, QString::fromUtf8("مفعّلة 22 من 22")},
        {{4, 99}, longText, QString::fromUtf8("مفعّلة 21 من 22")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ui::costs_page::noMatchText(c.hidden), c.text);
        EXPECT_EQ(ui::CostSettingsPage::countLine(c.hidden), c.count);
    }
}

TEST_F(Picker, DialogFollowsTheQueryAndPicksWithTheKeyboard)
{
    hide({1, 4, 18, 77});
    // The widths lie on either side of the 600 tested below: 1000 must open a centred dialog with
    // capped size, 420 a sheet.
    for (const int width : {1000, 420}) {
        SCOPED_TRACE(width);
        window(width, 800);
        Picked result;
        auto task = pickInto(&result, m_window.get());
        settle();
        ui::OverlayDialog *dlg = overlay();
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->kind(), width >= 600 ? ui::OverlayDialog::Kind::Dialog : ui::OverlayDialog::Kind::Sheet);
        if (width >= 600) {
            EXPECT_LE(dlg->panel()->width(), 520);
            EXPECT_LE(dlg->panel()->height(), 640);
        }
        ui::CostTypePicker *p = picker();
        QLineEdit *field = p->field();
        EXPECT_TRUE(field->hasFocus());
        // Of the four hidden codes 77 is not in the catalogue, so 22 - 3 = 19 types remain.
        EXPECT_EQ(p->matches().size(), 19);
        // Only hidden types match: the longer text, and Enter does nothing.
        typeText(field, QString::fromUtf8("تجاري ثلاثي"));
        EXPECT_TRUE(field->hasFocus());
        EXPECT_TRUE(p->matches().isEmpty());
        EXPECT_EQ(p->noMatch(), ui::costs_page::noMatchText({1, 4, 18, 77}));
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        // The same overlay is still there, so Enter without a match neither closed the picker nor
        // opened another.
        EXPECT_EQ(overlay(), dlg);
        // Down reaches the rows; Enter on one picks it.
        field->clear();
        typeText(field, QString::fromUtf8("تجاري"));
        settle();
        // The commercial closings match too; the hidden three-phase meters not.
        EXPECT_EQ(codes(p->matches()), (QList<int>{3, 17, 8, 9}));
        QTest::keyClick(field, Qt::Key_Tab);
        ASSERT_EQ(p->rows().size(), 4);
        EXPECT_TRUE(p->rows().at(0)->hasFocus());
        // Focus returns to the field so that Down is tried from the same starting point as Tab
        // was.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Down);
        EXPECT_TRUE(p->rows().at(0)->hasFocus());
        QTest::keyClick(p->rows().at(0), Qt::Key_Tab);
        EXPECT_TRUE(p->rows().at(1)->hasFocus());
        QTest::keyClick(p->rows().at(1), Qt::Key_Space);
        settle();
        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(result->has_value());
        // Space was pressed on row 1 of {3, 17, 8, 9}, which is type 17. The list does not run in
        // numeric order, so the row index must be read against that sequence.
        EXPECT_EQ((*result)->type, 17);
    }
}

// A row picks on the release of any button over it, not only the left one.
TEST_F(Picker, RowsPickOnAClickOfAnyButton)
{
    window(1000, 800);
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(int(button));
        Picked result;
        auto task = pickInto(&result, m_window.get());
        settle();
        ui::CostTypePicker *p = picker();
        ASSERT_NE(p, nullptr);
        ASSERT_GE(p->rows().size(), 2);
        QWidget *second = p->rows().at(1);
        // The name is copied before the click, because the row may be gone once the picker has
        // answered.
        const QString name = second->objectName();
        QTest::mouseClick(second, button);
        settle();
        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(result->has_value());
        // Row names carry the type code, as in "type-2" for type 2, so the check holds whichever
        // type stands second.
        EXPECT_EQ(QStringLiteral("type-%1").arg((*result)->type), name);
    }
}

TEST_F(Picker, EnterOnAnEmptyQueryTakesTheFirstShownType)
{
    hide({1});
    window(1000, 800);
    Picked first;
    auto task = pickInto(&first, m_window.get());
    settle();
    QTest::keyClick(picker()->field(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(first.has_value() && first->has_value());
    // Type 1 is hidden, so getting 2 shows that Enter takes from the filtered list and not from
    // the whole catalogue.
    EXPECT_EQ((*first)->type, 2);

    // Dismissed: nothing.
    Picked dismissed;
    auto again = pickInto(&dismissed, m_window.get());
    settle();
    QTest::keyClick(overlay(), Qt::Key_Escape);
    settle();
    // Escape counts as an answer: the outer optional is filled and the inner one stays empty.
    ASSERT_TRUE(dismissed.has_value());
    EXPECT_FALSE(dismissed->has_value());
}

TEST_F(Picker, SettingsKeepOneTypeShown)
{
    window(1000, 900);
    auto *page = new ui::CostSettingsPage;
    auto *col = new QVBoxLayout(m_window.get());
    // The page was made without a parent; adding it to the window's layout makes the window its
    // owner.
    col->addWidget(page);
    page->show();
    settle();
    // These helpers search the content again at each call, so a check made after a settings change
    // does not lean on a widget found before it.
    auto content = [&] { return page->builder()->content(); };
    auto toggle = [&](int code) {
        auto *row = content()->findChild<QWidget *>(QStringLiteral("cost-%1").arg(code));
        return row ? row->findChild<ui::Toggle *>() : nullptr;
    };
    auto count = [&] { return content()->findChild<QLabel *>(QStringLiteral("ShownCount"))->text(); };
    auto showAll = [&] { return content()->findChild<QPushButton *>(QStringLiteral("ShowAll")); };
    ASSERT_NE(toggle(1), nullptr);
    EXPECT_EQ(count(), QString::fromUtf8("مفعّلة 22 من 22"));
    // isHidden reads the button's own hidden flag, so a hidden parent could not make this pass by
    // accident.
    EXPECT_TRUE(showAll()->isHidden());

    // A stray code from the backend does not count, nor bring the button.
    repo.saveSettings({{QStringLiteral("hidden_costs"), QStringLiteral("99")}});
    settle();
    EXPECT_EQ(count(), QString::fromUtf8("مفعّلة 22 من 22"));
    EXPECT_TRUE(showAll()->isHidden());

    const QList<models::CostType> &all = models::costTypes();
    // Stops one short of the end: 21 of the 22 types are switched off and the last stays on for
    // the refusal below.
    for (int i = 0; i + 1 < all.size(); ++i) {
        toggle(all.at(i).type)->click();
        settle();
    }
    EXPECT_EQ(count(), QString::fromUtf8("مفعّلة 1 من 22"));
    EXPECT_FALSE(showAll()->isHidden());
    EXPECT_EQ(repo.hiddenCostTypes().size(), 22); // 21 and the stray one
    EXPECT_EQ(repo.setting(QStringLiteral("hidden_costs_dirty")), QStringLiteral("1"));

    // The last one stays on, and its switch shows it.
    ui::Toggle *last = toggle(all.last().type);
    last->click();
    settle();
    EXPECT_EQ(snackText(), QString::fromUtf8("أبقِ نوع كلفة واحداً على الأقل"));
    EXPECT_TRUE(toggle(all.last().type)->isChecked());
    EXPECT_FALSE(repo.hiddenCostTypes().contains(all.last().type));

    showAll()->click();
    settle();
    // Showing all empties the stored set completely, the stray 99 included, taking it from 22
    // codes to none.
    EXPECT_TRUE(repo.hiddenCostTypes().isEmpty());
    EXPECT_EQ(count(), QString::fromUtf8("مفعّلة 22 من 22"));
    EXPECT_TRUE(showAll()->isHidden());
    EXPECT_TRUE(toggle(1)->isChecked());
}
