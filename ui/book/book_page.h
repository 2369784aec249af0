#pragma once

#include "data/records/book_rules.h"
#include "data/records/reservation_book.h"
#include "ui/book/slot_list.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLineEdit;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class QComboBox;

namespace ui {

class BookFigure;

class PageAppBar;
class RepoBuilder;
class Segments;

// What the page hands to its booking operation.
struct BookRequest
{
    QStringList accounts; // twelve digits each, in pick order
    QString holder;
    QString kind;
    QString kindLabel;
    QString parent; // empty for a new property
    int plotSlots = 1;
    QString phone; // Latin digits
};

enum class BookFilter { all, free, taken };

using Register = std::pair<QString, bool>; // prefix, violations register

// One register's reservation book: figures, pickers, search, the painted
// slot list and, in branch mode, the request panel that suggests and books
// accounts. Without a booking operation (or with a save operation) it is the
// administrator's: taps on reserved serials edit their spares.
class ReservationBookPage : public QWidget
{
    Q_OBJECT

public:
    struct Inputs
    {
        RegisterBook registerBook;
        reservation_book::SlotSettings settings;
        std::function<void(reservation_book::SlotSettings)> onSave;
        std::function<RegisterBook(reservation_book::SlotSettings)> onRebuild;
        QList<Register> registers;
        std::function<void(Register)> onSwitch;
        std::function<QCoro::Task<>(BookRequest)> onBook;
        QWidget *title = nullptr;
    };
    ReservationBookPage(Inputs inputs, QWidget *parent = nullptr);
    ~ReservationBookPage() override;

    // Administrator mode.
    bool his() const;
    // A new book of the same register: picks, filters, fields and scroll stay.
    void setBook(RegisterBook book);
    const RegisterBook &current() const { return *m_book; }
    const reservation_book::SlotSettings &settings() const { return m_settings; }
    const QList<Register> &registers() const { return m_in.registers; }

    // ---- the list ----
    static QList<BookRow> rows(const RegisterBook &book, const std::optional<QString> &block, BookFilter filter);
    static int height(const BookRow &row, const RegisterBook &book);
    static int lines(const RegisterBook &book, int slot);
    // The serial of a typed account of register `prefix`, or none.
    static std::optional<int> serialOf(const QString &text, const QString &prefix);
    // The block filter's marker of the stretches outside blocks.
    static QString outsideMarker();

    void setBlock(const std::optional<QString> &block);
    void setFilter(BookFilter filter);
    std::optional<QString> block() const { return m_block; }
    BookFilter filter() const { return m_filter; }
    void search(const QString &text);
    void jumpTo(int serial);
    // The scroll offset jumpTo aims at, before it is held in range.
    qint64 jumpOffset(int serial) const;

    // ---- the booking under way ----
    void toggle(int serial);
    void suggest();
    QSet<int> plannedFor() const;
    QCoro::Task<> book();
    void apply(reservation_book::SlotSettings settings);
    void setAddToPlot(bool on);
    void setCount(int count);
    void setKind(const QString &kind);

    const QList<Pick> &picks() const { return m_picks; }
    const QSet<int> &planned() const { return m_planned; }
    std::optional<QString> message() const { return m_message; }
    bool busy() const { return m_busy; }
    bool addToPlot() const { return m_addToPlot; }
    int count() const { return m_count; }
    QString kind() const { return m_kind; }
    std::optional<int> parentSerial() const;
    BookRequest request() const;

    SlotList *list() const { return m_list; }
    QLineEdit *searchField() const { return m_search; }
    QLineEdit *holderField() const { return m_holder; }
    QLineEdit *phoneField() const { return m_phone; }
    QLineEdit *parentField() const { return m_parent; }
    QPushButton *bookButton() const { return m_bookButton; }
    QWidget *requestPanel() const { return m_panel; }
    PageAppBar *appBar() const { return m_bar; }
    // The narrow window's empty state is shown.
    bool narrow() const;
    static constexpr int minWidth = 900;

    // Hooks for the rules dialogs (administrator mode).
    std::function<QCoro::Task<std::optional<reservation_book::SlotSettings>>(QWidget *, reservation_book::SlotSettings,
                                                                            QString)>
        openSettingsDialog;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildWide();
    QWidget *buildTopBar();
    QWidget *buildPanel();
    void refreshTop();
    void refreshFigures();
    QStringList blockNames() const;
    void refreshList();
    // The picked and planned marks alone: the rows stay.
    void refreshMarks();
    void refreshPanel();
    void refreshPicks();
    void updateNarrow();
    void setMessage(std::optional<QString> message);
    QCoro::Task<> openSettings();
    QCoro::Task<> ownSpares(int serial);

    Inputs m_in;
    std::unique_ptr<RegisterBook> m_book;
    reservation_book::SlotSettings m_settings;
    std::optional<QString> m_block;
    BookFilter m_filter = BookFilter::all;
    QList<Pick> m_picks;
    QSet<int> m_planned;
    std::optional<QString> m_message;
    bool m_busy = false;
    bool m_addToPlot = false;
    int m_count = 1;
    QString m_kind = QStringLiteral("home");

    QStackedLayout *m_stack = nullptr;
    PageAppBar *m_bar = nullptr;
    QWidget *m_wide = nullptr;
    QWidget *m_narrow = nullptr;
    QWidget *m_topBar = nullptr;
    QStringList m_shownBlocks;
    BookFigure *m_reservedFigure = nullptr;
    BookFigure *m_freeFigure = nullptr;
    BookFigure *m_fillFigure = nullptr;
    QVBoxLayout *m_topHolder = nullptr;
    SlotList *m_list = nullptr;
    QLineEdit *m_search = nullptr;
    Segments *m_filterChoice = nullptr;
    QWidget *m_panel = nullptr;
    Segments *m_modeChoice = nullptr;
    QWidget *m_parentRow = nullptr;
    QLineEdit *m_parent = nullptr;
    QComboBox *m_kindBox = nullptr;
    QLabel *m_countLabel = nullptr;
    QPushButton *m_minus = nullptr;
    QPushButton *m_plus = nullptr;
    QLineEdit *m_holder = nullptr;
    QLineEdit *m_phone = nullptr;
    QLabel *m_tapHint = nullptr;
    QLabel *m_messageLabel = nullptr;
    QWidget *m_picksBox = nullptr;
    QVBoxLayout *m_picksColumn = nullptr;
    QPushButton *m_bookButton = nullptr;
};

} // namespace ui
