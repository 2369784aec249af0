#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace ui {

namespace dashboard {

// A mode strip: a wide gradient card of caption-over-value pairs.
class Strip : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { overruns, electronic, back };
    Strip(Kind kind, std::function<void()> onTap, QWidget *parent = nullptr);
    Kind kind() const { return m_kind; }
    // (caption, value) pairs; the back strip takes one (title, line).
    void setPairs(const QList<std::pair<QString, QString>> &pairs);
    QList<std::pair<QString, QString>> pairs() const { return m_pairs; }
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    std::function<void()> m_onTap;
    QList<std::pair<QString, QString>> m_pairs;
    QLayout *m_row; // a wrapping row of the pairs; the back strip one line
    QList<std::pair<QLabel *, QLabel *>> m_labels;
};

} // namespace dashboard

} // namespace ui
