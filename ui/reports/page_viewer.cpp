#include "ui/reports/page_viewer.h"

#include "core/format.h"
#include "core/path_text.h"
#include "core/icons.h"
#include "core/platform/platform.h"
#include "core/platform/printing.h"
#include "core/platform/sharing.h"
#include "core/theme.h"
#include "data/store/repo_error.h"
#include "printing/file_names.h"
#include "printing/report_printer.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace reports {

namespace {

constexpr QRgb barColor = 0xFF336699;
constexpr double gapBetween = 16;

QColor deskColor() { return theme::current().dark() ? QColor(0xFF0B1118) : QColor(0xFFE3E9F0); }

// The soft shadow under a sheet (0x33000000, 3 down, blur 10), drawn once
// per sheet size as a picture with room for the blur around it. The sheet
// covers its middle, which is left out (filling it layer by layer cost more
// than the rest of a frame).
constexpr int shadowBlur = 10;
constexpr int shadowDrop = 3;

// The part of a shadow picture the opaque sheet over it hides.
QRect shadowHidden(const QSize &sheet)
{
    constexpr int margin = 2 * shadowBlur;
    return QRect(margin, margin - shadowDrop, sheet.width(), sheet.height()).adjusted(2, 2, -2, -2);
}

QPixmap shadowFor(const QSize &sheet)
{
    constexpr int blur = shadowBlur;
    QImage img(sheet + QSize(4 * blur, 4 * blur), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setClipRegion(QRegion(img.rect()) - QRegion(shadowHidden(sheet)));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Layered rounded rectangles approximate the blur cheaply.
    for (int k = blur; k >= 1; --k) {
        QColor c(0, 0, 0, int(0x33 * (1.0 - double(k) / (blur + 1)) / 3));
        p.setBrush(c);
        p.drawRoundedRect(QRectF(2 * blur - k, 2 * blur - k, sheet.width() + 2 * k, sheet.height() + 2 * k), k, k);
    }
    p.end();
    return QPixmap::fromImage(img);
}

} // namespace

// ---- PageViewer -----------------------------------------------------------------------------

PageViewer::PageViewer(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    ui::markPressable(this);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
    m_scaled.setMaxCost(80 * 1024); // KiB: a handful of decoded pages
}

void PageViewer::setPages(QList<QByteArray> pngs)
{
    m_pngs = std::move(pngs);
    m_scaled.clear();
    m_loading.clear();
    ++m_generation;
    update();
}

QSizeF PageViewer::pageSize(const QSizeF &view)
{
    const double w = std::max(0.0, std::min((view.height() - 32) * 70 / 99, view.width() - 32));
    return {w, w * 99 / 70};
}

QRectF PageViewer::sheetRect(int i) const
{
    const QSizeF s = pageSize(size());
    return {(width() - s.width()) / 2, gapBetween + i * (s.height() + gapBetween), s.width(), s.height()};
}

QSizeF PageViewer::contentSize() const
{
    const QSizeF s = pageSize(size());
    return {double(width()), gapBetween + m_pngs.size() * (s.height() + gapBetween)};
}

double PageViewer::scale() const
{
    const double sx = std::hypot(m_transform.m11(), m_transform.m12());
    const double sy = std::hypot(m_transform.m21(), m_transform.m22());
    return std::max(sx, sy);
}

void PageViewer::setTransform(const QTransform &t)
{
    m_transform = t;
    clampPan();
    update();
    Q_EMIT transformChanged();
}

void PageViewer::zoom(double factor)
{
    const double s = scale();
    const double t = std::clamp(factor * s, minScale, maxScale);
    if (s <= 0 || t == s)
        return;
    const QPointF c(width() / 2.0, height() / 2.0);
    // Scale about the centre of the view: the page point under it stays.
    setTransform(m_transform * QTransform::fromTranslate(-c.x(), -c.y()) * QTransform::fromScale(t / s, t / s) *
                 QTransform::fromTranslate(c.x(), c.y()));
}

void PageViewer::pan(const QPointF &delta)
{
    m_transform = m_transform * QTransform::fromTranslate(delta.x(), delta.y());
    clampPan();
    update();
    Q_EMIT transformChanged();
}

// The content may move past the view's edges by the larger side of the view.
void PageViewer::clampPan()
{
    const QRectF content = m_transform.mapRect(QRectF(QPointF(), contentSize()));
    const double margin = std::max(width(), height());
    double dx = 0, dy = 0;
    if (content.left() > margin)
        dx = margin - content.left();
    else if (content.right() < width() - margin)
        dx = width() - margin - content.right();
    if (content.top() > margin)
        dy = margin - content.top();
    else if (content.bottom() < height() - margin)
        dy = height() - margin - content.bottom();
    if (dx != 0 || dy != 0)
        m_transform = m_transform * QTransform::fromTranslate(dx, dy);
}

QImage PageViewer::pageImage(int i, const QSize &shown)
{
    // In device pixels, never larger than the page itself: beyond it the
    // painter scales up.
    const QSize target = shown.boundedTo(QSize(int(ReportPage::width), int(ReportPage::height)));
    const QImage *have = m_scaled.object(i);
    if (!have || have->size() != target)
        request(i, target);
    return have ? *have : QImage();
}

void PageViewer::request(int i, const QSize &size)
{
    if (m_loading.value(i) == size || size.isEmpty())
        return;
    m_loading.insert(i, size);
    const QByteArray png = m_pngs[i];
    const int generation = m_generation;
    QtConcurrent::run([png, size]() {
        QImage page = QImage::fromData(png, "PNG");
        if (page.isNull())
            return page;
        if (page.size() != size)
            page = page.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Painted as it is, pixel for pixel: in the format a window's
        // backing store copies fastest (a palette page would be looked up
        // pixel by pixel at every frame).
        return page.convertToFormat(page.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                           : QImage::Format_RGB32);
    }).then(this, [this, i, size, generation](const QImage &image) {
        if (generation != m_generation)
            return;
        if (m_loading.value(i) == size)
            m_loading.remove(i);
        if (image.isNull())
            return;
        m_scaled.insert(i, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
        update();
    });
}

void PageViewer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), deskColor());
    if (m_pngs.isEmpty())
        return;
    const QRectF view = rect();
    // Pages within one view's height of the view are decoded ahead.
    const QRectF near = view.adjusted(0, -view.height(), 0, view.height());
    // Each page stands on whole device pixels and its picture is made at
    // that size, so a frame copies pictures without scaling them (a page
    // scaled smoothly into a fractional rectangle costs tens of ms).
    const qreal dpr = devicePixelRatioF();
    const QSizeF shownSize = m_transform.mapRect(sheetRect(0)).size();
    const QSize devSize = (shownSize * dpr).toSize();
    const QSizeF logical = QSizeF(devSize) / dpr;
    const QSize size = logical.toSize();
    for (int i = 0; i < m_pngs.size(); ++i) {
        const QRectF at = m_transform.mapRect(sheetRect(i));
        const QRectF sheet(QPointF(std::round(at.left() * dpr), std::round(at.top() * dpr)) / dpr, logical);
        if (!sheet.intersects(near))
            continue;
        QImage img = pageImage(i, devSize);
        if (!sheet.intersects(view))
            continue;
        if (m_shadow.isNull() || m_shadow.size() != size + QSize(40, 40))
            m_shadow = shadowFor(size);
        // The shadow's four bands around the sheet: its middle is hidden.
        const QPointF shadowAt(sheet.left() - 2 * shadowBlur, sheet.top() - 2 * shadowBlur + shadowDrop);
        const QRect hidden = shadowHidden(size);
        const QRect whole(QPoint(), m_shadow.size());
        for (const QRect &band : QRegion(whole) - QRegion(hidden))
            p.drawPixmap(QRectF(shadowAt + band.topLeft(), band.size()), m_shadow, band);
        if (img.isNull()) {
            p.fillRect(sheet, Qt::white);
            continue;
        }
        if (img.size() == devSize) {
            img.setDevicePixelRatio(dpr);
            p.drawImage(sheet.topLeft(), img);
        } else {
            // A zoom's size not decoded yet, or a page shown larger than it
            // is: scaled meanwhile.
            p.fillRect(sheet, Qt::white);
            p.save();
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(sheet, img);
            p.restore();
        }
    }
}

