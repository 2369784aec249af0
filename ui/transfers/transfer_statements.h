#pragma once

#include "data/records/models.h"
#include "printing/report.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

// How the transfer screens open their statements: the report is built inside
// attempt, so a failing read shows as a red snack bar instead of leaving the
// click, and only a built report reaches the preview.
namespace ui::statements {

using Builder = std::function<reports::Report()>;

// A button of the preview that saves what the preview shows. Presses while
// it runs, and after it succeeded, do nothing; a failure leaves the preview
// open for another try.
struct SaveAction
{
    QString label;
    QString icon;
    std::function<void()> run;
    QString doneText; // the snack after saving
};

// What the save button does, given the preview page it sits on; the
// preview closes after a successful save.
class SaveGuard : public QObject
{
    Q_OBJECT

public:
    explicit SaveGuard(SaveAction action, QObject *parent = nullptr);
    QCoro::Task<> press(QWidget *preview);
    bool running() const { return m_running; }
    bool saved() const { return m_saved; }
    const SaveAction &action() const { return m_action; }

Q_SIGNALS:
    void savedNow();

private:
    SaveAction m_action;
    bool m_running = false;
    bool m_saved = false;
};

// Builds the report and opens it; nothing opens when the build fails.
QCoro::Task<> open(QWidget *context, Builder build, QList<SaveAction> actions = {});

// Where built reports go (the preview); tests put their own in its place to
// look at what arrives. Empty restores the preview.
using Presenter = std::function<QCoro::Task<>(QWidget *context, reports::Report report,
                                              QList<std::shared_ptr<SaveGuard>> actions)>;
void setPresenterForTests(Presenter presenter);

} // namespace ui::statements
