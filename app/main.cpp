#include "app/main.h"
#include "app/plugins.h"

#include "host/geometry.h"

#include "data/cloud/updates.h"
#include "ui/frame/focus_style.h"
#include "ui/frame/qt_translations.h"
#include "ui/frame/update_gate.h"

#include "core/platform/platform.h"
#include "core/platform/single_program.h"

#include "core/format.h"
#include "core/path_text.h"
#include "core/icons.h"
#include "data/cloud/cloud.h"
#include "data/store/folder_lock.h"
#include "data/store/repo.h"
#include "data/store/store_failure.h"
#include "ui/frame/card.h"
#include "ui/frame/tablet_frame.h"
#include "ui/frame/widgets.h"
#include "ui/frame/intro.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/motion.h"
#include "ui/roles/role_table.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRect>
#include <QRegion>
#include <QScreen>
#include <QStackedLayout>
#include <QStringList>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>
#include <QVariantAnimation>

#include <cstdio>

namespace {

// The palette and font the platform gave before the first theme replaced
// them: the "system" choices follow these.
QPalette &platformPalette()
{
    static QPalette p = QGuiApplication::palette();
    return p;
}

QFont &platformFont()
{
    static QFont f = QGuiApplication::font();
    return f;
}

// A picture of the old look that fades out over the new one.
class CrossFade : public QWidget
{
public:
    CrossFade(QWidget *root, const QPixmap &before)
        : QWidget(root)
        , m_before(before)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(root->rect());
        auto *a = new QVariantAnimation(this);
        a->setStartValue(1.0);
        a->setEndValue(0.0);
        a->setDuration(200);
        connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_opacity = v.toReal();
            update();
        });
        connect(a, &QVariantAnimation::finished, this, &QObject::deleteLater);
        show();
        raise();
        a->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(m_opacity);
        p.drawPixmap(0, 0, m_before);
    }

private:
    QPixmap m_before;
    qreal m_opacity = 1;
};

} // namespace

VarnodApp::VarnodApp(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VarnodApp"));
    ui::installFocusStyle();
    platformPalette();
    platformFont();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_backdrop = new ui::AppBackdrop;
    m_routes = new QWidget;
    m_routes->setObjectName(QStringLiteral("Routes"));
    m_stack = new QStackedLayout(m_routes);
    m_stack->setStackingMode(QStackedLayout::StackAll);
    // Dialogs, sheets and snack bars open over the routes, so the update gate,
    // which covers the routes, covers them too.
    m_routes->setProperty("overlayHost", true);
    m_gate = new ui::UpdateGate(m_routes, [] { return updates::latestBuild(); });
    m_backdrop->setChild(m_gate);
    m_frame = new ui::TabletFrame(m_backdrop, this);
    outer->addWidget(m_frame);
    connect(&Repo::instance(), &Repo::changed, this, &VarnodApp::rebuild);
    m_intro = new ui::IntroScreen([this] { introDone(); }, m_routes);
    // The intro's first picture is a bare panel over the whole window, so a
    // start shows it without waiting for anything beneath: the first home
    // (with the look's font files and style sheet) is built once that frame
    // is out, behind the intro held at its first picture, which then plays.
    // Under reduced motion the intro ends right after the first frame, and a
    // blocked update gate covers the intro: then the first frame shows what
    // they uncover, and the home is built first.
    if (!ui::reducedMotion() && !ui::UpdateGate::blocked()) {
        m_homeLater = true;
        m_intro->hold();
        connect(
            m_intro, &ui::IntroScreen::firstPainted, this,
            [this] { QTimer::singleShot(0, this, [this] { home(); }); }, Qt::SingleShotConnection);
    }
    connect(m_intro, &ui::IntroScreen::stillUntilOpening, this, &VarnodApp::paintHomeAhead);
    rebuild();
}

