/*
 * Gives each model test new program-wide settings and an empty name register, and takes the models
 * down in a fixed order afterwards. The list helpers keep the order of the arrays they read.
 */
#include "FreshModels.h"

#include "Simulation.h"
#include "Space.h"
#include "Swarm.h"

#include <QCoreApplication>
#include <QEvent>

void FreshModelsTest::SetUp()
{
    GlobalSettings::destroy();
    Behavior::resetBehaviorNames();
    settings = GlobalSettings::sharedGlobalSettings();
}

void FreshModelsTest::TearDown()
{
    dropModels();
    // No event loop runs here, so deletions asked for with deleteLater() are delivered by hand,
    // for all receivers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    GlobalSettings::destroy();
}

QStringList behaviorNames(const QList<Behavior*>& behaviors)
{
    QStringList names;
    for (const Behavior* behavior : behaviors)
        names.append(behavior->behaviorName());
    return names;
}

QStringList swarmNames(const Simulation& simulation)
{
    QStringList names;
    for (const Swarm* swarm : simulation.swarmsArray())
        names.append(swarm->swarmName());
    return names;
}

QStringList spaceNames(const GlobalSettings& settings)
{
    QStringList names;
    for (const std::shared_ptr<Space>& space : settings.spacesArray())
        names.append(space->spaceName());
    return names;
}
