/*
 * Lists meter readers and cashiers in two sections and adds or edits them through one form. The
 * builder loads both lists together; buildPeople draws them, and updatePeople renews the tiles in
 * place when the same ids stand in the same order. Saving goes to the repo first. Only for a newly
 * added reader does editReader go on to makeAccount, which synchronises, has the account made in
 * the cloud and shows the credentials, so a failure there leaves the person saved and ends in a
 * notice.
 */
#include "ui/readers/readers_page.h"

#include "core/format.h"

#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "data/store/repo_error.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/credentials.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/entrance.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/wide_add_button.h"
#include "ui/frame/widgets.h"
#include "ui/readers/account_dialogs.h"
#include "ui/readers/person_tile.h"

#include "core/await_signal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

using namespace Qt::StringLiterals;

using models::PersonRole;
using models::Reader;

namespace ui {
namespace {

// Readers come before cashiers wherever the two lists are joined; the tiles are built in that
// order and updatePeople compares them by position.
struct People
{
    QList<Reader> readers;
    QList<Reader> cashiers;
};

QList<QString> idsOf(const QList<Reader> &list)
{
    QList<QString> out;
    for (const Reader &r : list)
        out << r.id;
    return out;
}

// The rule takes the stretch, so icon, title and count keep their natural width and the line fills
// the rest of the row.
QWidget *sectionHeading(const QString &icon, const QString &title, int count, QWidget *parent)
{
    const Palette &pal = PaletteOf::pal();
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("SectionHeading"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(4, 14, 4, 6);
    h->setSpacing(8);
    auto *glyph = new QLabel(icons::glyph(icon), row);
    glyph->setFont(icons::font(icon, 20));
    glyph->setStyleSheet(QStringLiteral("color: %1;").arg(pal.accent.name(QColor::HexArgb)));
    h->addWidget(glyph);
    auto *t = new QLabel(title, row);
    t->setObjectName(QStringLiteral("SectionTitle"));
    t->setFont(theme::current().font(15, QFont::ExtraBold));
    t->setStyleSheet(QStringLiteral("color: %1;").arg(pal.accent.name(QColor::HexArgb)));
    h->addWidget(t);
    auto *n = new QLabel(QStringLiteral("(") + QString::number(count) + QStringLiteral(")"), row);
    n->setObjectName(QStringLiteral("SectionCount"));
    n->setFont(theme::current().font(14, QFont::DemiBold));
    n->setStyleSheet(QStringLiteral("color: %1;").arg(pal.muted.name(QColor::HexArgb)));
    h->addWidget(n);
    auto *rule = divider(row);
    h->addWidget(rule, 1, Qt::AlignVCenter);
    return row;
}

QWidget *buildPeople(QWidget *parent, const People &people)
{
    // Only when both lists are empty does the whole page turn into the empty state; a single empty
    // list gets a short note under its own heading.
    if (people.readers.isEmpty() && people.cashiers.isEmpty())
        return new EmptyState(QStringLiteral("badge_outlined"), u"لا يوجد قارئو مقياس ولا أمناء صندوق بعد"_s,
                              u"أضف قارئي المقياس بالاسم ورقم الختم، وأمناء الصندوق بالاسم"_s, parent);
    auto *scroll = scrollingArea(parent, QStringLiteral("PeopleScroll"));
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("PeopleHolder"));
    auto *outer = new QHBoxLayout(holder);
    outer->setContentsMargins(16, 4, 16, barRoom(parent) + 32);
    auto *column = new QWidget(holder);
    // Keeps the tiles readable in a wide window. The add buttons above are sized to match this
    // width.
    column->setMaximumWidth(800);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    outer->addWidget(column, 1);
    const Palette &pal = PaletteOf::pal();
    struct Section
    {
        // A reference, not a copy: the sections live no longer than this call, and people outlives
        // them.
        const QList<Reader> &list;
        QString icon, title, none;
    };
    const QList<Section> sections{
        {people.readers, QStringLiteral("badge_outlined"), u"قارئو المقياس"_s, u"لم يُضف قارئ مقياس بعد"_s},
        {people.cashiers, QStringLiteral("point_of_sale"), u"أمناء الصندوق"_s, u"لم يُضف أمين صندوق بعد"_s}};
    for (const Section &s : sections) {
        col->addWidget(sectionHeading(s.icon, s.title, int(s.list.size()), column));
        if (s.list.isEmpty()) {
            auto *none = new QLabel(s.none, column);
            none->setObjectName(QStringLiteral("SectionEmpty"));
            none->setFont(theme::current().font(13.5));
            none->setStyleSheet(QStringLiteral("color: %1; padding: 4px 6px;").arg(pal.muted.name(QColor::HexArgb)));
            col->addWidget(none);
        }
        // The number handed to Entrance starts again in each section and stops at 10, so the
        // fifteenth person, at index 14, gets the same as the eleventh.
        for (int i = 0; i < s.list.size(); ++i)
            col->addWidget(new Entrance(qMin(i, 10), new PersonTile(s.list.at(i)), column));
    }
    col->addStretch(1);
    scroll->setWidget(holder);
    return scroll;
}

// The same people in the same order take their new versions in place, so
// a switch flipped keeps the focus and the scroll.
bool updatePeople(QWidget *content, const People &people)
{
    // Relies on the tiles being found in the order they were built, readers first and then
    // cashiers.
    const QList<PersonTile *> tiles = content->findChildren<PersonTile *>();
    const QList<QString> now = idsOf(people.readers) + idsOf(people.cashiers);
    // An added or removed person changes the count and needs a fresh build. With nobody left the
    // answer is also false, since the empty state has to be built.
    if (tiles.size() != now.size() || now.isEmpty())
        return false;
    QList<Reader> all = people.readers + people.cashiers;
    // Every id is compared before the first tile is changed, so a refused update leaves the old
    // content whole. Tiles a, b against a new order b, a fail at the first place.
    for (int i = 0; i < tiles.size(); ++i)
        if (tiles.at(i)->person().id != now.at(i))
            return false;
    for (int i = 0; i < tiles.size(); ++i)
        tiles.at(i)->setPerson(all.at(i));
    return true;
}

} // namespace

// ---- ReadersPage ------------------------------------------------------------------------

ReadersPage::ReadersPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ReadersPage"));
    setProperty("ownAppBar", true);
    setWindowTitle(u"قارئو المقياس وأمناء الصندوق"_s);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Takes the window title, so that has to be set first.
    col->addWidget(new PageAppBar(windowTitle(), this));
    // The buttons stand over the list's column, as wide as it.
    auto *band = new QWidget(this);
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QWidget(band);
    buttons->setObjectName(QStringLiteral("AddButtons"));
    // The inner row has margins of 16 on both sides, so 832 - 16 - 16 leaves the buttons the 800
    // of the list's column.
    buttons->setMaximumWidth(800 + 32);
    buttons->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bandRow->addWidget(buttons, 1);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(16, 10, 16, 4);
    row->setSpacing(10);
    // The returned task is dropped: the coroutine starts at once and goes on by itself, and so it
    // has to guard against this page closing.
    m_addReader = new WideAddButton(u"إضافة قارئ مقياس"_s, QStringLiteral("person_add_alt_1"), [this] {
        readers_page::editReader(this, std::nullopt, PersonRole::reader);
    }, buttons);
    m_addReader->setObjectName(QStringLiteral("AddReader"));
    m_addCashier = new WideAddButton(u"إضافة أمين صندوق"_s, QStringLiteral("point_of_sale"), [this] {
        readers_page::editReader(this, std::nullopt, PersonRole::cashier);
    }, buttons);
    m_addCashier->setObjectName(QStringLiteral("AddCashier"));
    row->addWidget(m_addReader);
    row->addWidget(m_addCashier);
    col->addWidget(band);
    m_builder = RepoBuilder::ofSync<People>(
        [] {
            Repo &repo = Repo::instance();
            // Both lists are read in one load, so the sections show the same state of the store.
            return People{repo.readers(), repo.cashiers()};
        },
        buildPeople, updatePeople, this);
    col->addWidget(m_builder, 1);
    // Needs both buttons to exist, and gives them the label that fits before the first resize.
    fitLabels();
}

