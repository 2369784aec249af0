#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QTimer;

namespace ui {

class TileRow;

// Shows the director-account row when the backend said clearly that there
// is none, and a row saying it could not ask when no answer came; then it
// asks again when the session or the connection comes back (or on a tap).
class DirectorAccountTile : public QWidget
{
    Q_OBJECT

public:
    explicit DirectorAccountTile(QWidget *parent = nullptr);
    std::optional<bool> has() const { return m_has; }
    static const QString unaskedText;

Q_SIGNALS:
    void answered();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> ask();
    QCoro::Task<> create();
    void askAgain();
    QWidget *m_inner;
    TileRow *m_row;
    QTimer *m_retry;
    std::optional<bool> m_has;
    bool m_asked = false;
    bool m_asking = false;
};

} // namespace ui
