/*
 * Routes alerts, file and color panels, beeps and log lines through four replaceable service
 * pointers, whose defaults use Qt dialogs, standard error and syslog. The free functions forward
 * to whichever service is installed, and an alert is also logged before it is shown. The pointers
 * are plain globals without locking, so installing a service must not overlap with calls from
 * another thread. The default dialogs need a running QApplication.
 */
#include "Platform.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <syslog.h>

#include <cstdio>

namespace cocoa {
namespace {

class QtAlerts : public Alerts {
public:
    // Returns the index of the chosen button in the given list.
    int runAlert(const QString& title, const QString& text, const QStringList& buttons) override
    {
        QMessageBox box;
        box.setWindowTitle(title);
        // The title is repeated as the main text because macOS does not show the window title of a
        // message box.
        box.setText(title);
        box.setInformativeText(text);
        QList<QPushButton*> pushButtons;
        for (const QString& name : buttons)
            pushButtons.append(box.addButton(name, QMessageBox::ActionRole));
        if (!pushButtons.isEmpty()) {
            box.setDefaultButton(pushButtons.first());
            const qsizetype cancel = buttons.indexOf(QStringLiteral("Cancel"));
            // Escape picks the button named exactly "Cancel", or else the last one: index 1 for
            // both Save, Cancel, Discard and Yes, No.
            box.setEscapeButton(pushButtons.at(cancel >= 0 ? cancel : pushButtons.size() - 1));
        }
        box.exec();
        const qsizetype chosen = pushButtons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
        // A clicked button that is not in the list counts as the last one; with an empty list the
        // result is -1.
        return chosen >= 0 ? static_cast<int>(chosen) : static_cast<int>(pushButtons.size()) - 1;
    }
};

// Types come without a dot: png and jpg give "*.png *.jpg". An empty list gives an empty filter,
// which restricts nothing.
QString nameFilter(const QStringList& types)
{
    if (types.isEmpty())
        return QString();
    QStringList patterns;
    for (const QString& type : types)
        patterns.append(QStringLiteral("*.") + type);
    return patterns.join(QLatin1Char(' '));
}

class QtPanels : public Panels {
public:
    std::optional<QString> runOpenPanel(const OpenPanelRequest& request) override
    {
        QFileDialog dialog(nullptr, QString(), request.directory, nameFilter(request.allowedFileTypes));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Directory mode is used only when files are excluded; a request that allows both takes
        // the file branch.
        if (request.canChooseDirectories && !request.canChooseFiles) {
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
        } else {
            dialog.setFileMode(QFileDialog::ExistingFile);
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first();
    }

    std::optional<QString> runSavePanel(const SavePanelRequest& request) override
    {
        QFileDialog dialog(nullptr, QString(), request.directory, nameFilter(request.allowedFileTypes));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The first type completes a name typed without an extension, so report becomes report.png
        // when png comes first.
        if (!request.allowedFileTypes.isEmpty())
            dialog.setDefaultSuffix(request.allowedFileTypes.first());
        dialog.selectFile(request.proposedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first();
    }

    std::optional<QColor> runColorPanel(const QColor& initial) override
    {
        const QColor chosen = QColorDialog::getColor(initial, nullptr, QString(), QColorDialog::ShowAlphaChannel);
        // Qt reports a cancelled color dialog as an invalid color.
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    }
};

class QtBeeper : public Beeper {
public:
    void beep() override { QApplication::beep(); }
};

class StandardErrorAndSyslog : public SystemLog {
public:
    void log(const QString& line) override
    {
        // Kept in a named variable because both outputs below use a pointer into its bytes.
        const QByteArray text = line.toUtf8();
        std::fprintf(stderr, "CocoaMurmel: %s\n", text.constData());
        std::fflush(stderr);
        // The line is passed as an argument, not as the format, so percent signs in it are printed
        // as they are.
        syslog(LOG_USER | LOG_NOTICE, "CocoaMurmel: %s", text.constData());
    }
};

// The real services live as long as the program; the installed ones are borrowed.
QtAlerts realAlerts;
QtPanels realPanels;
QtBeeper realBeeper;
StandardErrorAndSyslog realLog;

// These are never null: they start at the real services and the install functions fall back to
// them, so the forwarding functions need no test.
Alerts* currentAlerts = &realAlerts;
Panels* currentPanels = &realPanels;
Beeper* currentBeeper = &realBeeper;
SystemLog* currentLog = &realLog;

}  // namespace

// Null brings the real service back. An installed object must outlive its use here, so restore the
// default before destroying it.
void installAlerts(Alerts* alerts) { currentAlerts = alerts ? alerts : &realAlerts; }
void installPanels(Panels* panels) { currentPanels = panels ? panels : &realPanels; }
void installBeeper(Beeper* beeper) { currentBeeper = beeper ? beeper : &realBeeper; }
void installSystemLog(SystemLog* log) { currentLog = log ? log : &realLog; }

int runAlert(const QString& title, const QString& text, const QStringList& buttons)
{
    // Without a display nobody sees the alert: the log keeps it.
    log(QStringLiteral("alert \"%1\": %2").arg(title, text));
    // Comes after the logging because the default alert blocks until it is dismissed.
    return currentAlerts->runAlert(title, text, buttons);
}

std::optional<QString> runOpenPanel(const OpenPanelRequest& request) { return currentPanels->runOpenPanel(request); }
std::optional<QString> runSavePanel(const SavePanelRequest& request) { return currentPanels->runSavePanel(request); }
std::optional<QColor> runColorPanel(const QColor& initial) { return currentPanels->runColorPanel(initial); }
void beep() { currentBeeper->beep(); }
void log(const QString& line) { currentLog->log(line); }

}  // namespace cocoa
