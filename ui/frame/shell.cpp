/*
 * Frames a role's pages: one stack of pages per destination, beside a side bar on a wide window or
 * under a floating bar on a narrow one. ensureTab() builds a stack on its first visit; select()
 * and home() move between the stacks and keep index, bars and layout in step. relayout() chooses
 * between the two forms on a resize, a settings change or a new side bar width. Scroll bars inside
 * the pages are hooked once and feed onScroll(), which shrinks and restores the floating bar.
 * ShellScope finds the shell by climbing from a widget inside it.
 */
#include "ui/frame/shell.h"

#include "core/await_signal.h"
#include "core/icons.h"
#include "data/store/repo.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/bar_veil.h"
#include "ui/frame/glass_bar.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/motion.h"
#include "ui/frame/page_fader.h"
#include "ui/frame/page_stack.h"
#include "ui/frame/side_bar.h"
#include "ui/frame/branch_modes.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVariantAnimation>

#include <cstdio>

namespace ui {

namespace {

// The clock that barSelect() times two taps on home with; returned by reference so that
// setClockForTests() can replace it.
std::function<QDateTime()> &clockFn()
{
    static std::function<QDateTime()> fn = [] { return QDateTime::currentDateTime(); };
    return fn;
}

// Without this setting, a tab goes back to its first page when it is left.
bool keepPlace()
{
    return Repo::instance().setting(QStringLiteral("keep_place")) == QLatin1String("1");
}

QString adminMode()
{
    // A stored value other than these two counts as no mode, so it cannot keep inMode() true.
    const QString m = Repo::instance().setting(QStringLiteral("admin_mode"));
    return (m == QLatin1String("overruns") || m == QLatin1String("electronic")) ? m : QString();
}

void saveQuietly(const QMap<QString, QString> &values)
{
    // A settings write the shell starts and does not wait for; a failure
    // must not escape into the event handler that started it.
    try {
        Repo::instance().saveSettings(values);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "varnod: cannot store a setting: %s\n", e.what());
    }
}

// After a tab change the page area fades in and rises by 1.2 % of its height.
PageFader::Frame tabFrame(qreal t)
{
    const qreal e = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    // OutCubic is 1 - (1 - t)^3: at half time e is 0.875 already, and 0.125 * 0.012 = 0.0015 of
    // the height is left to rise.
    return {0, e, (1 - e) * 0.012};
}

} // namespace

// ---- ShellItems / ShellScope ------------------------------------------------------

ShellItems ShellItems::of(const QWidget *w)
{
    // Outside a shell the answer is a default-made ShellItems.
    if (Shell *s = ShellScope::of(w))
        return {&s->items(), s->split()};
    return {};
}

namespace ShellScope {

Shell *of(const QWidget *w)
{
    // Starts with `w` itself, so a shell finds itself; a null `w` gives null.
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (auto *s = qobject_cast<Shell *>(const_cast<QWidget *>(p)))
            return s;
    return nullptr;
}

void openAt(const QWidget *w, Dest key)
{
    if (Shell *s = of(w))
        s->open(key);
}

void goHome(const QWidget *w)
{
    if (Shell *s = of(w)) {
        s->home();
        return;
    }
    // With no shell above there is no tab to go to, but the branch mode can still be left.
    if (home_page::branchMode() != models::HomeMode::ordinary)
        home_page::setBranchMode(models::HomeMode::ordinary);
}

QCoro::Task<> push(const QWidget *w, QWidget *page)
{
    Shell *s = of(w);
    // With nowhere to push it, the page is deleted and the task ends at once, so a caller must not
    // count on the page still being there after the await.
    if (!s || !s->stack(s->index())) {
        delete page;
        co_return;
    }
    co_await s->stack(s->index())->push(page);
}

} // namespace ShellScope

// ---- Shell ------------------------------------------------------------------------------

