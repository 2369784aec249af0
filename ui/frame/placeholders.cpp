#include "ui/frame/placeholders.h"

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

} // namespace ui
