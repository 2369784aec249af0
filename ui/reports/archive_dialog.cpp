#include "ui/reports/archive_dialog.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/path_text.h"
#include "core/icons.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/store/repo_error.h"
#include "printing/archive.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/flow_layout.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

int currentYear() { return format::localNow().date().year(); }

} // namespace

ArchiveDialog::ArchiveDialog(std::shared_ptr<DataArchive> archive, std::optional<QString> what,
                             ui::OverlayDialog *dialog)
    : QWidget(dialog->panel())
    , m_archive(std::move(archive))
    , m_what(std::move(what))
    , m_dialog(dialog)
    , m_selected(currentYear())
{
    setObjectName(QStringLiteral("ArchiveDialog"));
    if (QWidget *window = dialog->parentWidget())
        window->installEventFilter(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto *text = new QLabel(description(), this);
    text->setObjectName(QStringLiteral("ArchiveDescription"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    text->setFont(theme::current().font(14.5));
    m_description = text;
    col->addWidget(text);

    auto *heading = new QLabel(u"الفترة"_s, this);
    heading->setFont(theme::current().font(15, QFont::Bold));
    col->addWidget(heading);

    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("YearChips"));
    new ui::FlowLayout(m_chips, 8, 8);
    col->addWidget(m_chips);

    m_messageBox = new QLabel(this);
    m_messageBox->setObjectName(QStringLiteral("ArchiveMessage"));
    m_messageBox->setWordWrap(true);
    m_messageBox->setTextFormat(Qt::PlainText);
    m_messageBox->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_messageBox->setContentsMargins(12, 10, 12, 10);
    m_messageBox->setFrameShape(QFrame::StyledPanel);
    m_messageBox->hide();
    col->addWidget(m_messageBox);
    col->addSpacing(8);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    m_closeButton = new QPushButton(u"إغلاق"_s, this);
    m_closeButton->setObjectName(QStringLiteral("CloseButton"));
    m_closeButton->setProperty("kind", QStringLiteral("text"));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_saveButton = new QPushButton(u"حفظ الأرشيف"_s, this);
    m_saveButton->setObjectName(QStringLiteral("SaveArchive"));
    m_saveButton->setIcon(icons::icon(QStringLiteral("save"), Qt::white, 20));
    m_saveButton->setCursor(Qt::PointingHandCursor);
    m_saveButton->setDefault(true);
    row->addWidget(m_closeButton);
    row->addWidget(m_saveButton);
    col->addLayout(row);

    connect(m_closeButton, &QPushButton::clicked, this, [this] {
        if (m_dialog)
            m_dialog->finish(false);
    });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });

    redraw();
    loadYears();
}

QString ArchiveDialog::description() const
{
    return m_what.value_or(u"ملف واحد فيه كل بيانات الفرع: الكشوفات اليومية، مبالغ قارئي المقياس، القوائم، الكلف، "
                            "الترحيلات والغلق، كشوفات الحاسبة وسجل التعديلات"_s) +
           u" — كل جدول يُفتح ببرنامج Excel. "_s + u"اختر مكان الحفظ: الحاسبة أو الفلاش."_s;
}

QList<int> ArchiveDialog::shownYears() const
{
    QList<int> years = m_years;
    if (!years.contains(currentYear()))
        years << currentYear();
    std::sort(years.begin(), years.end(), std::greater<>());
    return years;
}

void ArchiveDialog::select(std::optional<int> year)
{
    if (m_busy)
        return;
    m_selected = year;
    redraw();
}

QCoro::Task<> ArchiveDialog::loadYears()
{
    QPointer<ArchiveDialog> self(this);
    auto archive = m_archive;
    QList<int> years;
    try {
        years = co_await archive->years();
    } catch (...) {
        // Only this year and all data are offered then.
        co_return;
    }
    if (!self)
        co_return;
    m_years = years;
    redraw();
}

void ArchiveDialog::redraw()
{
    QLayout *flow = m_chips->layout();
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto chip = [&](const QString &text, std::optional<int> year) {
        auto *b = new QPushButton(text, m_chips);
        b->setObjectName(year ? QStringLiteral("year-%1").arg(*year) : QStringLiteral("year-all"));
        b->setCheckable(true);
        b->setChecked(m_selected == year);
        // The chosen chip is filled, the others tonal.
        b->setProperty("kind", m_selected == year ? QString() : QStringLiteral("tonal"));
        b->setEnabled(!m_busy);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, year] { select(year); });
        flow->addWidget(b);
    };
    for (int y : shownYears())
        chip(u"سنة "_s + QString::number(y), y);
    chip(u"كل البيانات"_s, std::nullopt);

    // The path reads left to right inside the Arabic message.
    QString shown = m_message;
    if (const qsizetype br = shown.indexOf(u'\n'); br >= 0)
        shown = shown.left(br + 1) + QChar(0x2066) + shown.mid(br + 1) + QChar(0x2069);
    m_messageBox->setText(shown);
    m_messageBox->setVisible(!m_message.isEmpty());
    m_saveButton->setEnabled(!m_busy);
    m_saveButton->setText(m_busy ? u"جارٍ الحفظ…"_s : u"حفظ الأرشيف"_s);
    m_saveButton->setIcon(m_busy ? QIcon() : icons::icon(QStringLiteral("save"), Qt::white, 20));
    fit();
    Q_EMIT stateChanged();
}

