#pragma once

#include "printing/report.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSizeF>
#include <QTransform>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace ui {
class PageAppBar;
}

namespace reports {

class ReportPreviewPage;

// A button of the preview's title bar; it gets the preview, which it may close.
struct PreviewAction
{
    QString icon;
    QString tooltip;
    std::function<void(ReportPreviewPage *preview)> run;
};

class PageViewer;

struct PreviewOptions
{
    using PagesMaker = std::function<QCoro::Task<QList<QByteArray>>()>;
    PagesMaker pages; // empty: ReportPrinter::pages(report)
    QList<PreviewAction> actions;
    bool printable = true;
    std::optional<QString> note; // the bar's text when not printable
};

// The full-screen preview of a report: the pages on a desk, a bar to print
// or save them, and the zoom buttons.
class ReportPreviewPage : public QWidget
{
    Q_OBJECT

public:
    using Options = PreviewOptions;

    explicit ReportPreviewPage(Report report, Options options = {}, QWidget *parent = nullptr);

    const Report &report() const { return m_report; }
    ui::PageAppBar *appBar() const { return m_bar; }
    PageViewer *viewer() const { return m_viewer; }
    Paper paper() const { return Paper::a4; }
    // The pages once made (empty before, or when making them failed).
    const QList<QByteArray> &pages() const { return m_pages; }
    bool busy() const { return m_busy; }

    // Runs print or share unless one already runs; a failure is shown in a
    // red snack and the preview stays.
    QCoro::Task<> print();
    QCoro::Task<> share();
    void close();

    QPushButton *printButton() const { return m_print; }
    QPushButton *shareButton() const { return m_share; }
    QLabel *noteLabel() const { return m_note; }
    QLabel *zoomLabel() const { return m_zoom; }
    QLabel *countLabel() const { return m_count; }
    QLabel *errorLabel() const { return m_error; }

Q_SIGNALS:
    void pagesReady();
    void pagesFailed();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> render();
    QWidget *makeBar();
    void restyle();
    void fitBarRoom();

    Report m_report;
    Options m_options;
    QList<QByteArray> m_pages;
    bool m_started = false;
    bool m_busy = false;
    ui::PageAppBar *m_bar = nullptr;
    QStackedLayout *m_body = nullptr;
    PageViewer *m_viewer = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_bottom = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_share = nullptr;
    QLabel *m_note = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_zoom = nullptr;
};

// Pushes the preview of `report` over `page` while that page still exists;
// completes when the preview is closed. Callers build the report first
// (inside ui::attempt), so a failing build never opens a preview.
// A preview that may not print says why in `note`.
QCoro::Task<> openPreview(QWidget *page, Report report, QList<PreviewAction> actions = {}, bool printable = true,
                          std::optional<QString> note = std::nullopt);

} // namespace reports
