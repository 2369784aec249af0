#pragma once

#include <QWidget>

class QPushButton;

namespace ui {

// The sync button of the auditor's bars: a small spinner while the backend
// client synchronises, else a press that starts a run without waiting.
class SyncNow : public QWidget
{
    Q_OBJECT

public:
    explicit SyncNow(bool overrun, QWidget *parent = nullptr);
    bool spinning() const;
    QPushButton *button() const { return m_button; }

private:
    void follow();
    bool m_overrun;
    QPushButton *m_button;
    QWidget *m_spinner;
};

} // namespace ui
