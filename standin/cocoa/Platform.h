// The desktop services the control application asks of its platform, each behind a small
// interface: modal alerts, open and save panels, the colour panel, the beep and the system log.
// The application calls the free functions below; they go to the installed implementation, which
// is the real Qt one unless a test has installed a fake. The installer keeps ownership of what it
// installs and must uninstall it (install nullptr) before destroying it.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

namespace cocoa {

// A modal alert; answers the position of the chosen button in `buttons` (0 is the default button).
class Alerts {
public:
    virtual ~Alerts() = default;
    virtual int runAlert(const QString& title, const QString& text, const QStringList& buttons) = 0;
};

struct OpenPanelRequest {
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    QStringList allowedFileTypes;  // extensions without the dot; empty allows every file
    QString directory;             // where the panel starts; empty leaves it to the platform
};

struct SavePanelRequest {
    QStringList allowedFileTypes;
    QString directory;
    QString proposedName;
};

// Open, save and colour panels; each answers nothing when the user cancels.
class Panels {
public:
    virtual ~Panels() = default;
    virtual std::optional<QString> runOpenPanel(const OpenPanelRequest& request) = 0;
    virtual std::optional<QString> runSavePanel(const SavePanelRequest& request) = 0;
    virtual std::optional<QColor> runColorPanel(const QColor& initial) = 0;
};

class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

// One line per call; the real log writes it to standard error and to syslog.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void log(const QString& line) = 0;
};

// Installing nullptr puts the real implementation back.
void installAlerts(Alerts* alerts);
void installPanels(Panels* panels);
void installBeeper(Beeper* beeper);
void installSystemLog(SystemLog* log);

// Also writes the alert's title and text to the log.
int runAlert(const QString& title, const QString& text, const QStringList& buttons);
std::optional<QString> runOpenPanel(const OpenPanelRequest& request);
std::optional<QString> runSavePanel(const SavePanelRequest& request);
std::optional<QColor> runColorPanel(const QColor& initial);
void beep();
void log(const QString& line);

}  // namespace cocoa
