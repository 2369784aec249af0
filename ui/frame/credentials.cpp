/*
 * Shows a username and code in a modal-style panel and suspends the caller until that panel is
 * finished. The coroutine picks the widget to cover, builds one copyable line per value plus a
 * note and a single button, presents the dialog and then awaits its finished signal. An event
 * filter owned by the dialog swallows the input that would otherwise dismiss it, which leaves the
 * button's click handler as the way out wired here.
 */
#include "ui/frame/credentials.h"

#include "core/await_signal.h"
#include "core/theme.h"
#include "ui/frame/dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

// Keeps a dialog open against taps outside its panel and Esc: new
// credentials are shown once, so only the button may close them.
class StayOpen : public QObject
{
public:
    StayOpen(OverlayDialog *dialog)
        : QObject(dialog)
        , m_dialog(dialog)
    {
        // The filter runs before the dialog's own handlers, so returning true below stops an event
        // from reaching them.
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only events delivered to the dialog itself are judged; a key press that a focused child
        // ignores still arrives here as Qt passes it up the parents.
        if (watched != m_dialog)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *m = static_cast<QMouseEvent *>(event);
            // True, which swallows the press, when the point lies outside the panel; presses
            // inside go on as usual.
            return !m_dialog->panel()->geometry().contains(m->position().toPoint());
        }
        if (event->type() == QEvent::KeyPress)
            return static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
        return false;
    }

private:
    OverlayDialog *m_dialog;
};

// One line of the dialog: caption, the value large and selectable, copy.
QWidget *line(OverlayDialog *dlg, const QString &caption, const QString &value, const QString &name)
{
    const Palette &p = PaletteOf::pal();
    auto *row = new QWidget(dlg->panel());
    row->setObjectName(name);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(10);
    auto *cap = new QLabel(caption, row);
    cap->setObjectName(QStringLiteral("caption"));
    // The same fixed width on both lines makes their values start in one column.
    cap->setFixedWidth(96);
    cap->setFont(theme::current().font(14, QFont::DemiBold));
    cap->setStyleSheet(QStringLiteral("color: %1;").arg(p.muted.name(QColor::HexArgb)));
    auto *val = new QLabel(value, row);
    val->setObjectName(QStringLiteral("value"));
    // Plain text keeps characters such as < or & in a value from being read as markup.
    val->setTextFormat(Qt::PlainText);
    QFont f = theme::current().font(22, QFont::Black);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    val->setFont(f);
    val->setLayoutDirection(Qt::LeftToRight);
    // Written left to right, standing at the line's end (the left).
    val->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
    val->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    val->setCursor(Qt::IBeamCursor);
    val->setStyleSheet(QStringLiteral("color: %1;").arg(p.ink.name(QColor::HexArgb)));
    auto *copy = iconButton(QStringLiteral("content_copy"), 20, row);
    copy->setObjectName(QStringLiteral("copy"));
    copy->setToolTip(u"نسخ"_s);
    copy->setAccessibleName(u"نسخ "_s + caption);
    copy->setFocusPolicy(Qt::StrongFocus);
    // Caption and value are captured by copy because the arguments are gone by the time of a
    // click; with the row as context, the connection ends when the row is destroyed.
    QObject::connect(copy, &QPushButton::clicked, row, [row, caption, value] {
        QApplication::clipboard()->setText(value);
        showSnack(row, u"نُسخ "_s + caption);
    });
    h->addWidget(cap);
    h->addWidget(val, 1);
    h->addWidget(copy);
    return row;
}

} // namespace

namespace admin_page {

QString defaultNote()
{
    return u"سلّم اسم المستخدم والرمز للفرع. الرمز لا يظهر مرة ثانية؛ إذا ضاع يُولَّد رمز جديد."_s;
}

// The parameters are taken by value, so the coroutine frame holds its own copies; the raw context
// pointer is used only before the suspension.
QCoro::Task<> showCredentials(QWidget *context, Credentials credentials, QString title, std::optional<QString> note)
{
    if (!context)
        co_return;
    // Over the routes when there are any, so the update gate covers it too.
    QWidget *host = context->window();
    // The nearest marked ancestor wins, starting with the context itself; with none, the window
    // stays the host.
    for (QWidget *w = context; w; w = w->parentWidget())
        if (w->property("overlayHost").toBool()) {
            host = w;
            break;
        }
    auto *dlg = new OverlayDialog(host, OverlayDialog::Kind::Dialog, title);
    dlg->setObjectName(QStringLiteral("CredentialsDialog"));
    // The dialog owns the filter as its child, so no pointer is kept.
    new StayOpen(dlg);
    dlg->panel()->setMaximumWidth(420);
    dlg->body()->addWidget(line(dlg, u"اسم المستخدم"_s, credentials.username, QStringLiteral("usernameLine")));
    dlg->body()->addWidget(line(dlg, u"الرمز"_s, credentials.code, QStringLiteral("codeLine")));
    dlg->body()->addSpacing(12);
    // Only an absent note gets the default; an empty string that was passed shows an empty label.
    auto *noteLabel = new QLabel(note.value_or(defaultNote()), dlg->panel());
    noteLabel->setObjectName(QStringLiteral("note"));
    noteLabel->setWordWrap(true);
    // A host 400 wide gives 304; from 436 up the minimum stays at 340.
    noteLabel->setMinimumWidth(qMin(340, host->width() - 96));
    noteLabel->setFont(theme::current().font(13.5));
    noteLabel->setStyleSheet(QStringLiteral("color: %1;").arg(PaletteOf::pal().muted.name(QColor::HexArgb)));
    dlg->body()->addWidget(noteLabel);
    dlg->body()->addSpacing(20);
    auto *done = new QPushButton(u"تم"_s, dlg->panel());
    done->setObjectName(QStringLiteral("close"));
    done->setCursor(Qt::PointingHandCursor);
    // It opens by itself after a save: keys typed for the next form are not
    // taken, and "تم" waits for a deliberate press.
    dlg->takeNoKeysAhead(done);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(done);
    dlg->body()->addLayout(row);
    QObject::connect(done, &QPushButton::clicked, dlg, [dlg] { dlg->finish(true); });
    dlg->present();
    done->setFocus();
    // Nothing after this touches the dialog or the context, so neither needs to outlive the wait
    // for this function's sake.
    co_await async::awaitSignal(dlg, &OverlayDialog::finished);
}

} // namespace admin_page

} // namespace ui
