#include "main.h"

#include "data/cloud.h"
#include "data/repo.h"
#include "ui/placeholders.h"

#include <QApplication>
#include <QLabel>
#include <QStackedLayout>

#include <cstdio>

VarnodApp::VarnodApp(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VarnodApp"));
    m_stack = new QStackedLayout(this);
    m_stack->setStackingMode(QStackedLayout::StackAll);
    connect(&Repo::instance(), &Repo::changed, this, &VarnodApp::rebuild);
    rebuild();
}

QString VarnodApp::homeName()
{
    const QString role = Repo::instance().setting(QStringLiteral("account_role"));
    if (Repo::instance().needsSetup())
        return QStringLiteral("LoginPage");
    if (Cloud::isReader())
        return QStringLiteral("ReaderPage");
    if (Cloud::isAuditor())
        return QStringLiteral("AuditorPage");
    if (Cloud::isBooker())
        return QStringLiteral("BookerPage");
    if (Cloud::isSysadmin())
        return QStringLiteral("SysadminPage");
    if (Cloud::isDirector())
        return QStringLiteral("DirectorPage");
    if (Cloud::isAdmin())
        return QStringLiteral("AdminPage");
    return QStringLiteral("Shell");
}

QWidget *VarnodApp::makeHome()
{
    const QString name = homeName();
    if (name == QLatin1String("LoginPage"))
        return ui::makeLoginPage();
    if (name == QLatin1String("ReaderPage"))
        return ui::makeReaderPage();
    if (name == QLatin1String("AuditorPage"))
        return ui::makeAuditorPage();
    if (name == QLatin1String("BookerPage"))
        return ui::makeBookerPage();
    if (name == QLatin1String("SysadminPage"))
        return ui::makeSysadminPage();
    if (name == QLatin1String("DirectorPage"))
        return ui::makeDirectorPage();
    if (name == QLatin1String("AdminPage"))
        return ui::makeAdminPage();
    return ui::makeBranchShell();
}

void VarnodApp::rebuild()
{
    // The looks (themes, fonts) are rebuilt here too once the frame exists;
    // the home is replaced only when the role's choice changes, so a store
    // notification does not throw away the state of the page on screen.
    const QString name = homeName();
    if (m_home && name == m_homeName)
        return;
    QWidget *next = makeHome();
    m_stack->addWidget(next);
    m_stack->setCurrentWidget(next);
    if (m_home)
        m_home->deleteLater();
    m_home = next;
    m_homeName = name;
    // Place of the intro overlay, the tablet frame, the backdrop and the
    // update gate: they wrap every home once they exist.
}

int varnodMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnod"));
    QApplication::setOrganizationName(QStringLiteral("varnod"));
    QApplication::setLayoutDirection(Qt::RightToLeft);

    try {
        Repo::instance().open();
    } catch (const std::exception &e) {
        // Nothing can run without the store; say why in the window itself.
        std::fprintf(stderr, "varnod: cannot open the database: %s\n", e.what());
        auto *label = new QLabel(QStringLiteral("تعذّر فتح قاعدة البيانات:\n%1").arg(QString::fromUtf8(e.what())));
        label->setAlignment(Qt::AlignCenter);
        label->setWindowTitle(QStringLiteral("Varnod"));
        label->resize(720, 360);
        label->show();
        return app.exec();
    }
    Cloud::instance().init();

    VarnodApp root;
    root.setWindowTitle(QStringLiteral("Varnod"));
    root.resize(1360, 860);
    root.move(40, 40);
    root.show();
    return app.exec();
}
