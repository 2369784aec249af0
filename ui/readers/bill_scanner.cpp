/*
 * Reads a bill's account number and amount through the camera and returns them to an awaiting
 * caller. scanBill() lays a BillScannerPage over the window, starts it and waits for its closed
 * signal. start() opens the camera; its frames go to onFrame(), which recognises one at a time
 * until the readings are steady, while capture() reads a single photo on demand. Both end in
 * finish(), and every way out emits closed exactly once, guarded by m_closed. Since the page can
 * go away during an await, the coroutines hold it weakly and keep their own references to the
 * camera and recognizer.
 */
#include "ui/readers/bill_scanner.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/spinner.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

using models::BillRead;
using models::TextBit;

namespace {

qint64 nowMicros() { return platform::clock().nowMicros(); }

// 1 January 2000, UTC.
constexpr qint64 year2000Micros = 946684800LL * 1000000;

// Rethrows to sort the error by type. The platform's error is tried before std::exception, so its
// own message() is used where both would match.
QString failureOf(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const platform::PlatformError &x) {
        return x.message();
    } catch (const std::exception &x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

// Stops, releases and closes in the background; failures do not matter
// any more once the page is gone.
QCoro::Task<> shutDown(std::shared_ptr<platform::CameraController> camera,
                       std::shared_ptr<platform::TextRecognizer> recognizer)
{
    // The pointers are taken by value, so the coroutine keeps both objects alive until the release
    // has ended, even when the page is destroyed first.
    if (camera) {
        try {
            if (camera->streaming())
                co_await camera->stopStream();
        } catch (...) {
        }
        // Has its own try block so that a failed stop still leads to the release.
        try {
            co_await camera->release();
        } catch (...) {
        }
    }
    if (recognizer)
        recognizer->close();
}

QLabel *plain(const QString &text, qreal px, int weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(theme::current().font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return l;
}

// The text with a break opportunity in every long run without a blank (a
// failure's text may hold a path or a code of a hundred characters), so a
// wrapped label takes it on several lines instead of cutting it.
QString breakable(const QString &text)
{
    // A zero-width space goes in before the 25th character of a run, and counting restarts at that
    // character: 50 characters without a blank get breaks after 24 and after 48. A blank sets the
    // count to zero. The reserve above fits that worst case.
    constexpr int run = 24;
    QString out;
    out.reserve(text.size() + text.size() / run);
    int since = 0;
    for (const QChar c : text) {
        since = c.isSpace() ? 0 : since + 1;
        if (since > run) {
            out += QChar(0x200B);
            since = 1;
        }
        out += c;
    }
    return out;
}

} // namespace

namespace bill_scanner {

QList<TextBit> wordsOf(const platform::RecognizedText &text)
{
    QList<TextBit> out;
    for (const platform::RecognizedBlock &block : text)
        for (const platform::RecognizedLine &line : block.lines)
            for (const platform::RecognizedWord &w : line.words) {
                // A word is rated by its least certain symbol, because one misread digit spoils a
                // number: 0.9, none and 0.4 give 0.4. With no rated symbol the word's own
                // confidence is used.
                std::optional<double> weakest;
                for (const std::optional<double> &c : w.symbolConfidence)
                    if (c && (!weakest || *c < *weakest))
                        weakest = c;
                out.append(TextBit{w.text, w.box.left(), w.box.top(), w.box.right(), w.box.bottom(),
                                   weakest ? weakest : w.confidence});
            }
    return out;
}

} // namespace bill_scanner

BillScannerPage::BillScannerPage(QStringList prefixes, QWidget *parent)
    : QWidget(parent)
    , m_prefixes(std::move(prefixes))
    , m_lastFrameAt(year2000Micros)
{
    setObjectName(QStringLiteral("BillScannerPage"));
    setFocusPolicy(Qt::StrongFocus);
    // Stays null where the platform has no text recognition; start() then shows the camera error
    // and opens nothing.
    if (platform::TextRecognition *r = platform::textRecognition())
        m_recognizer = r->create();

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(u"صوّر القائمة"_s, this);
    m_bar->setTitleColor(Qt::white, true);
    m_bar->setStyleSheet(m_bar->styleSheet() + QStringLiteral("QPushButton { color: white; }"));
    // The frame's own back, at the start as on every pushed page: the page
    // covers the window rather than being pushed.
    m_bar->setBackAction([this] { leave(); });
    m_bar->backButton()->setStyleSheet(QStringLiteral("color: white;"));
    m_bar->setTitleWidget(nullptr);
    m_torchButton = m_bar->addAction(QStringLiteral("flash_off"), u"الإضاءة"_s, [this] { (void)toggleTorch(); });
    m_torchButton->setStyleSheet(QStringLiteral("color: white; padding: 0;"));
    m_torchButton->hide();
    col->addWidget(m_bar);

    auto *body = new QWidget(this);
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(16, 16, 16, 28);
    m_error = plain(QString(), 17, QFont::DemiBold, Qt::white, body);
    m_error->setObjectName(QStringLiteral("ScannerError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_spinner = new Spinner(body);
    bl->addStretch(1);
    bl->addWidget(m_error);
    bl->addWidget(m_spinner, 0, Qt::AlignCenter);
    bl->addStretch(1);

    m_panel = new QWidget(body);
    m_panel->setObjectName(QStringLiteral("ScannerPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    m_panel->setStyleSheet(QStringLiteral("#ScannerPanel { background: rgba(0, 0, 0, 166); border-radius: 16px; }"));
    auto *pl = new QVBoxLayout(m_panel);
    pl->setContentsMargins(16, 14, 16, 14);
    pl->setSpacing(8);
    m_hint = plain(u"ضع القائمة داخل الإطار: تُقرأ وحدها ويهتز الهاتف، أو اضغط «التقاط وقراءة»"_s, 14, QFont::DemiBold,
                   Qt::white, m_panel);
    m_read = plain(QString(), 15, QFont::Bold, QColor(0xFF90CAF9), m_panel);
    m_read->setObjectName(QStringLiteral("ScannerRead"));
    m_status = plain(QString(), 14, QFont::DemiBold, QColor(0xFFFF8A80), m_panel);
    m_status->setObjectName(QStringLiteral("ScannerStatus"));
    m_capture = new QPushButton(u"التقاط وقراءة"_s, m_panel);
    m_capture->setObjectName(QStringLiteral("CaptureButton"));
    m_capture->setIcon(icons::icon(QStringLiteral("photo_camera"), Qt::black, 22));
    m_capture->setMinimumHeight(50);
    m_capture->setStyleSheet(QStringLiteral("QPushButton { text-align: center; background: white; color: black; border-radius: 12px;"
                                            " font-weight: 700; }"
                                            " QPushButton:disabled { background: #bbbbbb; }"
                                            " QPushButton:focus { border: 3px solid #90CAF9; }"));
    connect(m_capture, &QPushButton::clicked, this, [this] { (void)capture(); });
    pl->addWidget(m_hint);
    pl->addWidget(m_read);
    pl->addWidget(m_status);
    pl->addWidget(m_capture);
    bl->addWidget(m_panel);
    col->addWidget(body, 1);
    // With neither camera nor error yet, this first pass shows the spinner and hides the panel and
    // the torch.
    refresh();
}

BillScannerPage::~BillScannerPage()
{
    // Reached without closeWith() when, for example, the host window is destroyed with its
    // children. The signal still has to go out, or scanBill() would wait for ever. After
    // closeWith() both pointers are already empty and the shutdown below does nothing.
    if (!m_closed) {
        m_closed = true;
        Q_EMIT closed(std::nullopt);
    }
    (void)shutDown(std::move(m_camera), std::move(m_recognizer));
}

// Recognition failures that speak of a download or a module are taken as the text reader still
// being installed, and ask the user to wait. Other texts are shown, cut to 120 characters to fit
// the panel.
QString BillScannerPage::why(const QString &failure)
{
    if (failure.contains(QLatin1String("download")) || failure.contains(QLatin1String("Waiting")) ||
        failure.contains(QLatin1String("module")))
        return u"قارئ النصوص يُنزَّل الآن من خدمات Google — اترك الإنترنت مفتوحاً وانتظر قليلاً"_s;
    return u"تعذّرت قراءة الصورة: "_s + failure.left(120);
}

QString BillScannerPage::readLine() const
{
    // m_lastRead keeps the last successful reading, so the line stays up when a later frame yields
    // nothing.
    if (!m_lastRead)
        return {};
    QString line = u"رقم الحساب "_s + m_lastRead->account;
    if (m_lastRead->total)
        line += u"  •  المبلغ "_s + format::money(*m_lastRead->total);
    return line;
}

QString BillScannerPage::statusLine() const
{
    // A note takes precedence over the progress text. m_frames counts recognised frames, so the
    // progress text appears only after the first one has been read without an account number.
    if (m_note)
        return *m_note;
    if (!m_lastRead && m_frames > 0)
        return u"يقرأ… لم يظهر رقم الحساب بعد"_s;
    return {};
}

void BillScannerPage::setNote(const std::optional<QString> &note)
{
    if (note == m_note)
        return; // the same note does not redraw the page
    m_note = note;
    refresh();
}

// Derives the visible state from the members, so the methods change members and then call this.
// Exactly one of error, spinner and panel is shown: the error if there is one, else the panel with
// a camera, else the spinner.
void BillScannerPage::refresh()
{
    const bool failed = m_cameraError.has_value();
    m_error->setText(m_cameraError.value_or(QString()));
    m_error->setVisible(failed);
    m_spinner->setVisible(!failed && !m_camera);
    m_panel->setVisible(!failed && m_camera);
    m_torchButton->setVisible(bool(m_camera));
    m_torchButton->setText(icons::glyph(m_torch ? QStringLiteral("flash_on") : QStringLiteral("flash_off")));
    m_read->setText(breakable(readLine()));
    m_read->setVisible(m_lastRead.has_value());
    m_status->setText(breakable(statusLine()));
    m_status->setVisible(!statusLine().isEmpty());
    m_capture->setEnabled(!m_shooting);
    m_capture->setText(m_shooting ? u"يقرأ…"_s : u"التقاط وقراءة"_s);
    update();
}

QCoro::Task<> BillScannerPage::start()
{
    // Each await below can end after the page has been destroyed, so `self` is checked before
    // members are touched again.
    QPointer<BillScannerPage> self(this);
    platform::CameraSource *source = platform::camera();
    if (!source || !m_recognizer) {
        m_cameraError = u"تعذّر فتح الكاميرا"_s;
        refresh();
        co_return;
    }
    std::shared_ptr<platform::CameraController> controller;
    try {
        const QList<platform::CameraInfo> cameras = co_await source->cameras();
        if (!self)
            co_return;
        if (cameras.isEmpty())
            throw platform::CameraError(QStringLiteral("NoCamera"), QStringLiteral("no camera"));
        // The first camera is the fallback for a device without a back-facing one.
        platform::CameraInfo chosen = cameras.first();
        for (const platform::CameraInfo &c : cameras)
            if (c.facing == platform::LensFacing::back) {
                chosen = c;
                break;
            }
        controller = source->open(chosen);
        if (!controller)
            throw platform::CameraError(QStringLiteral("NoCamera"), QStringLiteral("no controller"));
        co_await controller->initialize();
        // m_camera is not set yet, so closing the page could not have released this controller; it
        // has to be given back here.
        if (!self || self->m_closed) {
            (void)shutDown(controller, nullptr);
            co_return;
        }
        m_lens = chosen;
        co_await controller->setAutoFocus();
        if (!self || self->m_closed) {
            (void)shutDown(controller, nullptr);
            co_return;
        }
        // Stored and connected before the stream starts, so the first frame already finds the
        // camera in place. The panel appears at this point too.
        m_camera = controller;
        connect(controller.get(), &platform::CameraController::frameArrived, this,
                [this](const platform::CameraFrame &f) { (void)onFrame(f); });
        refresh();
        co_await controller->startStream();
    } catch (const platform::CameraError &e) {
        if (!self)
            co_return;
        const bool denied = e.code() == QLatin1String(platform::cameraAccessDenied) ||
                            e.code() == QLatin1String(platform::cameraAccessDeniedWithoutPrompt);
        m_cameraError = denied ? u"لا يوجد إذن للكاميرا — اسمح للبرنامج بالكاميرا من إعدادات الهاتف"_s
                               : u"تعذّر فتح الكاميرا"_s;
    } catch (...) {
        if (!self)
            co_return;
        m_cameraError = u"تعذّر فتح الكاميرا"_s;
    }
    if (!self)
        co_return;
    // Covers a failure of startStream() as well, when m_camera is already set. Clearing it lets
    // refresh() show the error alone, without the torch button.
    if (m_cameraError) {
        // A camera that failed half-way is given back.
        if (controller)
            (void)shutDown(controller, nullptr);
        m_camera.reset();
    }
    refresh();
}

// Passes a frame through a series of gates (busy or finished, too soon, unsupported format) before
// recognition. The frame is taken by value because the coroutine outlives the signal's reference.
QCoro::Task<> BillScannerPage::onFrame(platform::CameraFrame frame)
{
    if (m_busy || m_done || m_closed)
        co_return;
    const qint64 now = nowMicros();
    // The clock counts microseconds and the gap is in milliseconds: 250000 becomes 250. A frame
    // dropped here does not move m_lastFrameAt, so a quick stream cannot push the next reading
    // back.
    if ((now - m_lastFrameAt) / 1000 < frameGapMs)
        co_return;
    m_lastFrameAt = now;
    // The picture is refreshed at the pace of accepted frames, not of every frame that arrives.
    if (m_camera && frame.bgra8888 && frame.planes.size() == 1)
        m_preview = frame.preview();
    const int sensor = m_lens ? m_lens->sensorOrientation : 0;
    // The turn that sets the image upright, from the sensor's mounting and the screen's present
    // turn. Sensor 90 with the screen at 0 gives 90; sensor 0 with the screen at 90 gives 270.
    // Adding 360 keeps the result from going negative.
    const int rotation = (sensor + 360 - platform::degrees(platform::orientation().current())) % 360;
    if (rotation % 90 != 0 || !frame.bgra8888 || frame.planes.size() != 1) {
        setNote(u"صيغة الصورة غير مدعومة ("_s + QString::number(frame.rawFormat) + u"، "_s +
                QString::number(frame.planes.size()) + u") — استخدم زر الالتقاط"_s);
        co_return;
    }
    platform::RecognitionInput input{frame.planes.first(), frame.bytesPerRow, frame.width, frame.height, rotation};
    // From here to the end of recognition new frames are dropped, not queued, so a slow recognizer
    // works on recent pictures.
    m_busy = true;
    update();
    QPointer<BillScannerPage> self(this);
    // closeWith() moves m_recognizer away, so the call needs a reference of its own.
    std::shared_ptr<platform::TextRecognizer> recognizer = m_recognizer;
    std::optional<platform::RecognizedText> text;
    QString failure;
    try {
        QCoro::Task<platform::RecognizedText> reading = recognizer->recognize(std::move(input));
        text = co_await reading;
    } catch (...) {
        failure = failureOf(std::current_exception());
    }
    // A page closed meanwhile takes nothing more.
    if (!self || m_closed)
        co_return;
    m_busy = false;
    if (text) {
        const std::optional<BillRead> reading = bill_reader::readBill(bill_scanner::wordsOf(*text), m_prefixes);
        ++m_frames;
        m_failures = 0;
        // A frame without a reading keeps the earlier one on screen, but the empty result is still
        // passed to m_steady below.
        if (reading)
            m_lastRead = reading;
        m_note.reset();
        refresh();
        // One reading is not enough to finish; the page closes only when m_steady returns a value.
        const std::optional<BillRead> steady = m_steady.add(reading);
        if (steady && !m_done)
            finish(*steady);
    } else {
        ++m_failures;
        // One or two failures in a row pass silently. A recognised frame sets the count back to
        // zero, so only the third consecutive failure is reported.
        if (m_failures >= 3)
            setNote(why(failure));
    }
}

// Takes a photo and accepts its reading at once, without the repeated agreement that frames need.
// m_camera also vouches for the recognizer, because start() opens no camera without one.
QCoro::Task<> BillScannerPage::capture()
{
    if (!m_camera || m_shooting || m_done)
        co_return;
    QPointer<BillScannerPage> self(this);
    std::shared_ptr<platform::CameraController> camera = m_camera;
    std::shared_ptr<platform::TextRecognizer> recognizer = m_recognizer;
    m_shooting = true;
    refresh();
    QString path;
    std::optional<BillRead> reading;
    std::optional<QString> failure;
    try {
        if (camera->streaming())
            co_await camera->stopStream();
        path = co_await camera->takePicture();
        QCoro::Task<platform::RecognizedText> recognising = recognizer->recognizeFile(path);
        const platform::RecognizedText text = co_await recognising;
        reading = bill_reader::readBill(bill_scanner::wordsOf(text), m_prefixes);
    } catch (...) {
        failure = failureOf(std::current_exception());
    }
    // Done before the page is checked, so the photo is removed from the device even when the page
    // has closed or the reading failed.
    if (!path.isEmpty())
        QFile::remove(path);
    // A frame already being recognised when the button was pressed can finish the page first; the
    // photo's result is then dropped.
    if (!self || m_closed)
        co_return;
    if (reading) {
        finish(*reading);
        co_return;
    }
    // Without a failure the photo was recognised but held no account number, so the user gets
    // advice instead of an error.
    setNote(failure ? why(*failure)
                    : u"لم يُقرأ رقم الحساب — قرّب الهاتف حتى تملأ القائمة الإطار، أو أدخلها يدوياً"_s);
    m_shooting = false;
    refresh();
    try {
        // The stream was stopped for the photo and resumes for another automatic try. If it can't,
        // the error is ignored and the button remains usable.
        if (!camera->streaming())
            co_await camera->startStream();
    } catch (...) {
    }
}

QCoro::Task<> BillScannerPage::toggleTorch()
{
    if (!m_camera)
        co_return;
    // Flipped before the camera is asked, so a second press during the call asks for the opposite
    // state.
    m_torch = !m_torch;
    refresh();
    std::shared_ptr<platform::CameraController> camera = m_camera;
    try {
        co_await camera->setTorch(m_torch);
    } catch (...) {
    }
}

void BillScannerPage::finish(const BillRead &reading)
{
    m_done = true;
    platform::haptics().mediumPulse();
    closeWith(reading);
}

void BillScannerPage::leave() { closeWith(std::nullopt); }

void BillScannerPage::closeWith(const std::optional<BillRead> &reading)
{
    if (m_closed)
        return;
    // Set before anything else, so a slot of closed() that leads back here returns at once and the
    // destructor does not emit again.
    m_closed = true;
    // The controller leaves the state at once; stopping and releasing it
    // run in the background.
    (void)shutDown(std::move(m_camera), std::move(m_recognizer));
    m_camera.reset();
    Q_EMIT closed(reading);
    hide();
    // Deferred because this runs inside a button's click or one of the page's own coroutines,
    // which still return through the object.
    deleteLater();
}

QRectF BillScannerPage::guide() const
{
    // The frame takes 92% of the width and is 1.75 times as wide as high: a page 400 wide gets 368
    // by about 210, centred.
    const qreal w = width() * 0.92;
    const qreal h = w / 1.75;
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

void BillScannerPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!m_camera)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_preview.isNull()) {
        // Fills the page and lets the surplus fall outside: a 640 by 480 picture on a 400 by 800
        // page becomes 1066 by 800, drawn from x = -333.
        const QSize scaled = m_preview.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRect(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled), m_preview);
    }
    p.setPen(QPen(QColor(255, 255, 255, int(255 * 0.85)), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(guide(), 16, 16);
}

void BillScannerPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Returning true in every case keeps Tab inside the page; otherwise focus could move to the
// widgets it covers.
bool BillScannerPage::focusNextPrevChild(bool next)
{
    cycleFocusWithin(this, next);
    return true;
}

void BillScannerPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

namespace {

// Keeps the page as large as its host. It is a child of the page, so it goes with it, and Qt drops
// the event filter at that moment.
class SizeFollower : public QObject
{
public:
    SizeFollower(QWidget *host, QWidget *page)
        : QObject(page)
        , m_page(page)
    {
        host->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_page->setGeometry(static_cast<QWidget *>(watched)->rect());
        // The event is only observed; the host still handles its own resize.
        return false;
    }

private:
    QWidget *m_page;
};

} // namespace

namespace bill_scanner {

QCoro::Task<std::optional<BillRead>> scanBill(QWidget *context, QStringList prefixes)
{
    QWidget *host = overlayWindow(context);
    if (!host)
        co_return std::nullopt;
    // Taken before the page claims the focus, and held weakly because that widget may vanish
    // during the scan.
    QPointer<QWidget> had = QApplication::focusWidget();
    auto *page = new BillScannerPage(std::move(prefixes), host);
    page->setGeometry(host->rect());
    page->show();
    page->raise();
    page->setFocus();
    // `closed` is separate from the reading because leaving without a result also gives an empty
    // reading. It sits in shared memory filled by the signal, so the result can be read after the
    // page has been deleted.
    struct Outcome
    {
        bool closed = false;
        std::optional<BillRead> reading;
    };
    auto result = std::make_shared<Outcome>();
    QObject::connect(page, &BillScannerPage::closed, page, [result](const std::optional<BillRead> &r) {
        result->closed = true;
        result->reading = r;
    });
    // The page follows the window's size.
    auto *follow = new SizeFollower(host, page);
    Q_UNUSED(follow);
    (void)page->start();
    // Waiting for a signal that has already been emitted would never end, hence the check first.
    if (!result->closed)
        co_await async::awaitSignal(page, &BillScannerPage::closed);
    if (had)
        had->setFocus(Qt::OtherFocusReason);
    co_return result->reading;
}

} // namespace bill_scanner

} // namespace ui