void VarnodApp::paintHomeAhead()
{
    // The intro's picture stands still until its hole opens: the home's
    // first paint (its shadows, glyphs and kept pictures) is done now, out
    // of sight, rather than in the frame where the hole first opens.
    if (!m_home || !m_home->isVisible())
        return;
    const qreal dpr = devicePixelRatioF();
    QImage scratch(m_backdrop->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    scratch.setDevicePixelRatio(dpr);
    m_backdrop->render(&scratch, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    m_home->render(&scratch, m_home->mapTo(m_backdrop, QPoint()), QRegion(), QWidget::DrawChildren);
}

QWidget *VarnodApp::home()
{
    if (m_homeLater) {
        m_homeLater = false;
        // What the intro's bare panel did without.
        theme::loadFontFiles(theme::current().fontFamily);
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
            app->setStyleSheet(theme::current().styleSheet);
        rebuild();
        traceStart("home");
        if (m_intro)
            m_intro->release();
    }
    return m_home;
}

QString VarnodApp::homeName()
{
    return ui::roles::of(ui::roles::current()).name;
}

bool VarnodApp::systemIsDark()
{
    return platformPalette().color(QPalette::Window).lightness() < 128;
}

theme::Theme VarnodApp::themeFromSettings()
{
    // Only the look in use is built (each is a style sheet of its own).
    Repo &repo = Repo::instance();
    bool dark = false;
    switch (repo.themeMode()) {
    case Repo::ThemeMode::light:
        break;
    case Repo::ThemeMode::dark:
        dark = true;
        break;
    case Repo::ThemeMode::system:
        dark = systemIsDark();
        break;
    }
    return theme::buildTheme(dark ? theme::Brightness::Dark : theme::Brightness::Light, repo.fontFamily(),
                             repo.formalLook());
}

void VarnodApp::applyTheme(const theme::Theme &t, QWidget *root, bool forText)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    ui::pressButtonsWithEnter(app);
    ui::tidyTabStops(app);
    static bool appliedOnce = false;
    const auto sameLook = [&t](const theme::Theme &cur) {
        return cur.pal == t.pal && cur.formal == t.formal && cur.fontFamily == t.fontFamily
            && cur.brightness == t.brightness;
    };
    // The look in place is not read before the first is set.
    const bool same = appliedOnce && sameLook(theme::current());
    if (same)
        return;
    QPixmap before;
    if (appliedOnce && root && root->isVisible() && !ui::reducedMotion())
        before = root->grab();
    appliedOnce = true;
    if (forText)
        theme::loadFontFiles(t.fontFamily);
    theme::setCurrent(t);
    if (!app)
        return;
    QFont f = t.fontFamily.isEmpty() ? platformFont() : QFont(t.fontFamily);
    f.setPixelSize(14);
    QApplication::setFont(f);
    QApplication::setPalette(t.qpalette);
    if (forText)
        app->setStyleSheet(t.styleSheet);
    if (!before.isNull())
        new CrossFade(root, before);
    else if (root)
        root->update();
}

void VarnodApp::introDone()
{
    m_showIntro = false;
    if (m_intro) {
        m_intro->hide();
        m_intro->deleteLater();
    }
    rebuild();
}

void VarnodApp::rebuild()
{
    // Building a theme costs far more than a save: only when what it reads
    // (the three looks settings and the desktop's brightness) has changed.
    Repo &repo = Repo::instance();
    const QStringList looks = {repo.setting(QStringLiteral("theme")), repo.setting(QStringLiteral("look")),
                               repo.setting(QStringLiteral("font")),
                               systemIsDark() ? QStringLiteral("dark") : QStringLiteral("light")};
    if (looks != m_looks) {
        m_looks = looks;
        applyTheme(themeFromSettings(), this, !m_homeLater);
    }
    // A first home that waits for the intro's first frame is built from the
    // settings as they are then.
    if (!m_homeLater) {
        // The home is replaced only when the role's choice changes, so a
        // store notification does not throw away the state of the page on
        // screen.
        const ui::roles::Role role = ui::roles::current();
        if (!m_home || role != m_role) {
            QWidget *next = ui::roles::of(role).make();
            m_stack->addWidget(next);
            m_stack->setCurrentWidget(next);
            if (m_home)
                m_home->deleteLater();
            m_home = next;
            m_role = role;
        }
    }
    if (m_showIntro && m_intro) {
        // The intro lies above the first screen until it has ended.
        m_intro->setGeometry(m_routes->rect());
        if (m_stack->indexOf(m_intro) < 0)
            m_stack->addWidget(m_intro);
        m_intro->show();
        m_intro->raise();
    }
}

namespace {
void (*startListener)(const char *) = nullptr;
} // namespace

void setStartListener(void (*listener)(const char *step))
{
    startListener = listener;
}

void traceStart(const char *step)
{
    if (startListener)
        startListener(step);
}

namespace {

host::Area hostArea(const QRect &r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

// Places the window by host::fitWindow in its screen's available area, once
// more when the window manager's frame is known (it comes after the window
// shows): the framed window lies inside the area. It lets go after a few
// seconds, so the person's own moves and sizes are theirs.
class WindowFit : public QObject
{
public:
    explicit WindowFit(QWidget &root)
        : QObject(&root)
        , m_root(root)
    {
        root.installEventFilter(this);
        QTimer::singleShot(5000, this, [this] { deleteLater(); });
        // The frame's coming moves no content: no event tells of it.
        auto *poll = new QTimer(this);
        poll->setInterval(100);
        connect(poll, &QTimer::timeout, this, [this, poll] {
            place();
            if (m_framed)
                poll->stop();
        });
        poll->start();
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_root &&
            (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
            QTimer::singleShot(0, this, [this] { place(); });
        return false;
    }

private:
    void place()
    {
        if (m_root.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            return;
        QScreen *screen = m_root.screen() ? m_root.screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect area = screen->availableGeometry();
        const QRect frame = m_root.frameGeometry();
        const QRect inner = m_root.geometry();
        const host::Margins margins{inner.left() - frame.left(), inner.top() - frame.top(),
                                    frame.right() - inner.right(), frame.bottom() - inner.bottom()};
        const bool known = margins.left || margins.top || margins.right || margins.bottom;
        if (m_placed && (!known || m_framed || area.contains(frame)))
            return;
        const host::Area r = host::fitWindow(hostArea(area), margins);
        m_root.setGeometry(r.x, r.y, r.width, r.height);
        m_placed = true;
        m_framed = known;
    }

    QWidget &m_root;
    bool m_placed = false;
    bool m_framed = false;
};

} // namespace

void placeMainWindow(QWidget &root)
{
    // Logical pixels: Qt scales them by the screen's DPI, as the Windows
    // host scales the same numbers itself. A desktop smaller than the
    // host's window gets one that fits it (host::fitWindow).
    root.setWindowTitle(QString::fromLatin1(host::kWindowTitle));
    new WindowFit(root);
}

void bringWindowsForward()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isWindow())
            continue;
        if (w->isMinimized())
            w->showNormal();
        w->raise();
        w->activateWindow();
    }
}

QWidget *secondStartWindow(const QString &folder, bool forwarded)
{
    // The store is not open here, so the look is the program's first one:
    // its own font and palette, light or dark as the desktop is.
    VarnodApp::applyTheme(theme::buildTheme(VarnodApp::systemIsDark() ? theme::Brightness::Dark : theme::Brightness::Light,
                                            QStringLiteral("Tajawal"), false),
                          nullptr, true);
    const QString S1 = QStringLiteral("البرنامج مفتوح مسبقاً على بيانات هذا الجهاز");
    const QString S2 = forwarded
        ? QStringLiteral("أُظهرت نافذته المفتوحة. لا يعمل برنامجان على مجلد بيانات واحد، فتابع العمل فيها.")
        : QStringLiteral("لم تستجب نافذته المفتوحة. أغلق البرنامج المفتوح أولاً ثم افتحه من جديد.");
    // This start ends by itself: at once it has said why, a little later
    // when the running window did not come and there is more to read.
    const int seconds = forwarded ? 5 : 15;
    auto *window = new QWidget;
    window->setObjectName(QStringLiteral("SecondStart"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAutoFillBackground(true);
    window->setWindowTitle(QString::fromLatin1(host::kWindowTitle));
    window->setProperty("forwarded", forwarded);
    window->setProperty("endsAfterMs", seconds * 1000);
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(20, 20, 20, 20);
    auto *card = new ui::Card(24, window);
    outer->addWidget(card);
    QVBoxLayout *col = card->column();
    col->setSpacing(10);
    auto *title = new QLabel(S1, card);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(ui::sized(19, QFont::Bold));
    title->setWordWrap(true);
    ui::tone(title, "ink");
    col->addWidget(title);
    auto *line = new QLabel(S2, card);
    line->setObjectName(QStringLiteral("line"));
    line->setFont(ui::sized(14));
    line->setWordWrap(true);
    ui::tone(line, "ink");
    col->addWidget(line);
    // The folder in its own direction, so its separators stay in place.
    auto *where = new QLabel(format::isolatePath(folder), card);
    where->setObjectName(QStringLiteral("folder"));
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    where->setFont(ui::sized(13));
    where->setWordWrap(true);
    ui::tone(where, "muted");
    col->addWidget(where);
    auto *ends = new QLabel(QStringLiteral("تُغلق هذه النافذة من تلقاء نفسها بعد %1 ثوانٍ.").arg(seconds), card);
    ends->setObjectName(QStringLiteral("ends"));
    ends->setFont(ui::sized(13));
    ends->setWordWrap(true);
    ui::tone(ends, "muted");
    col->addWidget(ends);
    col->addSpacing(6);
    auto *close = new QPushButton(QStringLiteral("إغلاق"), card);
    close->setObjectName(QStringLiteral("close"));
    close->setDefault(true);
    close->setMinimumWidth(120);
    close->setMinimumHeight(40);
    QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
    col->addWidget(close, 0, Qt::AlignLeft);
    ui::restyle(window);
    window->setMinimumWidth(500);
    window->adjustSize();
    // In the middle of the screen, where the running window comes forward.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    QTimer::singleShot(seconds * 1000, window, &QWidget::close);
    return window;
}

namespace {

// Runs `then` once, in the loop's turn after the first paint of any widget,
// or after kFallbackMs when nothing paints (a start without a window).
class AfterFirstFrame : public QObject
{
public:
    static constexpr int kFallbackMs = 200;

    explicit AfterFirstFrame(std::function<void()> then)
        : QObject(QCoreApplication::instance())
        , m_then(std::move(then))
    {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(kFallbackMs, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !m_armed) {
            m_armed = true;
            QTimer::singleShot(0, this, [this] { run(); });
        }
        return false;
    }

private:
    void run()
    {
        if (!m_then)
            return;
        QCoreApplication::instance()->removeEventFilter(this);
        const std::function<void()> then = std::move(m_then);
        m_then = nullptr;
        deleteLater();
        then();
    }

    std::function<void()> m_then;
    bool m_armed = false;
};

} // namespace

void afterFirstFrame(std::function<void()> then) { new AfterFirstFrame(std::move(then)); }

namespace {

// The channel a second start asks over, a child of the application.
void listenForSecondStarts()
{
    auto *channel = new platform::ProgramChannel(Repo::instance().dataFolder(), bringWindowsForward,
                                                 QCoreApplication::instance());
    // A move of the data folder takes its lock along, and the channel follows.
    QObject::connect(&Repo::instance(), &Repo::changed, channel,
                     [channel, last = Repo::instance().dataFolder()]() mutable {
                         const QString now = Repo::instance().dataFolder();
                         if (now != last)
                             channel->setFolder(last = now);
                     });
}

} // namespace

QWidget *prepareApplication()
{
    QApplication::setApplicationName(QStringLiteral("varnod"));
    QApplication::setOrganizationName(QStringLiteral("varnod"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    ui::installQtTranslations();

    traceStart("translations");
    try {
        Repo::instance().open();
    } catch (const FolderInUse &e) {
        // A second start over the folder: the running program comes forward
        // and this one says why it goes no further.
        const bool forwarded = platform::bringRunningProgramForward(e.folder());
        std::fprintf(stderr, "varnod: another running program uses the data folder %s%s\n", qPrintable(e.folder()),
                     forwarded ? " (its window was brought forward)" : " (it did not answer)");
        return secondStartWindow(e.folder(), forwarded);
    } catch (const std::exception &e) {
        // Nothing can run without the store; say why in the window itself.
        std::fprintf(stderr, "varnod: cannot open the database: %s\n", e.what());
        auto *label = new QLabel(store_failure::openText(e));
        label->setAlignment(Qt::AlignCenter);
        label->setWindowTitle(QStringLiteral("Varnod"));
        label->resize(720, 360);
        return label;
    }
    traceStart("Repo::open");
    // The channel a second start asks over listens once the first frame is
    // out: its socket is made in the temporary folder (a folder, the socket,
    // a rename, the folder removed), 1 to 7 ms of a start before it. It
    // waits one more turn, behind what the first frame's turn queued (the
    // first home, built behind the intro), which the user waits for and a
    // second start does not. A second start meanwhile is still refused by
    // the folder's lock, and says the window did not answer.
    afterFirstFrame([] { QTimer::singleShot(0, QCoreApplication::instance(), listenForSecondStarts); });
    Cloud::instance().init();
    traceStart("Cloud::init");
    return nullptr;
}

int varnodMain(int argc, char **argv)
{
    traceStart("main");
    QApplication app(argc, argv);
    traceStart("QApplication");
    // The platform services before anything that may use them.
    registerPlatformPlugins();
    if (QWidget *failure = prepareApplication()) {
        failure->show();
        return app.exec();
    }
    VarnodApp root;
    traceStart("VarnodApp");
    placeMainWindow(root);
    root.show();
    traceStart("show");
    const int code = app.exec();
    endRun();
    return code;
}

void endRun()
{
    // A log left behind is read through at the next open to rebuild its
    // index, before the first frame; emptied here, the next start skips that.
    // Busy (another reader) or closed: it stays, nothing is lost.
    try {
        Repo::instance().query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const std::exception &) {
    }
    // The folder is free for the next start at once.
    folder_lock::release();
}