QList<PersonTile *> ReadersPage::tiles() const
{
    // The builder may hold no content, and then the list is empty.
    return m_builder->content() ? m_builder->content()->findChildren<PersonTile *>() : QList<PersonTile *>();
}

void ReadersPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitLabels();
}

void ReadersPage::fitLabels()
{
    // Goes by the width of the whole window, not of this page. A window exactly at the limit keeps
    // the long labels.
    const bool narrow = window()->width() < shortLabelsBelow;
    m_addReader->setLabel(narrow ? u"إضافة قارئ"_s : u"إضافة قارئ مقياس"_s);
    m_addCashier->setLabel(narrow ? u"إضافة أمين"_s : u"إضافة أمين صندوق"_s);
}

// ---- the form -------------------------------------------------------------------------------

namespace readers_page {
namespace {

// The fields belong to the dialog while this struct is shared with the save action, so the
// pointers turn null by themselves if the fields go first.
struct PersonForm
{
    QPointer<QLineEdit> name;
    QPointer<QLineEdit> number;
};

// Takes over an edit made without a parent by moving it into the box. The caption also becomes its
// accessible name, since the label isn't otherwise tied to it.
QWidget *field(const QString &caption, QLineEdit *edit, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto *l = new QLabel(caption, box);
    l->setFont(theme::current().font(13.5, QFont::DemiBold));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(PaletteOf::pal().muted.name(QColor::HexArgb)));
    col->addWidget(l);
    edit->setParent(box);
    edit->setAccessibleName(caption);
    col->addWidget(edit);
    return box;
}

// Takes its arguments by value because it runs on after the caller's statement is done. The page
// may close during a wait, so screen is tested again before the work goes on. Errors end as a
// notice here and don't reach the caller.
QCoro::Task<> makeAccount(QPointer<QWidget> screen, QString readerId, QString name)
{
    Cloud &cloud = Cloud::instance();
    // A synchronisation that found no server says so at once: the account
    // call would only wait out its own time-out after it, and the user would
    // read nothing of the account for half a minute.
    const auto throwIfNoServer = [&cloud] {
        // Ends in the RepoError handler below, so the user reads that the reader is saved and only
        // the account is lacking.
        if (cloud.foundNoServer())
            throw RepoError(u"لا يوجد اتصال بالخادم"_s);
    };
    try {
        // Tells whether a synchronisation has just ended during the wait. Without one, what
        // foundNoServer() says would stem from an older run, and the fresh one below should
        // decide.
        bool waited = false;
        // Waits out a synchronisation already running before starting another, and stops early if
        // the page closes.
        while (screen && cloud.syncing()) {
            waited = true;
            co_await async::sleepFor(std::chrono::milliseconds(syncPollMs));
        }
        if (!screen)
            co_return;
        if (waited)
            throwIfNoServer();
        // The new row must be on the server before its account can be made.
        QCoro::Task<> syncing = cloud.sync();
        co_await std::move(syncing);
        if (!screen)
            co_return;
        // Judges the synchronisation just finished, before the account call is begun.
        throwIfNoServer();
        QCoro::Task<Credentials> making = cloud.management().createReaderAccount(readerId);
        const Credentials made = co_await std::move(making);
        if (!screen)
            co_return;
        QCoro::Task<> shown = admin_page::showCredentials(
            screen, made, u"حساب "_s + name, u"سلّم اسم المستخدم والرمز لقارئ المقياس — الرمز لا يظهر مرة ثانية."_s);
        co_await std::move(shown);
    } catch (const RepoError &e) {
        // Names the reason and says that the person was kept and that the account can be made
        // later from the person's menu.
        if (screen)
            showSnack(screen, u"حُفظ القارئ، ولم يُنشأ حسابه: "_s + e.message() + u" — أنشئه لاحقاً من قائمته"_s, true);
    } catch (...) {
        // The exception has to be fetched inside the handler, where it is still the current one.
        if (screen)
            showSnack(screen, failureText(std::current_exception()), true);
    }
}

} // namespace

