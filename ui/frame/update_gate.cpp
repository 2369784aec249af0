/*
 * Covers the wrapped program with an update screen while the stored build number is above the
 * running one. ask() fetches a number and stores it, and apply() reads it back from the store to
 * disable the child and show the cover, or the reverse. Repo::changed also leads to apply(), so
 * the stored setting is the one state that decides. UpdateScreen itself only shows the two numbers
 * and runs the update callback.
 */
#include "ui/frame/update_gate.h"

#include "core/platform/url_launcher.h"

#include "data/cloud/backend_client.h"
#include "data/store/repo.h"
#include "data/cloud/updates.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace ui {

UpdateScreen::UpdateScreen(int published, std::function<void()> update, QWidget *parent)
    : QWidget(parent)
    , m_update(std::move(update))
{
    setObjectName(QStringLiteral("UpdateScreen"));
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    // The page follows the viewport's width, and a window too low for the card scrolls to the
    // button instead of cutting it off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    auto *card = new QFrame(page);
    card->setMaximumWidth(460);
    pageLayout->addStretch();
    pageLayout->addWidget(card, 0, Qt::AlignHCenter);
    pageLayout->addStretch();
    scroll->setWidget(page);

    auto *col = new QVBoxLayout(card);
    auto *icon = new QLabel(card);
    icon->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(40, 40));
    icon->setFixedSize(64, 64);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background:#e3ecfa;border-radius:16px;"));
    col->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("تحديث إجباري"), card);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 6);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *body = new QLabel(QStringLiteral("نزلت نسخة جديدة من البرنامج، ولا يمكن الاستمرار بالنسخة الحالية. حمّل النسخة "
                                           "الجديدة ونصّبها فوق الحالية، وبياناتك تبقى كما هي."),
                            card);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    col->addWidget(body);
    auto *button = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("تحديث الآن"), card);
    button->setObjectName(QStringLiteral("updateNow"));
    connect(button, &QPushButton::clicked, this, [this] {
        if (m_update)
            m_update();
    });
    col->addWidget(button);
    m_versions = new QLabel(card);
    m_versions->setObjectName(QStringLiteral("versions"));
    m_versions->setAlignment(Qt::AlignCenter);
    col->addWidget(m_versions);
    // Comes last because setPublished() writes into m_versions, which has to exist by then.
    setPublished(published);
}

void UpdateScreen::setPublished(int published)
{
    m_versions->setText(QStringLiteral("نسختك ") + QString::number(updates::ownBuild) + QStringLiteral(" — النسخة الجديدة ")
                        + QString::number(published));
}

UpdateGate::UpdateGate(QWidget *child, Fetch fetch, std::function<void()> update, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_fetch(std::move(fetch))
    , m_update(std::move(update))
{
    setObjectName(QStringLiteral("UpdateGate"));
    // Without a callback the button opens the configured host's download page; with an empty host
    // a click does nothing.
    if (!m_update) {
        m_update = [] {
            const QString host = BackendConfig::fromBuild().updateHost;
            if (!host.isEmpty())
                platform::urlLauncher().open(updates::downloadPage(host));
        };
    }
    if (m_child)
        m_child->setParent(this);
    connect(&Repo::instance(), &Repo::changed, this, &UpdateGate::apply);
    // The returned task is dropped here and at the timer, and the coroutine runs on by itself.
    // That is why ask() guards against the gate going away.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            ask();
    });
    m_timer = new QTimer(this);
    m_timer->setInterval(1800 * 1000);
    connect(m_timer, &QTimer::timeout, this, [this] { ask(); });
    m_timer->start();
    // The stored answer decides before any network answer.
    apply();
    ask();
}

int UpdateGate::seen()
{
    bool ok = false;
    const int n = Repo::instance().setting(QStringLiteral("latest_build")).toInt(&ok);
    // A missing or non-numeric setting reads as 0, the same as never having had an answer.
    return ok ? n : 0;
}

// Strictly above: with an own build of 12, a stored 12 lets the program run and a stored 13 covers
// it.
bool UpdateGate::blocked() { return seen() > updates::ownBuild; }

void UpdateGate::apply()
{
    const bool block = blocked();
    if (m_child) {
        m_child->setGeometry(rect());
        // Nothing underneath may take keys or clicks while covered.
        m_child->setEnabled(!block);
        if (block && m_child->isAncestorOf(QApplication::focusWidget()))
            QApplication::focusWidget()->clearFocus();
    }
    // With no block and no cover there is nothing to hide. Once made, the cover is kept and goes
    // through the lines below, so it disappears when the block ends.
    if (!block && !m_screen)
        return;
    screen()->setPublished(seen());
    m_screen->setGeometry(rect());
    m_screen->setVisible(block);
    if (block)
        m_screen->raise();
}

UpdateScreen *UpdateGate::screen()
{
    // Made when first needed: a start that is not blocked never builds it
    // (its icons alone cost a look-up in the desktop's icon theme).
    if (!m_screen) {
        m_screen = new UpdateScreen(seen(), m_update, this);
        m_screen->setGeometry(rect());
        // Hidden explicitly, or it would appear together with the gate's first show; apply() alone
        // decides when it is seen.
        m_screen->hide();
    }
    return m_screen;
}

void UpdateGate::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The gate has no layout, so both the child and the cover get their geometry by hand here.
    if (m_child)
        m_child->setGeometry(rect());
    if (m_screen)
        m_screen->setGeometry(rect());
}

QCoro::Task<> UpdateGate::ask()
{
    // The gate can be destroyed while the answer is awaited, so this pointer is tested before any
    // member is touched again.
    QPointer<UpdateGate> self(this);
    std::optional<int> answer;
    try {
        // A fetch that throws leaves the answer empty, so the stored number stays in force: a
        // covered program stays covered without a network.
        if (m_fetch)
            answer = co_await m_fetch();
    } catch (...) {
    }
    if (!self)
        co_return;
    // An unchanged answer writes nothing. A lower one is stored too, so a published number taken
    // back to the own build or below lifts the cover.
    if (answer && *answer != seen()) {
        try {
            Repo::instance().saveSettings({{QStringLiteral("latest_build"), QString::number(*answer)}});
        } catch (...) {
        }
        if (!self)
            co_return;
        // Reads the store again rather than the answer, so after a failed save the cover still
        // follows what is stored.
        apply();
    }
    // Sent after failed and unchanged answers as well; it says that the question is over, not that
    // something changed.
    Q_EMIT asked();
}

} // namespace ui
