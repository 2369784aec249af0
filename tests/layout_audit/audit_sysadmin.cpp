// The program administrator's dialogs that the walk of its destinations does not open.
#include "audit.h"

#include "ui/admin/accounts_data.h"
#include "ui/admin/where.h"
#include "ui/frame/dialogs.h"

namespace {

using layout_audit::Registrar;
using layout_audit::Screen;

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

QList<models::BranchInfo> longBranches()
{
    QList<models::BranchInfo> out;
    const char *names[] = {"فرع مبيعات أبي الخصيب والمناطق المحيطة بشط العرب الجنوبي", "فرع مبيعات العمارة",
                           "فرع مبيعات الزبير", "فرع مبيعات المجر الكبير وقلعة صالح والعزير"};
    int i = 0;
    for (const char *n : names) {
        models::BranchInfo b;
        b.id = QStringLiteral("a%1").arg(++i);
        b.name = S(n);
        b.governorate = i % 2 ? S("البصرة") : S("ميسان");
        out.append(b);
    }
    return out;
}

Registrar branchSearch{{QStringLiteral("admin/branch search"), QStringLiteral("sysadmin"), [](Screen &s) {
                            ui::BranchSearch::open(s.window, longBranches(), true);
                            Screen::settle();
                        }}};

Registrar uploadResult{{QStringLiteral("admin/upload result"), QStringLiteral("sysadmin"), [](Screen &s) {
                            auto *page = qobject_cast<ui::AccountsDataPage *>(s.open(S("بيانات الحسابات")));
                            if (!page)
                                return;
                            QString text;
                            for (int i = 1; i <= 12; ++i)
                                text += S("سجل الحسابات رقم %1 للفرع الجنوبي.xlsx — 12000 حساب في 14 مدى، المنجّم 320 "
                                          "(حُجز جديداً 12)، ورقم خارج التسلسل حُفظ كاستثناء: 3\n\n")
                                            .arg(i);
                            page->say(S("نتيجة الرفع — فرع مبيعات أبي الخصيب والمناطق المحيطة"), text.trimmed());
                            Screen::settle();
                        }}};

Registrar uploadConfirm{{QStringLiteral("admin/upload confirm"), QStringLiteral("sysadmin"), [](Screen &s) {
                             ui::AccountsDataPage::Run run{false, true, longBranches().first()};
                             registry::RegisterFile f = registry::RegisterFile::cells(
                                 {QStringLiteral("959101000013 959101000021 * 959177000012 1234567890123")});
                             ui::confirmDialog(s.window, S("رفع"),
                                               ui::AccountsDataPage::confirmText(
                                                   run, {{S("سجل التجاوزات الكامل للفرع الجنوبي.xlsx"), f, f.ranges()}},
                                                   {S("ملاحظات الفرع.xlsx: ليس ملف إكسل")}),
                                               ui::AccountsDataPage::confirmTitle(run));
                             Screen::settle();
                         }}};

} // namespace
