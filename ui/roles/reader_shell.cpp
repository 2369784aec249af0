#include "ui/roles/reader_shell.h"

#include "ui/account/settings_page.h"
#include "ui/frame/placeholders.h"
#include "ui/readers/reader_home.h"
#include "ui/readers/reader_pages.h"

namespace ui {
namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

Destinations build()
{
    Destinations d;
    d << destination(S("space_dashboard_outlined"), S("home_rounded"), S("الرئيسية"), true,
                      [] { return new ReaderHome; });
    d << destination(S("calendar_month_outlined"), S("calendar_month_rounded"), S("السجل السنوي"), true,
                      [] { return new ReaderYear; });
    d << destination(S("settings_outlined"), S("settings_rounded"), S("الإعدادات"), true,
                      [] { return new AccountSettings; });
    return d;
}

} // namespace

ReaderPage::ReaderPage(QWidget *parent)
    : Shell(&roles::reader::destinations(), roles::reader::split, parent)
{
    setObjectName(QStringLiteral("ReaderPage"));
}

namespace roles::reader {
const Destinations &destinations()
{
    static const Destinations list = build();
    return list;
}
} // namespace roles::reader

} // namespace ui
