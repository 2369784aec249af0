#include "ui/frame/placeholders.h"

#include "ui/frame/components.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ui {

PlaceholderPage::PlaceholderPage(const QString &objectName, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("title"));
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    // The application font is set in pixels: a point size would read -1.
    f.setPixelSize(24);
    f.setBold(true);
    label->setFont(f);
    layout->addWidget(label);
}

std::function<QWidget *()> standIn(const QString &objectName, const QString &title)
{
    return [objectName, title] { return new PlaceholderPage(objectName, title); };
}

Destination destination(const QString &icon, const QString &selectedIcon, const QString &label, bool primary,
                        std::function<QWidget *()> builder, bool alert, std::function<void()> onPick)
{
    Destination d;
    d.icon = icon;
    d.onPick = std::move(onPick);
    d.alert = alert;
    d.selectedIcon = selectedIcon;
    d.label = label;
    d.builder = std::move(builder);
    d.primary = primary;
    return d;
}

} // namespace ui
