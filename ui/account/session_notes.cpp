#include "ui/account/session_notes.h"

#include "data/cloud/cloud.h"
#include "ui/account/login_page.h"
#include "ui/frame/widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

SessionNotes::SessionNotes(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SessionNotes"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    m_lost = new QLabel(this);
    m_lost->setObjectName(QStringLiteral("sessionLost"));
    m_lost->setWordWrap(true);
    m_lost->setFont(sized(14, QFont::DemiBold));
    tone(m_lost, "danger");
    col->addWidget(m_lost);
    m_again = new QPushButton(QStringLiteral("تسجيل الدخول من جديد"), this);
    m_again->setObjectName(QStringLiteral("signInAgain"));
    m_again->setCursor(Qt::PointingHandCursor);
    m_again->setMinimumHeight(42);
    connect(m_again, &QPushButton::clicked, this, [this] { login_page::signInAgain(this); });
    col->addWidget(m_again, 0, Qt::AlignLeading);
    m_storeNote = new QLabel(QStringLiteral("خزنة كلمات المرور في النظام غير متاحة، فلا تُحفظ جلسة الدخول على هذا "
                                            "الجهاز: بعد إعادة تشغيل البرنامج يلزم الدخول من جديد بالرمز."),
                             this);
    m_storeNote->setObjectName(QStringLiteral("storeNote"));
    m_storeNote->setWordWrap(true);
    m_storeNote->setFont(sized(13, QFont::DemiBold));
    tone(m_storeNote, "warn");
    col->addWidget(m_storeNote);
    connect(&Cloud::instance(), &Cloud::changed, this, &SessionNotes::follow);
    follow();
}

void SessionNotes::follow()
{
    const Cloud &cloud = Cloud::instance();
    const QString why = cloud.sessionLostWhy();
    m_lost->setText(why);
    m_lost->setVisible(!why.isEmpty());
    m_again->setVisible(!why.isEmpty());
    m_storeNote->setVisible(cloud.sessionStoreFailed());
    setVisible(!why.isEmpty() || cloud.sessionStoreFailed());
}

QString SessionNotes::lostText() const { return m_lost->isHidden() ? QString() : m_lost->text(); }

QString SessionNotes::storeNote() const { return m_storeNote->isHidden() ? QString() : m_storeNote->text(); }

} // namespace ui
