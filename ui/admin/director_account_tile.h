#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

namespace ui {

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

} // namespace ui
