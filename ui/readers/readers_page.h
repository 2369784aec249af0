#pragma once

#include "data/records/models.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace ui {

class RepoBuilder;
class WideAddButton;

class PersonTile;

// The branch's meter readers and cashiers, with the forms that add them.
class ReadersPage : public QWidget
{
    Q_OBJECT

public:
    explicit ReadersPage(QWidget *parent = nullptr);
    WideAddButton *addReaderButton() const { return m_addReader; }
    WideAddButton *addCashierButton() const { return m_addCashier; }
    RepoBuilder *builder() const { return m_builder; }
    QList<PersonTile *> tiles() const;
    static constexpr int shortLabelsBelow = 600;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitLabels();
    WideAddButton *m_addReader;
    WideAddButton *m_addCashier;
    RepoBuilder *m_builder;
};

namespace readers_page {
// The add (no `reader`) or edit form of a person; a new meter reader gets
// his sign-in account once his row has reached the server.
QCoro::Task<> editReader(QWidget *context, std::optional<models::Reader> reader = std::nullopt,
                         models::PersonRole role = models::PersonRole::reader);
// How long the new-reader flow waits between looks at a running
// synchronisation.
constexpr int syncPollMs = 300;
} // namespace readers_page

} // namespace ui
