#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

// Handing a finished file to the user. On the desktop that is "save as":
// the save dialog opens in the documents folder with the suggested name and
// the file is written whole or not at all.
namespace platform {

class Sharing
{
public:
    virtual ~Sharing() = default;
    // Where the file went (its full path on the desktop), to be told to the
    // user; empty when the user cancelled. Throws PlatformError (with the
    // reason) when the file could not be written.
    virtual QCoro::Task<QString> share(QByteArray bytes, QString fileName) = 0;
};

Sharing &sharing();
// A null pointer goes back to the default (save as, through fileDialogs()).
void setSharing(std::unique_ptr<Sharing> sharing);
void setDefaultSharing(std::function<std::unique_ptr<Sharing>()> factory);
// Save as: the save dialog in the documents folder, the file written whole.
std::unique_ptr<Sharing> saveAsSharing();

} // namespace platform
