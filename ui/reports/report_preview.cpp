#include "ui/reports/report_preview.h"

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
#include "ui/frame/components.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/shell.h"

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

// ---- ReportPreviewPage -----------------------------------------------------------------------

ReportPreviewPage::ReportPreviewPage(Report report, Options options, QWidget *parent)
    : QWidget(parent)
    , m_report(std::move(report))
    , m_options(std::move(options))
{
    setProperty("ownAppBar", true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new ui::PageAppBar(QStringLiteral("معاينة: ") + m_report.title, this);
    for (const PreviewAction &a : m_options.actions) {
        const auto run = a.run;
        QPointer<ReportPreviewPage> self(this);
        m_bar->addAction(a.icon, a.tooltip, [self, run] {
            if (self && run)
                run(self);
        });
    }
    auto *space = new QWidget(m_bar);
    space->setFixedWidth(16);
    m_bar->addActionWidget(space);
    column->addWidget(m_bar);

    auto *body = new QWidget(this);
    m_body = new QStackedLayout(body);
    auto *waiting = new QWidget(body);
    auto *waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addStretch();
    waitingLayout->addWidget(new ui::Spinner(waiting), 0, Qt::AlignCenter);
    waitingLayout->addStretch();
    m_body->addWidget(waiting);
    m_error = new QLabel(body);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setContentsMargins(24, 24, 24, 24);
    m_body->addWidget(m_error);
    m_viewer = new PageViewer(body);
    m_body->addWidget(m_viewer);
    column->addWidget(body, 1);

    m_bottom = makeBar();
    m_bottom->hide();
    column->addWidget(m_bottom);

    connect(m_viewer, &PageViewer::transformChanged, this, [this] {
        m_zoom->setText(QString::number(qRound(m_viewer->scale() * 100)) + QStringLiteral("%"));
    });
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &ReportPreviewPage::restyle);
    restyle();
}

QWidget *ReportPreviewPage::makeBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PreviewBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("#PreviewBar { background: #336699; } #PreviewBar QLabel { color: white; }"
                                      "#PreviewBar QPushButton[kind=\"text\"] { color: white; }"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(0);

    const auto iconText = [](const QString &icon, const QString &text) {
        return icons::glyph(icon) + QStringLiteral("  ") + text;
    };
    if (m_options.printable) {
        m_print = new QPushButton(iconText(QStringLiteral("print"), QStringLiteral("طباعة")), bar);
        m_print->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #336699; border: none;"
                                              " border-radius: 8px; padding: 8px 16px; font-weight: 700; }"
                                              "QPushButton:focus { border: 2px solid #FFD54F; }"));
        m_print->setCursor(Qt::PointingHandCursor);
        row->addWidget(m_print);
        row->addSpacing(8);
        m_share = new QPushButton(iconText(QStringLiteral("share"), QStringLiteral("مشاركة / حفظ PDF")), bar);
        m_share->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: white; border: none;"
                                              " padding: 8px 12px; font-weight: 600; }"
                                              "QPushButton:focus { border: 2px solid #FFD54F; border-radius: 8px; }"));
        m_share->setCursor(Qt::PointingHandCursor);
        row->addWidget(m_share);
        // The icon font's glyph and the Arabic label in one text: the glyph
        // is drawn by the icon font, which Qt falls back to per character.
        for (QPushButton *b : {m_print, m_share}) {
            QFont f = theme::current().font(14, QFont::Bold);
            f.setFamilies({f.family(), icons::font(QStringLiteral("print"), 18).family()});
            b->setFont(f);
        }
        connect(m_print, &QPushButton::clicked, this, [this] { print(); });
        connect(m_share, &QPushButton::clicked, this, [this] { share(); });
    } else {
        m_note = new QLabel(m_options.note.value_or(QStringLiteral("معاينة فقط")), bar);
        m_note->setWordWrap(true);
        m_note->setMaximumHeight(m_note->fontMetrics().lineSpacing() * 2 + 4);
        QFont f = m_note->font();
        f.setBold(true);
        m_note->setFont(f);
        row->addWidget(m_note, 1);
    }
    row->addStretch(m_options.printable ? 1 : 0);

    m_count = new QLabel(bar);
    row->addWidget(m_count);
    row->addSpacing(16);
    const auto zoomButton = [&](const QString &icon, const QString &tip) {
        QPushButton *b = ui::iconButton(icon, 22, bar);
        b->setToolTip(tip);
        b->setStyleSheet(QStringLiteral("padding: 0; color: white;"));
        row->addWidget(b);
        return b;
    };
    QPushButton *out = zoomButton(QStringLiteral("zoom_out"), QStringLiteral("تصغير"));
    m_zoom = new QLabel(QStringLiteral("100%"), bar);
    m_zoom->setFixedWidth(56);
    m_zoom->setAlignment(Qt::AlignCenter);
    QFont bold = m_zoom->font();
    bold.setBold(true);
    m_zoom->setFont(bold);
    row->addWidget(m_zoom);
    QPushButton *in = zoomButton(QStringLiteral("zoom_in"), QStringLiteral("تكبير"));
    QPushButton *fit = zoomButton(QStringLiteral("fit_screen"), QStringLiteral("الصفحة كاملة"));
    connect(out, &QPushButton::clicked, m_viewer, [this] { m_viewer->zoom(0.8); });
    connect(in, &QPushButton::clicked, m_viewer, [this] { m_viewer->zoom(1.25); });
    connect(fit, &QPushButton::clicked, m_viewer, [this] { m_viewer->reset(); });
    return bar;
}

