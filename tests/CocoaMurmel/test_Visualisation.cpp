/*
 * Drives the helpers that launch, recognise, find and hang up the visualisation against a fake
 * process watcher. Each test constructs PlatformFakes before it calls a helper; the helpers work
 * on the fake's running list, and the launches and hang-ups recorded there are what the checks
 * read.
 */
#include "Fakes.h"
#include "Visualisation.h"
#include "VisualisationIdentity.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

const QString kIdentifier = QString::fromLatin1(murmel_visualisation::kBundleIdentifier);

TEST(Visualisation, StartedFromTheApplicationsFolderWithOneEmptyArgument)
{
    PlatformFakes fakes;
    cocoa::startVisualisation();
    ASSERT_EQ(fakes.watcher.launches.size(), 1);
    const FakeProcessWatcher::Launch& launch = fakes.watcher.launches.first();
    EXPECT_EQ(launch.program, QCoreApplication::applicationDirPath() + QStringLiteral("/murmel_visualisation"));
    EXPECT_EQ(launch.arguments, QStringList({QString()}));
    EXPECT_EQ(launch.bundleIdentifier, kIdentifier);
}

TEST(Visualisation, RecognisedByItsIdentifierOnlyAndStoppedByHangUp)
{
    PlatformFakes fakes;
    EXPECT_TRUE(cocoa::isVisualisation(kIdentifier));
    EXPECT_FALSE(cocoa::isVisualisation(QStringLiteral("org.zor.other")));
    EXPECT_FALSE(cocoa::isVisualisation(QString()));

    // None running: nothing found, nobody signalled.
    EXPECT_FALSE(cocoa::findRunningVisualisation());
    cocoa::hangUpVisualisation();
    EXPECT_TRUE(fakes.watcher.hangUps.isEmpty());

    // Two entries carry the identifier, so a hang-up that went to both would leave 22 and 33 in
    // hangUps instead of 22 alone.
    fakes.watcher.running = {{QStringLiteral("org.zor.other"), 11}, {kIdentifier, 22}, {kIdentifier, 33}};
    const std::optional<cocoa::RunningApplication> found = cocoa::findRunningVisualisation();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->processIdentifier, 22);  // the first that carries the identifier
    cocoa::hangUpVisualisation();
    EXPECT_EQ(fakes.watcher.hangUps, QList<qint64>({22}));
}

}  // namespace
