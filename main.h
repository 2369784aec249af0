#pragma once

#include <QPointer>
#include <QWidget>

class QStackedLayout;

// The root screen: picks the home from the stored account role and rebuilds
// it whenever the store notifies. It keeps no copy of any setting.
class VarnodApp : public QWidget
{
    Q_OBJECT

public:
    explicit VarnodApp(QWidget *parent = nullptr);

    // The object name of the home for the current settings (for the window
    // title and tests).
    static QString homeName();
    QWidget *home() const { return m_home; }

private:
    void rebuild();
    static QWidget *makeHome();

    QStackedLayout *m_stack = nullptr;
    QPointer<QWidget> m_home;
    QString m_homeName;
    bool m_showIntro = true;
};

// The application entry: prepares Qt, opens the store, initialises the
// backend client and shows the root. Returns the event loop's exit code.
int varnodMain(int argc, char **argv);