Shell::Shell(const Destinations *destinations, int split, QWidget *parent)
    : QWidget(parent)
    , m_items(destinations)
    , m_split(split)
    , m_pageArea(new QWidget(this))
    , m_pageLayout(new QStackedLayout(m_pageArea))
    , m_placeholder(new QWidget(m_pageArea))
    , m_fader(new PageFader(this, 420, tabFrame))
    , m_barAnim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("Shell"));
    // It holds the focus when the focused control went away (Esc still goes
    // back), but Tab never stops on it: it shows nothing of a focus.
    setFocusPolicy(Qt::ClickFocus);
    // A focused control of the page deleted (a row or a button built anew)
    // leaves the focus with nothing; Tab would then start over in the side
    // bar. The shell takes it, and Tab goes on in the page.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (now || !old || !m_pageArea->isAncestorOf(old))
            return;
        // Looked at again from the event loop, as another widget may have the focus by then. An
        // inactive window is left alone: losing the focus to another window is no reason to take
        // it.
        QTimer::singleShot(0, this, [this] {
            if (!QApplication::focusWidget() && isVisible() && window()->isActiveWindow())
                setFocus(Qt::OtherFocusReason);
        });
    });
    m_pageArea->setObjectName(QStringLiteral("PageArea"));
    m_pageLayout->addWidget(m_placeholder);
    // One slot per destination from the start, null until ensureTab() fills it; visited() and
    // stack() read it so.
    m_tabs.resize(m_items->size());
    connect(m_barAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_barScale = v.toReal();
        if (m_bar)
            m_bar->setScale(m_barScale);
    });
    connect(&Repo::instance(), &Repo::changed, this, &Shell::refreshFromSettings);
    // Set on the application, so it sees the mouse's back button and newly shown scroll areas
    // however deep in the pages they are.
    qApp->installEventFilter(this);
    if (!m_items->isEmpty())
        ensureTab(0);
    if (m_tabs.value(0))
        m_pageLayout->setCurrentWidget(m_tabs[0]);
    // Set before relayout(), so the first layout does not count as a change and emits no
    // layoutChanged().
    m_wide = isWide(width());
    relayout();
}

