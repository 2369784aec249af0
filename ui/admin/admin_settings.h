#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

namespace ui {

class Segments;
class Toggle;
class TileRow;

// The settings destination of the three management accounts: who is signed
// in and what the account may do, sign-out, the looks, archiving, the links
// of the account's level, About and Privacy.
class AdminSettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit AdminSettingsPage(QWidget *parent = nullptr);

    Segments *themeChoice() const { return m_theme; }
    Toggle *keepPlace() const { return m_keepPlace; }
    // Rows by object name: "archive", "lateDays", "limits", "cycle",
    // "holidays", "cards", "accounts", "director", "privacy", "about".
    TileRow *row(const QString &name) const;
    QString footer() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void follow();
    Segments *m_theme = nullptr;
    Toggle *m_keepPlace = nullptr;
    QWidget *m_bottom = nullptr;
};

namespace admin_home {
// The management sign-out: asks, then signs out through attempt; the root
// then shows the sign-in screen.
QCoro::Task<> adminSignOut(QWidget *context);
} // namespace admin_home

} // namespace ui
