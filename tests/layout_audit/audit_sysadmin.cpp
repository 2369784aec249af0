// The program administrator's dialogs that the walk of its destinations does not open.
#include "audit.h"

#include "core/format.h"
#include "ui/frame/dialogs.h"
#include "ui/sysadmin/accounts_data.h"
#include "ui/sysadmin/branch_search.h"
#include "ui/sysadmin/where.h"

using namespace Qt::StringLiterals;

namespace {

using layout_audit::Registrar;
using layout_audit::Screen;

// Four branches with ids a1 to a4 and names of very different lengths. The longest comes first,
// and two of the entries below take it with first(), so reordering the names changes what their
// screens have to fit.
QList<models::BranchInfo> longBranches()
{
    QList<models::BranchInfo> out;
    const char *names[] = {"فرع مبيعات أبي الخصيب والمناطق المحيطة بشط العرب الجنوبي", "فرع مبيعات العمارة",
                           "فرع مبيعات الزبير", "فرع مبيعات المجر الكبير وقلعة صالح والعزير"};
    int i = 0;
    for (const char *n : names) {
        models::BranchInfo b;
        // i is raised here, before the governorate is chosen from it: the first branch gets a1 and
        // an odd i, so البصرة, the second a2 and ميسان.
        b.id = QStringLiteral("a%1").arg(++i);
        b.name = QString::fromUtf8(n);
        b.governorate = i % 2 ? u"البصرة"_s : u"ميسان"_s;
        out.append(b);
    }
    return out;
}

Registrar branchSearch{{QStringLiteral("admin/branch search"), QStringLiteral("sysadmin"), [](Screen &s) {
                            ui::BranchSearch::open(s.window, longBranches(), true);
                            Screen::settle();
                        }}};

Registrar uploadResult{{QStringLiteral("admin/upload result"), QStringLiteral("sysadmin"), [](Screen &s) {
                            auto *page = qobject_cast<ui::AccountsDataPage *>(s.open(u"بيانات الحسابات"_s));
                            // The cast gives null when no page opened or it is of another class;
                            // the entry then ends without a dialog.
                            if (!page)
                                return;
                            // Odd i gives a Latin name, even i an Arabic one. Without the
                            // isolation a Latin name could set its whole paragraph left to right,
                            // which paragraphLeftToRight in the checks reports.
                            QString text;
                            // Each paragraph begins with a file's name, isolated as the page
                            // writes it; half of them Latin.
                            for (int i = 1; i <= 12; ++i)
                                text += format::isolate(i % 2 ? u"registers-south-%1.xlsx"_s.arg(i)
                                                              : u"سجل الحسابات رقم %1 للفرع الجنوبي.xlsx"_s.arg(i)) +
                                        u" — 12000 حساب في 14 مدى، المنجّم 320 (حُجز جديداً 12)، ورقم خارج التسلسل حُفظ "
                                        "كاستثناء: 3\n\n"_s;
                            // trimmed() drops the blank line after the twelfth paragraph, which
                            // would add empty height below the text.
                            page->say(u"نتيجة الرفع — فرع مبيعات أبي الخصيب والمناطق المحيطة"_s, text.trimmed());
                            Screen::settle();
                        }}};

Registrar halfwayUploads{{QStringLiteral("admin/uploads left half-way"), QStringLiteral("sysadmin"), [](Screen &s) {
                              auto *page = qobject_cast<ui::AccountsDataPage *>(s.open(u"بيانات الحسابات"_s));
                              if (!page)
                                  return;
                              const models::BranchInfo b = longBranches().first();
                              page->setGovernorate(b.governorate);
                              page->setBranch(b);
                              // The list comes by request. The fake answers halfway_uploads with
                              // the same two rows whatever branch is asked, so a1 gets them
                              // although branches() has no such id. The wait ends with the first
                              // rows, or after 200 passes with the list still empty.
                              for (int i = 0; i < 200 && page->halfway().isEmpty(); ++i)
                                  Screen::settle();
                          }}};

Registrar uploadConfirm{{QStringLiteral("admin/upload confirm"), QStringLiteral("sysadmin"), [](Screen &s) {
                             // The same run feeds the text and the title, so both describe one
                             // upload.
                             ui::AccountsDataPage::Run run{false, true, longBranches().first()};
                             // Three 12-digit numbers under two different six-digit beginnings, a
                             // star after the second, and a 13-digit number. The ranges shown are
                             // read from this same f, so they follow from these numbers.
                             registry::RegisterFile f = registry::RegisterFile::cells(
                                 {QStringLiteral("959101000013 959101000021 * 959177000012 1234567890123")});
                             ui::confirmDialog(s.window, u"رفع"_s,
                                               ui::AccountsDataPage::confirmText(
                                                   run, {{u"سجل التجاوزات الكامل للفرع الجنوبي.xlsx"_s, f, f.ranges()}},
                                                   {u"ملاحظات الفرع.xlsx: ليس ملف إكسل"_s}),
                                               ui::AccountsDataPage::confirmTitle(run));
                             Screen::settle();
                         }}};

} // namespace
