#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// One program per data folder. The store's lock keeps a second program off
// the folder; this channel lets the second start bring the running
// program's window forward before it ends. Its name follows the data folder,
// so programs over different folders (two devices tried on one machine) do
// not meet.
namespace platform {

class ChannelServer;

// The local socket name of the program running over `folder`.
QString programChannel(const QString &folder);

// The running program's side: answers every second start over `folder` by
// calling `forward` (which shows its window) and saying so.
class ProgramChannel : public QObject
{
    Q_OBJECT

public:
    ProgramChannel(const QString &folder, std::function<void()> forward, QObject *parent = nullptr);
    ~ProgramChannel() override;
    bool listening() const;
    // Follows the data folder when it moves; the same folder changes nothing.
    void setFolder(const QString &folder);

Q_SIGNALS:
    // A second start has asked (tests).
    void asked();

private:
    std::unique_ptr<ChannelServer> m_server; // null when the network module is missing
    QString m_name;
    std::function<void()> m_forward;
};

// The second start's side: asks the program running over `folder` to bring
// its window forward; true when it answered within `timeoutMs`.
bool bringRunningProgramForward(const QString &folder, int timeoutMs = 3000);

} // namespace platform
