#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <QWidget>

class Repo;
class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ui {

class Segments;
class TileRow;
class Toggle;
class Card;
class LookChoice;

// The last destination of the branch office: the account, its auditor and
// booking-unit accounts, where the data lives, archiving, the looks, the
// keep-place switch and the information pages.
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *parent = nullptr);

    // Width from which the two groups stand side by side.
    static constexpr int sideBySideWidth = 1100;
    static constexpr int stackedMaxWidth = 640;
    bool sideBySide() const { return m_sideBySide; }
    QWidget *groupOne() const { return m_groupOne; }
    QWidget *groupTwo() const { return m_groupTwo; }
    Segments *themeChoice() const { return m_theme; }
    Toggle *keepPlace() const { return m_keepPlace; }
    LookChoice *lookChoice() const { return m_lookChoice; }
    // The tile rows by object name: "auditor", "booking", "dataFolder",
    // "archive", "keepPlace", "privacy", "about".
    TileRow *row(const QString &name) const;
    QString letterhead() const;
    QString figureValue(const QString &name) const; // "branch", "governorate", "user"

    // The branch sign-out of the account card.
    QCoro::Task<> signOut();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildGroupOne();
    QWidget *buildGroupTwo();
    void arrange(bool sideBySide);
    void follow();
    void readAccount();
    void fitBottom();
    void openPushed(QWidget *page);

    Repo &m_repo;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_groupOne = nullptr;
    QWidget *m_groupTwo = nullptr;
    QWidget *m_bottom = nullptr;
    QPointer<QWidget> m_holder;
    bool m_sideBySide = false;
    bool m_arranged = false;
    bool m_followsShell = false;
    Segments *m_theme = nullptr;
    Toggle *m_keepPlace = nullptr;
    LookChoice *m_lookChoice = nullptr;
    QLabel *m_letterhead = nullptr;
    QWidget *m_figures = nullptr;
    QMap<QString, QString> m_values;
};

namespace settings_page {
// Pieces the management settings page shares with these pages.
void saveSetting(const QString &key, const QString &value);
// The frame of a settings page: its title bar, a scroll area and a centred
// column at most `maxWidth` wide (the column's widget is "body"), with an
// empty widget under it in `bottom`.
QVBoxLayout *settingsColumn(QWidget *page, int maxWidth, QWidget **bottom);
QString themeName(int mode); // a Repo::ThemeMode
QPushButton *outlinedButton(const QString &icon, const QString &text, QWidget *parent);
// Asks with the sign-out question and signs out through attempt.
QCoro::Task<> confirmSignOut(QWidget *context, QString message, bool danger);
// Moves the data folder to a drive the user picks; completes when the move
// is done, refused or cancelled.
QCoro::Task<> moveData(QWidget *context);
} // namespace settings_page

} // namespace ui