void PageViewer::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_dragging = true;
        m_drag = e->position();
        setCursor(Qt::ClosedHandCursor);
    }
    setFocus(Qt::MouseFocusReason);
}

void PageViewer::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_dragging)
        return;
    pan(e->position() - m_drag);
    m_drag = e->position();
}

void PageViewer::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
}

void PageViewer::wheelEvent(QWheelEvent *e)
{
    const QPoint steps = e->angleDelta();
    if (e->modifiers() & Qt::ControlModifier) {
        // A pinch of the wheel zooms about the pointer.
        const double s = scale();
        const double t = std::clamp(s * std::pow(1.0015, steps.y()), minScale, maxScale);
        const QPointF c = e->position();
        setTransform(m_transform * QTransform::fromTranslate(-c.x(), -c.y()) * QTransform::fromScale(t / s, t / s) *
                     QTransform::fromTranslate(c.x(), c.y()));
    } else {
        pan(QPointF(steps.x(), steps.y()) / 2.0);
    }
    e->accept();
}

void PageViewer::keyPressEvent(QKeyEvent *e)
{
    const double page = height() * 0.9;
    switch (e->key()) {
    case Qt::Key_Down:
        pan({0, -60});
        break;
    case Qt::Key_Up:
        pan({0, 60});
        break;
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        pan({0, -page});
        break;
    case Qt::Key_PageUp:
        pan({0, page});
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoom(1.25);
        break;
    case Qt::Key_Minus:
        zoom(0.8);
        break;
    case Qt::Key_0:
        reset();
        break;
    default:
        QWidget::keyPressEvent(e);
    }
}

void PageViewer::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    clampPan();
}

} // namespace reports