Shell::~Shell()
{
    // The children are deleted after this body, in QWidget's destructor, and their last events
    // must not come to this filter.
    qApp->removeEventFilter(this);
    // The pages' widgets go after this: their focus leaving is none of ours.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void Shell::setClockForTests(std::function<QDateTime()> clock)
{
    // An empty function brings the system clock back.
    clockFn() = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}

qreal Shell::threshold()
{
    // At a width of 600 the side bar shows in tablet mode, the floating bar otherwise.
    return Repo::instance().setting(QStringLiteral("tablet_mode")) == QLatin1String("1") ? 560 : 760;
}

bool Shell::isWide(qreal width)
{
    return width >= threshold();
}

bool Shell::visited(int i) const
{
    return i >= 0 && i < m_tabs.size() && m_tabs[i];
}

PageStack *Shell::stack(int i) const
{
    return (i >= 0 && i < m_tabs.size()) ? m_tabs[i].data() : nullptr;
}

QWidget *Shell::currentPage() const
{
    PageStack *s = stack(m_index);
    return s ? s->top() : nullptr;
}

QList<int> Shell::barItems() const
{
    // A position in the floating bar is an index into this list, not into m_items: with items 0, 1
    // and 3 primary, position 2 means item 3.
    QList<int> out;
    for (int i = 0; i < m_items->size(); ++i)
        if (m_items->at(i).primary)
            out.append(i);
    return out;
}

int Shell::barSelection() const
{
    const int pos = int(barItems().indexOf(m_index));
    // The current tab may have no place in the bar, as when it was picked in the side bar before
    // the window narrowed; the first position is marked then.
    return pos < 0 ? 0 : pos;
}

int Shell::barRoom() const
{
    // On a narrow window the page area reaches the bottom edge and the bar lies over it; this is
    // the height it covers.
    return m_wide ? 0 : GlassBar::totalHeight;
}

void Shell::ensureTab(int i)
{
    if (m_tabs[i])
        return;
    // A destination without a builder gets an empty page, so its stack exists all the same. The
    // callers check the range of `i`.
    QWidget *first = m_items->at(i).builder ? m_items->at(i).builder() : new QWidget;
    auto *stack = new PageStack(first, m_pageArea);
    m_tabs[i] = stack;
    m_pageLayout->addWidget(stack);
    // A pushed page brings scroll areas of its own, so the stack is searched again at each change
    // of depth; areas hooked before are skipped.
    connect(stack, &PageStack::depthChanged, this, [this, stack] { hookScrolls(stack); });
    hookScrolls(stack);
}

bool Shell::inMode() const
{
    return Repo::instance().branchMode() != models::HomeMode::ordinary || !adminMode().isEmpty();
}

void Shell::select(int i)
{
    if (i < 0 || i >= m_items->size())
        throw std::out_of_range("destination index outside the list");
    // Such an item acts and then leads to tab 0; its own index is not kept.
    if (m_items->at(i).onPick) {
        m_items->at(i).onPick();
        i = 0;
    }
    setBarHidden(false);
    m_scrollSum = 0;
    // Picking the tab on show takes it back to its first page, with no signal and no fade, since
    // the index stays.
    if (i == m_index) {
        if (PageStack *s = stack(i))
            s->popToFirst();
        return;
    }
    // Has to come before m_index changes, since it resets the tab being left.
    if (!keepPlace())
        if (PageStack *s = stack(m_index))
            s->popToFirst();
    m_index = i;
    ensureTab(i);
    m_pageLayout->setCurrentWidget(m_tabs[i]);
    if (m_side)
        m_side->setIndex(i);
    if (m_bar)
        m_bar->setState(barItems(), barSelection(), m_homeTick);
    Q_EMIT indexChanged(i);
    runSwap();
}

int Shell::indexOf(Dest key) const
{
    return ui::indexOf(*m_items, key);
}

void Shell::open(Dest key)
{
    // A key missing from the list does nothing, whereas open(int) throws on an index outside it.
    if (const int i = indexOf(key); i >= 0)
        open(i);
}

void Shell::open(int i)
{
    if (i < 0 || i >= m_items->size())
        throw std::out_of_range("destination index outside the list");
    const Destination &d = m_items->at(i);
    if (d.onPick) {
        select(i);
        return;
    }
    // The floating bar has no item for a page that is not primary, so a narrow window pushes it on
    // top of home, where back can pop it. On a wide window it is a tab like the others.
    if (!m_wide && !d.primary) {
        select(0);
        if (PageStack *s = stack(0); s && d.builder) {
            // The page's task is not awaited here: back pops it.
            [](PageStack *st, QWidget *page) -> QCoro::Task<> { co_await st->push(page); }(s, d.builder());
        }
        return;
    }
    select(i);
}

void Shell::home()
{
    m_lastHomeTap.reset();
    // Both modes are told to end before ensureTab() runs the builder of the new home page below.
    if (home_page::branchMode() != models::HomeMode::ordinary)
        home_page::setBranchMode(models::HomeMode::ordinary);
    if (!adminMode().isEmpty())
        saveQuietly({{QStringLiteral("admin_mode"), QString()}});
    if (m_index != 0 && !keepPlace())
        if (PageStack *s = stack(m_index))
            s->popToFirst();
    setBarHidden(false);
    m_scrollSum = 0;
    // Noted before the index is overwritten: from tab 0 the page is built anew, but indexChanged()
    // stays silent.
    const bool moved = m_index != 0;
    m_index = 0;
    // Tab 0's stack is dropped and its first page made anew.
    if (PageStack *old = stack(0)) {
        m_pageLayout->removeWidget(old);
        old->hide();
        // Deleted later, not here, since the call may come from a control inside this very stack,
        // by way of ShellScope::goHome().
        old->deleteLater();
        // Cleared by hand: until the deletion ensureTab() would take the old stack for a finished
        // one.
        m_tabs[0] = nullptr;
    }
    ensureTab(0);
    m_pageLayout->setCurrentWidget(m_tabs[0]);
    if (m_side)
        m_side->setIndex(0);
    if (m_bar)
        m_bar->setState(barItems(), barSelection(), m_homeTick);
    if (moved)
        Q_EMIT indexChanged(0);
    runSwap();
}

void Shell::barSelect(int i)
{
    // In a mode, home takes two taps. The first goes to tab 0 and is remembered with its time and
    // modes; a second in less than 3200 ms, with the modes unchanged, leaves the mode through
    // home(). Taps at 0 and 3000 ms do that; at 0 and 3200 ms the later one counts as a new first
    // tap.
    if (i == 0 && inMode()) {
        const QDateTime now = clockFn()();
        const models::HomeMode branch = Repo::instance().branchMode();
        const QString admin = adminMode();
        if (m_lastHomeTap && m_lastHomeTap->at.msecsTo(now) < 3200 && m_lastHomeTap->branch == branch
            && m_lastHomeTap->admin == admin) {
            m_lastHomeTap.reset();
            home();
            return;
        }
        select(0);
        m_lastHomeTap = HomeTap{now, branch, admin};
        // The bar's selection may be the same as before, so the raised count is what sets this tap
        // apart in its state.
        ++m_homeTick;
        if (m_bar)
            m_bar->setState(barItems(), barSelection(), m_homeTick);
        return;
    }
    // Picking another item, or home outside a mode, ends the wait for a second tap.
    m_lastHomeTap.reset();
    select(i);
}

void Shell::setBarHidden(bool hidden)
{
    // onScroll() calls this at every step near the top; returning here keeps a running animation
    // from starting over.
    if (hidden == m_barHidden)
        return;
    m_barHidden = hidden;
    // A hidden bar is shrunk to 0.86, not taken away.
    const qreal target = hidden ? 0.86 : 1.0;
    m_barAnim->stop();
    if (reducedMotion()) {
        m_barScale = target;
        if (m_bar)
            m_bar->setScale(target);
        return;
    }
    // Starts from the scale reached so far, so turning round halfway makes no jump.
    m_barAnim->setStartValue(m_barScale);
    m_barAnim->setEndValue(target);
    m_barAnim->setDuration(hidden ? 240 : 420);
    m_barAnim->setEasingCurve(hidden ? QEasingCurve::OutCubic : QEasingCurve::OutBack);
    m_barAnim->start();
}

void Shell::onScroll(qreal delta, qreal position, qreal minimum, qreal maximum, bool vertical)
{
    if (m_wide || !vertical)
        return;
    // Within 1 of the top the bar comes back, however short the way there was.
    if (position <= minimum + 1) {
        m_scrollSum = 0;
        setBarHidden(false);
        return;
    }
    // Positions outside the range and steps of zero leave the sum alone.
    if (position > maximum || position < minimum || delta == 0)
        return;
    // The sum runs in one direction and starts again at a turn. Three steps of 6 make 18, more
    // than 14, and shrink the bar; a step of -5 then sets the sum to -5, and the bar grows back
    // once it is below -14.
    if (!((delta > 0 && m_scrollSum > 0) || (delta < 0 && m_scrollSum <= 0)))
        m_scrollSum = 0;
    m_scrollSum += delta;
    if (m_scrollSum > 14 && !m_barHidden)
        setBarHidden(true);
    else if (m_scrollSum < -14 && m_barHidden)
        setBarHidden(false);
}

Shell::BackResult Shell::back()
{
    // Three steps in order: a page off the current stack, then tab 0, then word that nothing is
    // left. When pop() returns false, the next step is tried.
    if (PageStack *s = stack(m_index); s && s->depth() > 1 && s->pop())
        return BackResult::Popped;
    if (m_index != 0) {
        select(0);
        return BackResult::WentHome;
    }
    return BackResult::AtRoot;
}

void Shell::runSwap()
{
    // The new page is in place already, so returning here leaves out just the movement.
    if (reducedMotion() || !isVisible() || m_pageArea->size().isEmpty())
        return;
    // A fade still running has the page area hidden; it is shown again for the snapshot, then
    // hidden while the fader plays the picture in its place. The callback brings it back at the
    // end.
    m_pageArea->show();
    const QPixmap pm = snapshot(m_pageArea);
    m_pageArea->hide();
    m_fader->setGeometry(m_pageArea->geometry());
    m_fader->run(QPixmap(), pm, [this] { m_pageArea->show(); });
}

void Shell::refreshFromSettings()
{
    if (m_side)
        m_side->setOpen(Repo::instance().setting(QStringLiteral("sidebar_open")) == QLatin1String("1"));
    // The tablet setting moves the threshold, so the form can change while the width stays the
    // same.
    relayout();
}

void Shell::relayout()
{
    const bool wide = isWide(width());
    const bool changed = wide != m_wide;
    m_wide = wide;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (wide) {
        // Either bar is made when first needed and afterwards just hidden, so going back and forth
        // over the threshold builds nothing twice.
        if (!m_side) {
            const bool open = Repo::instance().setting(QStringLiteral("sidebar_open")) == QLatin1String("1");
            m_side = new SideBar(
                m_index, [this](int i) { select(i); }, [this] { home(); }, open,
                [] {
                    const bool isOpen = Repo::instance().setting(QStringLiteral("sidebar_open")) == QLatin1String("1");
                    saveQuietly({{QStringLiteral("sidebar_open"), isOpen ? QStringLiteral("0") : QStringLiteral("1")}});
                },
                this);
            m_side->build();
            // The page area takes what the side bar leaves, so it has to follow each new width of
            // the bar.
            connect(m_side, &SideBar::widthChanged, this, &Shell::relayout);
            connect(m_side, &SideBar::pickedByKey, this, [this] { focusPageSoon(0); });
        }
        if (m_bar)
            m_bar->hide();
        if (m_veil)
            m_veil->hide();
        const int sw = m_side->totalWidth();
        // Right to left, the bar stands at the right: in a window of 1000 with a bar of 220 it
        // starts at 780 and the page fills 0 to 780.
        m_side->setGeometry(rtl ? width() - sw : 0, 0, sw, height());
        m_side->show();
        m_pageArea->setGeometry(rtl ? 0 : sw, 0, qMax(0, width() - sw), height());
    } else {
        if (!m_bar) {
            m_veil = new BarVeil(this);
            m_bar = new GlassBar(barItems(), barSelection(), [this](int pos) {
                const QList<int> items = barItems();
                if (pos >= 0 && pos < items.size())
                    barSelect(items[pos]);
            }, m_homeTick, this);
            m_bar->setScale(m_barScale);
        }
        if (m_side)
            m_side->hide();
        m_pageArea->setGeometry(rect());
        m_veil->setGeometry(0, height() - 130, width(), 130);
        m_bar->setGeometry(0, height() - GlassBar::totalHeight, width(), GlassBar::totalHeight);
        m_bar->setState(barItems(), barSelection(), m_homeTick);
        m_veil->show();
        m_bar->show();
        // The order counts: the veil over the page, then the bar over the veil.
        m_veil->raise();
        m_bar->raise();
    }
    m_fader->setGeometry(m_pageArea->geometry());
    // Sent last, when m_wide and the geometries are new, so a slot can ask barRoom() at once.
    if (changed)
        Q_EMIT layoutChanged(wide);
}

void Shell::resizeEvent(QResizeEvent *)
{
    relayout();
}

void Shell::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepted even when back() finds nothing left to do, so Esc does not travel on to the
        // shell's parent.
        back();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Shell::focusNextPrevChild(bool next)
{
    // Tab goes round the page: from its last control (or from the shell,
    // which holds the focus when the focused control went away) it comes
    // back to the page's first control instead of walking the side bar.
    // Shift-Tab from the page's first control still reaches the bar.
    QWidget *f = QApplication::focusWidget();
    const bool inPage = f && m_pageArea->isAncestorOf(f);
    if (!next || !(inPage || f == this))
        return QWidget::focusNextPrevChild(next);
    QWidget *top = window();
    // What Tab would stop at. Visibility is asked up to the window, which rules out the controls
    // of tabs not on show.
    auto stop = [top](const QWidget *w) {
        return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isEnabled() && w->isVisibleTo(top);
    };
    bool left = false;
    // One round of the focus chain, which is a ring. With A and B in the page and X in the side
    // bar: from A, B comes first and Qt's own step is right; from B, X comes first, so the next
    // stop in the page, A, gets the focus.
    for (QWidget *w = f->nextInFocusChain(); w && w != f; w = w->nextInFocusChain()) {
        if (!stop(w))
            continue;
        if (m_pageArea->isAncestorOf(w)) {
            if (!left)
                return QWidget::focusNextPrevChild(next); // the next control is still in the page
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
        left = true;
    }
    return QWidget::focusNextPrevChild(next);
}

void Shell::focusPageSoon(int tries)
{
    // Once the page is on show: its first control, so the keyboard goes on
    // in the page, not down the bar. A page whose content still loads gets
    // it when the content is there, unless the keyboard moved on meanwhile.
    QTimer::singleShot(tries ? 30 : 0, this, [this, tries] {
        QWidget *page = currentPage();
        QWidget *f = QApplication::focusWidget();
        if (!page || (f && page->isAncestorOf(f)))
            return;
        if (f && m_side && !m_side->isAncestorOf(f) && f != this)
            return; // the user went elsewhere
        // As long as focusRow() returns false, up to 40 more tries follow 30 ms apart, about 1.2 s
        // in all.
        if (!focusRow(page) && tries < 40)
            focusPageSoon(tries + 1);
    });
}

bool Shell::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(event);
        auto *w = qobject_cast<QWidget *>(watched);
        // The filter sees presses all over the program, so the widget has to be this shell or lie
        // inside it. Returning true keeps the press from the control under the pointer.
        if (me->button() == Qt::BackButton && w && (w == this || isAncestorOf(w)) && isVisible()) {
            back();
            return true;
        }
    } else if (event->type() == QEvent::Show) {
        // Catches areas made after their page was hooked, as when content loads late.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(watched); area && m_pageArea->isAncestorOf(area))
            hookScrolls(area);
    }
    return false;
}