// An absent reader means adding, a given one means editing. The coroutine waits for the form to
// close, and an early return covers a null context.
QCoro::Task<> editReader(QWidget *context, std::optional<Reader> reader, PersonRole role)
{
    if (!context)
        co_return;
    // The page can be destroyed while the form is open, so after the wait only this guarded
    // pointer may be used, not context.
    QPointer<QWidget> screen(context);
    const QString roleLabel = models::label(role);
    const QString title = (reader ? u"تعديل "_s : u"إضافة "_s) + roleLabel;
    // Shared by the build, which stores the fields, and the save, which reads them; both outlive
    // the statements that make them.
    auto form = std::make_shared<PersonForm>();
    // When adding, a default Reader supplies the starting texts.
    const Reader start = reader.value_or(Reader{});
    FormBuilder build = [form, start, role, roleLabel](QWidget *parent, std::function<void()>) -> QWidget * {
        auto *box = new QWidget(parent);
        box->setObjectName(QStringLiteral("PersonForm"));
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(14);
        auto *name = new QLineEdit(start.name);
        name->setObjectName(QStringLiteral("NameField"));
        auto *number = new QLineEdit(start.sealNo);
        number->setObjectName(QStringLiteral("NumberField"));
        // The page runs right to left, but a number is typed and read from the left.
        number->setLayoutDirection(Qt::LeftToRight);
        number->setInputMethodHints(Qt::ImhDigitsOnly);
        latinDigits(number);
        col->addWidget(field(u"اسم "_s + roleLabel, name, box));
        col->addWidget(
            field(role == PersonRole::cashier ? u"الرقم (اختياري)"_s : u"رقم الختم"_s, number, box));
        form->name = name;
        form->number = number;
        // Waits for the event loop's next turn, as the box isn't in the dialog yet while it is
        // being built. With the field as context, the call is dropped if the field is destroyed
        // first.
        QTimer::singleShot(0, name, [name] { name->setFocus(Qt::OtherFocusReason); });
        return box;
    };
    // Filled by the save and read after the dialog closes; an empty id there means there is no
    // account to make.
    auto saved = std::make_shared<std::pair<QString, QString>>(); // id, trimmed name
    // An edit passes on the person's id and active state, which the form doesn't show; a new
    // person goes in with an empty id and active.
    const QString id = reader ? reader->id : QString();
    const bool active = reader ? reader->active : true;
    // Reads the fields at the moment of saving, so it takes the latest text. The repo gets the
    // name as typed, while the trimmed one is kept for the credentials' heading.
    Action save = action([form, saved, id, role, active] {
        const QString name = form->name ? form->name->text() : QString();
        const QString number = form->number ? form->number->text() : QString();
        *saved = {Repo::instance().saveReader(id, name, number, role, active), name.trimmed()};
    });
    const bool ok = co_await formDialog(context, build, save, title);
    // Goes on only for a saved, newly added meter reader with the page still open. Adding a
    // cashier or editing anyone ends here, without a call to the cloud.
    if (!ok || reader || role != PersonRole::reader || !screen || saved->first.isEmpty())
        co_return;
    QCoro::Task<> account = makeAccount(screen, saved->first, saved->second);
    co_await std::move(account);
}

} // namespace readers_page

} // namespace ui
