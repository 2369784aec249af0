#pragma once

#include <QSet>
#include <QWidget>

namespace ui {

class RepoBuilder;

// The branch's choice of the cost types new costs may use.
class CostSettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit CostSettingsPage(QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }
    // "مفعّلة N من 22", catalogue codes only.
    static QString countLine(const QSet<int> &hidden);

private:
    QWidget *build(QWidget *parent, const QSet<int> &hidden);
    bool update(QWidget *content, const QSet<int> &hidden);
    RepoBuilder *m_builder;
};

namespace costs_page {
// Pushes the cost settings on the current navigator.
void openCostSettings(QWidget *context);
} // namespace costs_page

} // namespace ui
