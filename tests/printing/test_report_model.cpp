/*
 * Checks that a report takes its branch name, governorate and signatures from the saved settings
 * or built-in defaults unless the caller passes others. The fixture opens a repository for each
 * test, and setBranch saves both settings to the shared Repo instance. branch(), ofBranch() and
 * report() take neither as an argument, so a test must save its settings before it builds
 * anything.
 */
#include "testsupport.h"

#include "core/names.h"
#include "data/store/repo.h"
#include "printing/report.h"

using namespace reports;

class ReportModel : public testing_support::TempSupport
{
protected:
    void SetUp() override
    {
        TempSupport::SetUp();
        openRepo();
    }
    // Both keys are written on each call, so leaving out the governorate passes an empty one over
    // an earlier value.
    void setBranch(const QString &name, const QString &governorate = {})
    {
        Repo::instance().saveSettings({{QStringLiteral("branch_name"), name}, {QStringLiteral("governorate"), governorate}});
    }
};

TEST_F(ReportModel, BranchDropsLeadingPrefixWords)
{
    // The store trims settings when it saves them; names::bareBranch sees the text
    // with its spaces.
    struct Case
    {
        const char *stored;
        const char *expected;
    };
    // Prefix words are dropped repeatedly, but only from the front: the fourth case loses three
    // words, while the sixth keeps the same words after the name.
    const Case cases[] = {
        {"   فرع مبيعات الكرادة   ", "الكرادة"},
        {"مبيعات الكرادة", "الكرادة"},
        {"فرع الكرادة", "الكرادة"},
        {"فرع مبيعات فرع الكرادة", "الكرادة"},
        {"الكرادة الشرقية", "الكرادة الشرقية"},
        {"الكرادة فرع مبيعات", "الكرادة فرع مبيعات"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(names::bareBranch(QString::fromUtf8(c.stored)), QString::fromUtf8(c.expected)) << c.stored;
        setBranch(QString::fromUtf8(c.stored));
        EXPECT_EQ(branch(), QString::fromUtf8(c.expected)) << c.stored;
    }
}

TEST_F(ReportModel, OfBranchIsEmptyWithoutABranch)
{
    setBranch({});
    EXPECT_EQ(ofBranch(), QString());
    setBranch(QStringLiteral("فرع مبيعات الكرادة"));
    // The text starts with its own space, so a sentence can append it directly and has no stray
    // gap when there is no branch.
    EXPECT_EQ(ofBranch(), QStringLiteral(" لمبيعات الكرادة"));
}

TEST_F(ReportModel, ReportTakesTheBranchDefaultsUnlessGiven)
{
    setBranch(QStringLiteral("مبيعات الكرادة"), QStringLiteral("بغداد الرصافة"));
    const ReportTable table(QStringLiteral("قارئو المقياس"), {ReportColumn(QStringLiteral("الاسم"), 2.0, false)}, {});

    const Report plain = report(QStringLiteral("varnod_x"), {{QStringLiteral("التاريخ"), QStringLiteral("اليوم")}},
                                {table}, QStringLiteral("العنوان"));
    EXPECT_EQ(plain.title, QStringLiteral("العنوان"));
    EXPECT_EQ(plain.fileName, QStringLiteral("varnod_x"));
    EXPECT_EQ(plain.branch, QStringLiteral("الكرادة"));
    EXPECT_EQ(plain.governorate, QStringLiteral("بغداد الرصافة"));
    EXPECT_EQ(plain.intro, QString());
    EXPECT_EQ(plain.info.size(), 1);
    EXPECT_EQ(plain.tables.size(), 1);
    EXPECT_EQ(plain.signatures, (QStringList{QStringLiteral("أمين الصندوق"), QStringLiteral("مسؤول المبيعات")}));

    // An option set to an empty value still counts as given: it replaces the saved branch or the
    // default signatures instead of falling back to them.
    ReportOptions options;
    options.branch = QString();
    options.governorate = QString();
    options.intro = QStringLiteral("ندرج لكم");
    options.signatures = QStringList();
    const Report bare = report(QStringLiteral("f"), {}, {}, QStringLiteral("t"), options);
    EXPECT_EQ(bare.branch, QString());
    EXPECT_EQ(bare.governorate, QString());
    EXPECT_EQ(bare.intro, QStringLiteral("ندرج لكم"));
    EXPECT_TRUE(bare.signatures.isEmpty());
}
