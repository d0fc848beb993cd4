// The visualisation program as the application finds, starts, recognises and stops it, through
// the installed process watcher. It is found next to the application's own program (in place of
// a bundle's resources) and recognised by the identifier that both programs share.
#pragma once

#include "ProcessWatcher.h"

#include <QString>

#include <optional>

namespace cocoa {

// The path of murmel_visualisation in the application's own folder.
QString visualisationProgram();
// Whether `bundleIdentifier` (of a launch or terminate notification) is the visualisation's.
bool isVisualisation(const QString& bundleIdentifier);
// Starts it with exactly one argument, the empty string, and does not wait for it.
void startVisualisation();
// The first running application that is the visualisation, or nothing.
std::optional<RunningApplication> findRunningVisualisation();
// Sends the hang-up signal to the running visualisation, if there is one; does not wait.
void hangUpVisualisation();

}  // namespace cocoa