void Shell::hookScrolls(QWidget *root)
{
    QList<QAbstractScrollArea *> areas = root->findChildren<QAbstractScrollArea *>();
    if (auto *self = qobject_cast<QAbstractScrollArea *>(root))
        areas.prepend(self);
    for (QAbstractScrollArea *area : areas) {
        // A bar connected twice would report its steps twice, the second time with a delta of
        // zero.
        if (area->property("shellHooked").toBool())
            continue;
        area->setProperty("shellHooked", true);
        QScrollBar *bar = area->verticalScrollBar();
        // valueChanged() carries just the new value, so the last one is kept on the bar: from 120
        // to 150 the delta is 30.
        bar->setProperty("lastValue", bar->value());
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
            const int last = bar->property("lastValue").toInt();
            bar->setProperty("lastValue", value);
            onScroll(value - last, value, bar->minimum(), bar->maximum());
        });
    }
}

int indexOf(const Destinations &list, Dest key)
{
    // The first match wins if a key is listed twice.
    for (int i = 0; i < list.size(); ++i)
        if (list[i].key == key)
            return i;
    return -1;
}

Destination destination(Dest key, const QString &icon, const QString &selectedIcon, const QString &label,
                        bool primary, std::function<QWidget *()> builder, bool alert, std::function<void()> onPick,
                        QList<models::Channel> channels)
{
    // Filled field by field, so the order of the parameters need not match that of the struct.
    Destination d;
    d.key = key;
    d.icon = icon;
    d.onPick = std::move(onPick);
    d.channels = std::move(channels);
    d.alert = alert;
    d.selectedIcon = selectedIcon;
    d.label = label;
    d.builder = std::move(builder);
    d.primary = primary;
    return d;
}

} // namespace ui
