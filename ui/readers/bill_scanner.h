#pragma once

#include "core/platform/camera.h"
#include "data/records/bill_reader.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace ui {

class PageAppBar;
class Spinner;

// Points the camera at a paper bill and reads it without a tap: a frame
// at most every 90 ms goes to text recognition, each reading to the vote,
// and the first steady reading closes the page. A capture reads one
// photograph instead. It covers the whole window, over the shell.
class BillScannerPage : public QWidget
{
    Q_OBJECT

public:
    explicit BillScannerPage(QStringList prefixes, QWidget *parent = nullptr);
    ~BillScannerPage() override;

    static constexpr int frameGapMs = 90;

    // The state.
    const QStringList &prefixes() const { return m_prefixes; }
    bool running() const { return bool(m_camera); }
    std::optional<platform::CameraInfo> lens() const { return m_lens; }
    bool busy() const { return m_busy; }
    bool done() const { return m_done; }
    bool torch() const { return m_torch; }
    const std::optional<models::BillRead> &lastRead() const { return m_lastRead; }
    const std::optional<QString> &cameraError() const { return m_cameraError; }
    const std::optional<QString> &note() const { return m_note; }
    int failures() const { return m_failures; }
    int frames() const { return m_frames; }
    bool shooting() const { return m_shooting; }
    const bill_reader::BillReadSteady &steady() const { return m_steady; }

    // The failure's text as the page says it.
    static QString why(const QString &failure);
    // The texts of the panel, as shown.
    QString readLine() const;
    QString statusLine() const;
    QPushButton *captureButton() const { return m_capture; }
    QPushButton *torchButton() const { return m_torchButton; }
    PageAppBar *appBar() const { return m_bar; }

    // Starts the camera (what opening the page does).
    QCoro::Task<> start();
    // The capture button's work.
    QCoro::Task<> capture();
    QCoro::Task<> toggleTorch();
    // Leaves the page with nothing (what the back button does).
    void leave();

Q_SIGNALS:
    // Once: the accepted reading, or none when the page was left.
    void closed(const std::optional<models::BillRead> &reading);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The page covers the window: Tab stays on it, off the pages beneath.
    bool focusNextPrevChild(bool next) override;

private:
    QCoro::Task<> onFrame(platform::CameraFrame frame);
    void finish(const models::BillRead &reading);
    void closeWith(const std::optional<models::BillRead> &reading);
    void setNote(const std::optional<QString> &note);
    void refresh();
    QRectF guide() const;

    QStringList m_prefixes;
    std::shared_ptr<platform::CameraController> m_camera;
    std::optional<platform::CameraInfo> m_lens;
    std::shared_ptr<platform::TextRecognizer> m_recognizer;
    bill_reader::BillReadSteady m_steady;
    bool m_busy = false;
    bool m_done = false;
    bool m_torch = false;
    qint64 m_lastFrameAt; // micros; the year 2000 at first
    std::optional<models::BillRead> m_lastRead;
    std::optional<QString> m_cameraError;
    std::optional<QString> m_note;
    int m_failures = 0;
    int m_frames = 0;
    bool m_shooting = false;
    bool m_closed = false;
    QImage m_preview;

    PageAppBar *m_bar;
    QPushButton *m_torchButton;
    QLabel *m_error;
    Spinner *m_spinner;
    QWidget *m_panel;
    QLabel *m_hint;
    QLabel *m_read;
    QLabel *m_status;
    QPushButton *m_capture;
};

namespace bill_scanner {

// Opens the scanner over the whole window; the accepted reading, or none
// when the user leaves it.
QCoro::Task<std::optional<models::BillRead>> scanBill(QWidget *context, QStringList prefixes = {QStringLiteral("59")});

// The words of recognised text: the weakest character's confidence, else
// the word's own.
QList<models::TextBit> wordsOf(const platform::RecognizedText &text);

} // namespace bill_scanner

} // namespace ui
