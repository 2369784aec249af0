#include "ui/frame/page_stack.h"

#include "core/await_signal.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/motion.h"
#include "ui/frame/page_fader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEasingCurve>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

namespace {

// A pushed page: the old one fades out over the first 35 %, the new one fades
// in over the rest while it rises from 2 % of its height below.
PageFader::Frame pushFrame(qreal t)
{
    const qreal out = QEasingCurve(QEasingCurve::InQuad).valueForProgress(qBound<qreal>(0, t / 0.35, 1));
    const qreal in = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(qBound<qreal>(0, (t - 0.35) / 0.65, 1));
    return {1 - out, in, (1 - in) * 0.02};
}

} // namespace

PageStack::PageStack(QWidget *firstPage, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("PageStack"));
    m_pages.append(firstPage);
    m_layout->addWidget(firstPage);
}

PageStack::~PageStack()
{
    // Every waiting push completes when the stack goes.
    Q_EMIT popped(nullptr);
}

QWidget *PageStack::wrap(QWidget *page)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("PushedPage"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (!page->property("ownAppBar").toBool()) {
        auto *bar = new PageAppBar(page->windowTitle(), box);
        connect(page, &QWidget::windowTitleChanged, bar, &PageAppBar::setTitle);
        col->addWidget(bar);
    }
    col->addWidget(page, 1);
    return box;
}

QCoro::Task<> PageStack::push(QWidget *page)
{
    QWidget *box = wrap(page);
    // The keyboard was on the page underneath: it goes on in the new one.
    QWidget *had = QApplication::focusWidget();
    const bool focusHere = had && isAncestorOf(had);
    QPixmap from;
    const bool animate = !reducedMotion() && isVisible() && !size().isEmpty();
    if (animate)
        from = snapshot(m_layout->currentWidget());
    m_pages.append(page);
    m_layout->addWidget(box);
    m_layout->setCurrentWidget(box);
    Q_EMIT depthChanged();
    if (animate) {
        box->resize(size());
        const QPixmap to = snapshot(box);
        if (!m_blank) {
            m_blank = new QWidget(this);
            m_layout->addWidget(m_blank);
        }
        m_layout->setCurrentWidget(m_blank);
        auto *fader = new PageFader(this, 300, pushFrame);
        fader->setGeometry(rect());
        QPointer<QWidget> target(box);
        fader->run(from, to, [this, target, fader] {
            if (target && m_pages.size() > 1 && m_pages.last()->parentWidget() == target)
                m_layout->setCurrentWidget(target);
            fader->deleteLater();
        });
    }
    if (focusHere) {
        QTimer::singleShot(0, box, [box] {
            QWidget *f = QApplication::focusWidget();
            if (!f || !box->isAncestorOf(f))
                focusRow(box);
        });
    }
    // The task completes when the page is popped, or the stack goes.
    QPointer<PageStack> self(this);
    while (self) {
        QWidget *gone = co_await async::awaitSignal(this, &PageStack::popped);
        if (!gone || gone == box)
            break;
    }
}

bool PageStack::isPushed(const QWidget *w) const
{
    for (; w; w = w->parentWidget())
        if (w->parentWidget() == this)
            return w != m_pages.first() && w != m_blank;
    return false;
}

bool PageStack::pop()
{
    if (m_pages.size() <= 1)
        return false;
    QWidget *page = m_pages.last();
    QCloseEvent close;
    QCoreApplication::sendEvent(page, &close);
    if (!close.isAccepted())
        return false;
    QWidget *box = page->parentWidget();
    m_pages.removeLast();
    m_layout->removeWidget(box);
    box->hide();
    box->deleteLater();
    m_layout->setCurrentWidget(m_pages.last()->parentWidget() != this ? m_pages.last()->parentWidget() : m_pages.last());
    Q_EMIT depthChanged();
    Q_EMIT popped(box);
    return true;
}

void PageStack::popToFirst()
{
    if (m_pages.size() <= 1)
        return;
    while (m_pages.size() > 1) {
        QWidget *page = m_pages.takeLast();
        QWidget *box = page->parentWidget();
        m_layout->removeWidget(box);
        box->hide();
        box->deleteLater();
    }
    m_layout->setCurrentWidget(m_pages.first());
    Q_EMIT depthChanged();
    // One signal for every page gone: a push awaits it with a queued
    // resumption, and a second emission before the first is taken would
    // resume a push that has already ended.
    Q_EMIT popped(nullptr);
}

int PageStack::depth() const
{
    return int(m_pages.size());
}

QWidget *PageStack::top() const
{
    return m_pages.last();
}

QWidget *PageStack::firstPage() const
{
    return m_pages.first();
}

} // namespace ui