void ReportPreviewPage::restyle()
{
    m_error->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(theme::current().pal.danger.name()));
    m_viewer->update();
}

void ReportPreviewPage::fitBarRoom()
{
    // On a phone-wide window the two labels leave no room for the zoom row:
    // the buttons keep their icons and say their names in tool tips.
    if (m_print && m_share) {
        const bool narrow = (window() ? window()->width() : width()) < 600;
        const auto label = [narrow](const QString &icon, const QString &text) {
            return narrow ? icons::glyph(icon) : icons::glyph(icon) + QStringLiteral("  ") + text;
        };
        m_print->setText(label(QStringLiteral("print"), QStringLiteral("طباعة")));
        m_share->setText(label(QStringLiteral("share"), QStringLiteral("مشاركة / حفظ PDF")));
        m_print->setToolTip(QStringLiteral("طباعة"));
        m_share->setToolTip(QStringLiteral("مشاركة / حفظ PDF"));
    }
    if (auto *row = m_bottom ? qobject_cast<QHBoxLayout *>(m_bottom->layout()) : nullptr)
        row->setContentsMargins(16, 8, 16, 8 + ui::barRoom(this));
}

void ReportPreviewPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitBarRoom();
    if (!m_started) {
        m_started = true;
        render();
    }
}

void ReportPreviewPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitBarRoom();
}

QCoro::Task<> ReportPreviewPage::render()
{
    QPointer<ReportPreviewPage> self(this);
    QList<QByteArray> pages;
    QString failure;
    try {
        QCoro::Task<QList<QByteArray>> making =
            m_options.pages ? m_options.pages() : ReportPrinter::pages(m_report);
        pages = co_await making;
    } catch (...) {
        failure = ui::failureText(std::current_exception());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        m_error->setText(QStringLiteral("تعذّر تجهيز الكشف: ") + failure);
        m_body->setCurrentWidget(m_error);
        Q_EMIT pagesFailed();
        co_return;
    }
    m_pages = pages;
    m_viewer->setPages(pages);
    m_count->setText(QString::number(pages.size()) + QStringLiteral(" صفحة"));
    m_body->setCurrentWidget(m_viewer);
    m_bottom->show();
    fitBarRoom();
    Q_EMIT pagesReady();
}

QCoro::Task<> ReportPreviewPage::print()
{
    if (m_busy || m_pages.isEmpty())
        co_return;
    m_busy = true;
    QPointer<ReportPreviewPage> self(this);
    const QList<QByteArray> pages = m_pages;
    const QString job = m_report.fileName;
    QString failure;
    try {
        // Named tasks and arguments: GCC destroys temporaries in an awaited
        // call's arguments twice.
        QCoro::Task<QByteArray> making = ReportPrinter::pdfOf(pages);
        QByteArray pdf = co_await making;
        platform::PrintJob printJob{job, std::move(pdf), pages};
        QCoro::Task<bool> printing = platform::printing().print(std::move(printJob));
        co_await printing;
    } catch (const RepoError &e) {
        failure = e.message();
    } catch (const platform::PlatformError &) {
        failure = QStringLiteral("تعذّرت الطباعة");
    } catch (...) {
        failure = QStringLiteral("تعذّرت الطباعة");
    }
    if (!self)
        co_return;
    m_busy = false;
    if (!failure.isEmpty())
        ui::showSnack(this, failure, true);
}

QCoro::Task<> ReportPreviewPage::share()
{
    if (m_busy || m_pages.isEmpty())
        co_return;
    m_busy = true;
    QPointer<ReportPreviewPage> self(this);
    const QList<QByteArray> pages = m_pages;
    const QString fileName = safeFileName(m_report.fileName) + QStringLiteral(".pdf");
    QString failure;
    QString savedAt;
    try {
        QCoro::Task<QByteArray> making = ReportPrinter::pdfOf(pages);
        QByteArray pdf = co_await making;
        QCoro::Task<QString> sharing = platform::sharing().share(std::move(pdf), fileName);
        savedAt = co_await sharing;
    } catch (const RepoError &e) {
        failure = e.message();
    } catch (const platform::PlatformError &e) {
        failure = QStringLiteral("تعذّر حفظ الملف: ") + e.message();
    } catch (...) {
        failure = QStringLiteral("تعذّر حفظ الملف: ") + ui::failureText(std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    if (!failure.isEmpty())
        ui::showSnack(this, failure, true);
    else if (!savedAt.isEmpty())
        ui::showSnack(this, QStringLiteral("حُفظ الملف في ") + format::isolatePath(savedAt));
}

void ReportPreviewPage::close() { m_bar->goBack(); }

QCoro::Task<> openPreview(QWidget *page, Report report, QList<PreviewAction> actions, bool printable,
                          std::optional<QString> note)
{
    QPointer<QWidget> caller(page);
    if (!caller)
        co_return;
    ReportPreviewPage::Options options;
    options.actions = std::move(actions);
    options.printable = printable;
    options.note = std::move(note);
    auto *preview = new ReportPreviewPage(std::move(report), std::move(options));
    QWidget *from = caller.data();
    QCoro::Task<> shown = ui::ShellScope::push(from, preview);
    co_await shown;
}

} // namespace reports
