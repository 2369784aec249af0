#include "ui/readers/sync_now.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "data/store/repo_error.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/spinner.h"
#include "ui/frame/sync_request.h"
#include "ui/readers/audit_parts.h"
#include "ui/readers/chip.h"
#include "ui/readers/reader_day_tile.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

// ---- SyncNow ---------------------------------------------------------------------------------

SyncNow::SyncNow(bool overrun, QWidget *parent)
    : QWidget(parent)
    , m_overrun(overrun)
{
    setObjectName(QStringLiteral("SyncNow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button = iconButton(QStringLiteral("sync"), 24, this);
    m_button->setObjectName(QStringLiteral("SyncNowButton"));
    m_button->setToolTip(u"جلب كشوفات القرّاء الآن"_s);
    m_button->setFocusPolicy(Qt::StrongFocus);
    const QColor fg = overrun ? QColor(Qt::white) : PaletteOf::pal().ink;
    m_button->setStyleSheet(QStringLiteral("padding: 0; font-weight: 400; color: %1;").arg(fg.name()));
    row->addWidget(m_button);
    auto *spinBox = new QWidget(this);
    spinBox->setFixedSize(40, 40);
    auto *spinRow = new QHBoxLayout(spinBox);
    spinRow->setContentsMargins(10, 10, 10, 10);
    auto *spinner = new Spinner(spinBox);
    spinner->setFixedSize(20, 20);
    spinRow->addWidget(spinner);
    m_spinner = spinBox;
    row->addWidget(spinBox);
    connect(m_button, &QPushButton::clicked, this, [this] { syncOrSayWhy(this); });
    connect(&Cloud::instance(), &Cloud::changed, this, &SyncNow::follow);
    follow();
}

bool SyncNow::spinning() const
{
    return !m_spinner->isHidden();
}

void SyncNow::follow()
{
    const bool on = Cloud::instance().syncing();
    m_spinner->setVisible(on);
    m_button->setVisible(!on);
    m_button->setEnabled(!on);
}

} // namespace ui
