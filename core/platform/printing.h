#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// Printing a finished A4 document. The interface knows no widgets; the
// print-dialog implementation lives with the screens and registers itself as
// the default, tests put a fake in its place.
namespace platform {

struct PrintJob
{
    QString name;            // the job's name in the print queue
    QByteArray pdf;          // the whole document
    QList<QByteArray> pages; // the same pages as A4 PNG images, page 1 first
    QString suggestedFile;   // where a print to a file is offered (the save's folder)
};

// What became of a job: printed (or not, the user cancelled), and for a
// print to a file the file written.
struct Printed
{
    Printed(bool printed = false, QString file = {})
        : done(printed)
        , file(std::move(file))
    {
    }
    bool done;
    QString file;
};

class Printing
{
public:
    virtual ~Printing() = default;
    // Shows the platform's print dialog and prints the job. Not done when
    // the user cancelled; throws PlatformError when printing failed.
    virtual QCoro::Task<Printed> print(PrintJob job) = 0;
};

Printing &printing();
// A null pointer goes back to the default.
void setPrinting(std::unique_ptr<Printing> printing);
void setDefaultPrinting(std::function<std::unique_ptr<Printing>()> factory);

} // namespace platform
