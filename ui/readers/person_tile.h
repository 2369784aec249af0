#pragma once

#include "data/records/models.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace ui {

class Toggle;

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

} // namespace ui
