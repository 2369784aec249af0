#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

namespace ui {

class Card;
class Segments;
class TileRow;

// The settings destination of the meter reader, the auditor and the booker.
// Its content follows the signed-in role; it follows every notification of
// the store and of the backend client.
class AccountSettings : public QWidget
{
    Q_OBJECT

public:
    explicit AccountSettings(QWidget *parent = nullptr);

    TileRow *row(const QString &name) const; // "account", "send", "archive", "pin", "signOut"
    Segments *themeChoice() const { return m_theme; }
    QWidget *unpinButton() const;
    // Whether the card holding row `name` is shown.
    bool shows(const QString &name) const;

    QCoro::Task<> signOut();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void follow();
    QWidget *m_bottom = nullptr;
    Segments *m_theme = nullptr;
    Card *m_archiveCard = nullptr;
    Card *m_pinCard = nullptr;
    QWidget *m_unpin = nullptr;
};

} // namespace ui