void ArchiveDialog::fit()
{
    // A column 440 wide, narrower in a narrow window; wrapped labels in a
    // dialog that sizes itself to its content get the height their width
    // needs in the font of the moment.
    int w = 440;
    if (m_dialog && m_dialog->parentWidget())
        w = std::clamp(m_dialog->parentWidget()->width() - 96, 200, 440);
    setFixedWidth(w);
    m_description->setFixedWidth(w);
    m_messageBox->setFixedWidth(w);
    m_description->setMinimumHeight(m_description->heightForWidth(w));
    m_messageBox->setMinimumHeight(m_message.isEmpty() ? 0 : m_messageBox->heightForWidth(w));
    if (m_dialog)
        m_dialog->adjustSize();
}

bool ArchiveDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_dialog && watched == m_dialog->parentWidget())
        fit();
    return QWidget::eventFilter(watched, event);
}

void ArchiveDialog::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}

QCoro::Task<bool> ArchiveDialog::replaceAllowed(const QString &path)
{
    co_return co_await ui::confirmDialog(this, u"استبدال"_s,
                                         u"يوجد ملف بالاسم «"_s + format::isolate(QFileInfo(path).fileName()) +
                                             u"» في هذا المكان. هل تستبدله بالأرشيف الجديد؟"_s,
                                         u"الملف موجود"_s, true);
}

QCoro::Task<> ArchiveDialog::save()
{
    if (m_busy)
        co_return;
    QPointer<ArchiveDialog> self(this);
    // The running save keeps its own handles: the dialog may close meanwhile.
    auto archive = m_archive;
    const std::optional<int> year = m_selected;
    QWidget *snackContext = parentWidget();
    QPointer<QWidget> snackHost(snackContext ? snackContext->window() : nullptr);
    m_busy = true;
    m_message.clear();
    redraw();
    try {
        const archive::Built built = co_await archive->build(year);
        const QString name = archive->fileName(year);
        const QString suggested = QDir(platform::startFolder()).filePath(name);
        const QString title = u"حفظ"_s;
        const QString filter = u"ZIP (*.zip)"_s;
        QString path = co_await platform::fileDialogs().saveFile(title, suggested, filter);
        if (path.isEmpty()) {
            if (self) {
                m_busy = false;
                redraw();
            }
            co_return;
        }
        platform::rememberChoice(path);
        if (!path.toLower().endsWith(QLatin1String(".zip"))) {
            path += QStringLiteral(".zip");
            // The save dialog asked about the name typed, not about this one.
            if (QFileInfo::exists(path)) {
                const bool replace = self && co_await self->replaceAllowed(path);
                if (!replace) {
                    if (self) {
                        m_busy = false;
                        redraw();
                    }
                    co_return;
                }
            }
        }
        archive_dialog::writeFile(path, built.zip);
        if (self)
            m_message = u"حُفظ الأرشيف ("_s + QString::number(built.records) + u" سجل) في:"_s + u'\n' + format::isolatePath(path);
    } catch (...) {
        const QString text = ui::failureText(std::current_exception());
        if (self)
            ui::showSnack(self, u"تعذّر حفظ الأرشيف: "_s + text, true);
    }
    if (self) {
        m_busy = false;
        redraw();
    }
}

namespace archive_dialog {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    const QString failed = u"تعذّر كتابة الملف: "_s + format::isolatePath(path);
    if (!file.open(QIODevice::WriteOnly))
        throw RepoError(failed);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        throw RepoError(failed);
    }
    if (!file.commit())
        throw RepoError(failed);
}

QCoro::Task<> showArchiveDialog(QWidget *context, std::shared_ptr<DataArchive> archive, std::optional<QString> what)
{
    QWidget *window = context;
    while (window && !window->property("overlayHost").toBool() && window->parentWidget())
        window = window->parentWidget();
    if (!window)
        co_return;
    auto *dlg = new ui::OverlayDialog(window, ui::OverlayDialog::Kind::Dialog, u"أرشفة البيانات"_s);
    auto *icon = new QLabel(icons::glyph(QStringLiteral("inventory_2")), dlg->panel());
    icon->setObjectName(QStringLiteral("ArchiveIcon"));
    icon->setFont(icons::font(QStringLiteral("inventory_2"), 40));
    icon->setAlignment(Qt::AlignCenter);
    dlg->body()->insertWidget(0, icon);
    auto *content = new ArchiveDialog(std::move(archive), std::move(what), dlg);
    dlg->body()->addWidget(content);
    dlg->present();
    co_await async::awaitSignal(dlg, &ui::OverlayDialog::finished);
}

} // namespace archive_dialog
