/*
 * Lays out a page's title bar as a column: a row with the back button, the title and the actions,
 * then an optional tab row. restyle colours the title, the icon buttons and the focus rings, and
 * runs again when the theme, the title colour or the violations tone changes. Showing the bar
 * works out from its parents whether the back button appears, and the tabs are fitted again on
 * show and on resize. Widgets that are replaced leave their layout at once but are deleted later,
 * so a click handler may replace the very button that called it.
 */
#include "ui/frame/app_bar.h"

#include "core/theme.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/labels.h"
#include "ui/frame/page_stack.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace ui {

namespace {

} // namespace

PageAppBar::PageAppBar(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
    , m_row(new QHBoxLayout)
    , m_actionRow(new QHBoxLayout)
    , m_title(new QLabel(title, this))
{
    setObjectName(QStringLiteral("PageAppBar"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_row->setContentsMargins(12, 8, 16, 4);
    m_row->setSpacing(6);
    m_actionRow->setContentsMargins(0, 0, 0, 0);
    m_actionRow->setSpacing(2);

    // Back points to the start edge: right in the right-to-left layout.
    m_back = iconButton(QStringLiteral("arrow_forward"), 24, this);
    m_back->setObjectName(QStringLiteral("AppBarBack"));
    m_back->setToolTip(QStringLiteral("رجوع"));
    m_back->setAccessibleName(QStringLiteral("رجوع"));
    m_back->setFocusPolicy(Qt::StrongFocus);
    // Stays hidden until updateBack finds the page pushed or a back action set; during
    // construction the bar may not stand inside its stack yet.
    m_back->hide();
    connect(m_back, &QPushButton::clicked, this, &PageAppBar::goBack);

    m_title->setObjectName(QStringLiteral("AppBarTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setMinimumHeight(40);
    m_row->addWidget(m_back);
    // The stretch gives the title all spare width, which keeps the actions at the end side.
    m_row->addWidget(m_title, 1);
    m_row->addLayout(m_actionRow);
    m_column->addLayout(m_row);

    restyle();
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &PageAppBar::restyle);
}

void PageAppBar::setTitle(const QString &title) { m_title->setText(title); }

QString PageAppBar::title() const { return m_title->text(); }

void PageAppBar::setTitleWidget(QWidget *w)
{
    // Without this check, setting the same widget again would schedule it for deletion and then
    // put it back in the row.
    if (m_titleWidget == w)
        return;
    if (m_titleWidget) {
        m_row->removeWidget(m_titleWidget);
        m_titleWidget->deleteLater();
    }
    m_titleWidget = w;
    if (w) {
        w->setParent(this);
        // The text title keeps its place in the row even while hidden, so its index tells where
        // the widget goes. A null widget brings the text title back.
        m_row->insertWidget(m_row->indexOf(m_title), w, 1);
        w->show();
    }
    m_title->setVisible(!w);
}

void PageAppBar::setTitleColor(const QColor &c, bool extraBold)
{
    // The colour is kept even while the violations tone overrides it, and shows again once that
    // tone is switched off.
    m_titleColor = c;
    m_extraBold = extraBold;
    restyle();
}

void PageAppBar::setViolations(bool on)
{
    if (m_violations == on)
        return;
    m_violations = on;
    restyle();
    update();
}

void PageAppBar::paintEvent(QPaintEvent *)
{
    if (!m_violations)
        return;
    QPainter p(this);
    p.fillRect(rect(), PaletteOf::pal().danger);
}

QPushButton *PageAppBar::addAction(const QString &icon, const QString &tooltip, std::function<void()> onTap)
{
    QPushButton *b = iconButton(icon, 24, this);
    b->setObjectName(QStringLiteral("AppBarAction"));
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setFocusPolicy(Qt::StrongFocus);
    connect(b, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    addActionWidget(b);
    restyle();
    return b;
}

void PageAppBar::addActionWidget(QWidget *w)
{
    w->setParent(this);
    m_actionRow->addWidget(w);
    // The list holds plain pointers, so a widget added here must live until clearActions drops it.
    m_actions.append(w);
    w->show();
}

void PageAppBar::clearActions()
{
    for (QWidget *w : std::as_const(m_actions)) {
        m_actionRow->removeWidget(w);
        // Hidden at once, because deleteLater leaves the widget alive until control returns to the
        // event loop.
        w->hide();
        w->deleteLater();
    }
    m_actions.clear();
}

QTabBar *PageAppBar::setTabs(const QStringList &labels)
{
    // A tab bar handed out by an earlier call goes away here, so callers must use the newly
    // returned one and connect to it again. An empty list of labels just removes the row and
    // returns null.
    if (m_tabs) {
        m_column->removeWidget(m_tabs);
        m_tabs->hide();
        m_tabs->deleteLater();
        m_tabs = nullptr;
    }
    if (labels.isEmpty())
        return nullptr;
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("AppBarTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setFocusPolicy(Qt::StrongFocus);
    for (const QString &label : labels)
        m_tabs->addTab(label);
    m_column->addWidget(m_tabs);
    // restyle sets this only on the tab bar present when it runs, so a new one needs its ring
    // colour here.
    m_tabs->setProperty("focusRing", m_violations ? QColor(Qt::white) : theme::current().pal.accent);
    fitTabs();
    return m_tabs;
}

void PageAppBar::setBackAction(std::function<void()> back)
{
    // An empty function takes the action away again, and the button then depends on the stack
    // alone.
    m_backAction = std::move(back);
    updateBack();
}

void PageAppBar::goBack()
{
    // The page's own action wins over any stack around the bar.
    if (m_backAction) {
        m_backAction();
        return;
    }
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *stack = qobject_cast<PageStack *>(w)) {
            // Only the nearest stack is asked, so a stack nested in another pops its own page.
            stack->pop();
            return;
        }
}

void PageAppBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // By now the bar has its place among its parents, so the search for a stack gives the right
    // answer.
    updateBack();
    fitTabs();
}

void PageAppBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitTabs();
}

void PageAppBar::updateBack()
{
    bool pushed = false;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *stack = qobject_cast<PageStack *>(w)) {
            pushed = stack->isPushed(this);
            break;
        }
    m_back->setVisible(pushed || bool(m_backAction));
}

void PageAppBar::fitTabs()
{
    if (!m_tabs)
        return;
    // A narrow window first closes the tabs up to keep the row whole: the
    // scroll arrows stand over the row's ends and would cover a label. Only
    // a row that still does not fit scrolls.
    const bool narrow = window()->width() < scrollingTabsBelow;
    const QString sheet =
        narrow ? QStringLiteral("QTabBar::tab { padding-left: %1px; padding-right: %1px; font-size: %2px; }")
                     .arg(closedPadding)
                     .arg(closedFontPx)
               : QString();
    // fitTabs runs on every resize, and setting a style sheet makes Qt style the widget afresh, so
    // an unchanged sheet is left alone.
    if (m_tabs->styleSheet() != sheet)
        m_tabs->setStyleSheet(sheet);
    // The row's own width: every label in the selected tab's bold, with the
    // closed-up padding and a little of the style's about it.
    QFont bold = m_tabs->font();
    // Measuring in bold keeps the result the same whichever tab is selected.
    bold.setWeight(QFont::Bold);
    bold.setPixelSize(closedFontPx);
    const QFontMetrics fm(bold);
    int row = 0;
    for (int i = 0; i < m_tabs->count(); ++i)
        row += fm.horizontalAdvance(m_tabs->tabText(i)) + 2 * closedPadding + 4;
    const QMargins m = m_column->contentsMargins();
    // Three labels of 80 px need 3 * (80 + 14 + 4) = 294 px: they fit a bar of 360 px and scroll
    // in one of 280 px.
    const bool scrolls = narrow && row > width() - m.left() - m.right();
    m_tabs->setUsesScrollButtons(scrolls);
    m_tabs->setExpanding(!scrolls);
    // Start-aligned while scrolling; across the whole width otherwise.
    if (scrolls) {
        m_tabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_column->setAlignment(m_tabs, Qt::AlignLeading);
    } else {
        m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // An empty alignment lets the tab bar fill the column's width again after it was
        // start-aligned.
        m_column->setAlignment(m_tabs, {});
    }
}

void PageAppBar::restyle()
{
    const theme::Theme &t = theme::current();
    const Palette &p = t.pal;
    m_title->setFont(t.font(20, m_extraBold ? QFont::ExtraBold : QFont::Bold));
    // White on the violations fill comes first, then a colour from setTitleColor, then the
    // palette's ink.
    const QColor ink = m_violations ? QColor(Qt::white) : m_titleColor.value_or(p.ink);
    m_title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colorName(ink)));
    // Icon buttons in the ink colour with the palette's focus ring; on the
    // violations fill everything is white, the ring too.
    QString sheet = QStringLiteral("QPushButton#AppBarBack, QPushButton#AppBarAction { color: %1; padding: 0;"
                                   " font-weight: 400; border: 2px solid transparent; }\n"
                                   "QPushButton#AppBarBack:focus, QPushButton#AppBarAction:focus,"
                                   " QTabBar#AppBarTabs:focus { border: 2px solid %2; }\n")
                        .arg(colorName(m_violations ? QColor(Qt::white) : p.ink),
                             colorName(m_violations ? QColor(Qt::white) : p.accent));
    // These rules reach text buttons placed in the bar by a page; outside the violations tone such
    // buttons keep their usual look.
    if (m_violations)
        sheet += QStringLiteral("QPushButton[kind=\"text\"] { color: white; background: transparent; }\n"
                                "QPushButton[kind=\"text\"]:focus { border: 2px solid white; }\n"
                                "QTabBar#AppBarTabs::tab { color: white; }\n");
    setStyleSheet(sheet);
    if (m_tabs)
        m_tabs->setProperty("focusRing", m_violations ? QColor(Qt::white) : p.accent);
}

} // namespace ui
