#pragma once

#include "data/records/models.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace ui {

class RepoBuilder;
class Toggle;
class WideAddButton;

// One person of the branch's list: avatar, name, subtitle, the active
// switch and the menu of edit, account (meter readers) and delete.
class PersonTile : public QWidget
{
    Q_OBJECT

public:
    explicit PersonTile(const models::Reader &person, QWidget *parent = nullptr);
    // Takes a newer version of the same person in place.
    void setPerson(const models::Reader &person);
    models::Reader person() const { return m_person; }
    static QString subtitleFor(const models::Reader &person);
    // The avatar's text: a reader's first character, empty for a cashier
    // (an icon) or an empty name.
    static QString avatarText(const models::Reader &person);
    Toggle *toggle() const { return m_toggle; }
    QToolButton *menuButton() const { return m_menu; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    // The menu's entries, as shown.
    QStringList menuTexts() const;
    // Runs a menu entry by its text (what choosing it does).
    void choose(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyleTexts();
    void flip(bool on);
    models::Reader m_person;
    QWidget *m_avatar;
    QLabel *m_name;
    QLabel *m_subtitle;
    Toggle *m_toggle;
    QToolButton *m_menu;
};

// The branch's meter readers and cashiers, with the forms that add them.
class ReadersPage : public QWidget
{
    Q_OBJECT

public:
    explicit ReadersPage(QWidget *parent = nullptr);
    WideAddButton *addReaderButton() const { return m_addReader; }
    WideAddButton *addCashierButton() const { return m_addCashier; }
    RepoBuilder *builder() const { return m_builder; }
    QList<PersonTile *> tiles() const;
    static constexpr int shortLabelsBelow = 600;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitLabels();
    WideAddButton *m_addReader;
    WideAddButton *m_addCashier;
    RepoBuilder *m_builder;
};

namespace readers_page {
// The add (no `reader`) or edit form of a person; a new meter reader gets
// his sign-in account once his row has reached the server.
QCoro::Task<> editReader(QWidget *context, std::optional<models::Reader> reader = std::nullopt,
                         models::PersonRole role = models::PersonRole::reader);
// How long the new-reader flow waits between looks at a running
// synchronisation.
constexpr int syncPollMs = 300;
} // namespace readers_page

} // namespace ui
