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

// Shows the director-account row only when the backend said clearly that
// there is none; asks once, when first shown.
class DirectorAccountTile : public QWidget
{
    Q_OBJECT

public:
    explicit DirectorAccountTile(QWidget *parent = nullptr);
    std::optional<bool> has() const { return m_has; }

Q_SIGNALS:
    void answered();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> ask();
    QCoro::Task<> create();
    QWidget *m_inner;
    std::optional<bool> m_has;
    bool m_asked = false;
};

namespace admin_home {
// The management sign-out: asks, then signs out through attempt; the root
// then shows the sign-in screen.
QCoro::Task<> adminSignOut(QWidget *context);
} // namespace admin_home

} // namespace ui
