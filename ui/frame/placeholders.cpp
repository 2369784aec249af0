#include "ui/frame/placeholders.h"

#include "ui/account/login_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ui {

PlaceholderPage::PlaceholderPage(const QString &objectName, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(title, this);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(18);
    label->setFont(f);
    layout->addWidget(label);
}

QWidget *makeLoginPage() { return new LoginPage; }
QWidget *makeReaderPage() { return new PlaceholderPage(QStringLiteral("ReaderPage"), QStringLiteral("قارئ المقاييس")); }
QWidget *makeAuditorPage() { return new PlaceholderPage(QStringLiteral("AuditorPage"), QStringLiteral("المدقّق")); }
QWidget *makeBookerPage() { return new PlaceholderPage(QStringLiteral("BookerPage"), QStringLiteral("دفتر الحجز")); }
QWidget *makeSysadminPage()
{
    return new PlaceholderPage(QStringLiteral("SysadminPage"), QStringLiteral("مدير النظام"));
}
QWidget *makeDirectorPage() { return new PlaceholderPage(QStringLiteral("DirectorPage"), QStringLiteral("المدير")); }
QWidget *makeAdminPage() { return new PlaceholderPage(QStringLiteral("AdminPage"), QStringLiteral("قسم المبيعات")); }
QWidget *makeBranchShell()
{
    return new Shell();
}

} // namespace ui
