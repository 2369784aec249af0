#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace ui {

// The chip naming the governorate in view; with a change handler it opens
// the menu "اختيار المحافظة": the all-label first when there is one, then
// the four governorates (and "بلا محافظة" when asked), the current one
// checked.
class GovSelect : public QWidget
{
    Q_OBJECT

public:
    using OnChanged = std::function<void(const std::optional<QString> &governorate)>;
    struct Look
    {
        QString allLabel; // empty: no all entry, and no text for none
        bool onDark = false;
        bool compact = false;
        // After the four, "بلا محافظة" for the branches of none (the empty
        // governorate), where a screen can show them apart.
        bool none = false;
    };
    void setLook(const Look &look);
    GovSelect(std::optional<QString> selected, OnChanged onChanged, Look look, QWidget *parent = nullptr);

    void setSelected(const std::optional<QString> &selected);
    void setOnChanged(OnChanged onChanged);
    std::optional<QString> selected() const { return m_selected; }
    bool hasMenu() const { return bool(m_onChanged); }
    QString text() const;
    // The menu's entries (label, checked), in order; empty without a handler.
    struct Entry
    {
        QString label;
        std::optional<QString> governorate;
        bool checked = false;
    };
    QList<Entry> entries() const;
    // Opens the menu under the chip (what a tap does); null without a handler.
    QMenu *openMenu();
    QMenu *menu() const { return m_menu; }
    // What choosing entry `i` does.
    void choose(int i);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QFont textFont() const;
    std::optional<QString> m_selected;
    OnChanged m_onChanged;
    Look m_look;
    bool m_hover = false;
    QMenu *m_menu = nullptr;
};

} // namespace ui
