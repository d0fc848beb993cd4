/*
 * Ties the visualisation program to the installed process watcher: a start hands it a path and an
 * identifier, and a hang-up looks that identifier up in its running list and signals the process
 * id found.
 */
#include "Visualisation.h"

#include "VisualisationIdentity.h"

#include <QCoreApplication>
#include <QDir>

namespace cocoa {

QString visualisationProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("murmel_visualisation"));
}

bool isVisualisation(const QString& bundleIdentifier)
{
    return bundleIdentifier == QLatin1String(murmel_visualisation::kBundleIdentifier);
}

void startVisualisation()
{
    processWatcher().launchApplication(visualisationProgram(), {QString()},
                                       QString::fromLatin1(murmel_visualisation::kBundleIdentifier));
}

std::optional<RunningApplication> findRunningVisualisation()
{
    // The real watcher lists a running child under the identifier given at launch, so it is found
    // even before its ready line.
    for (const RunningApplication& application : processWatcher().runningApplications()) {
        if (isVisualisation(application.bundleIdentifier))
            return application;
    }
    return std::nullopt;
}

void hangUpVisualisation()
{
    if (const std::optional<RunningApplication> visualisation = findRunningVisualisation())
        processWatcher().sendHangUp(visualisation->processIdentifier);
}

}  // namespace cocoa
