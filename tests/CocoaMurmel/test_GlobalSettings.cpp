/*
 * Drives the one GlobalSettings instance and its Space objects, through their methods and through
 * their panel widgets, and compares what reaches a fake sink with the messages expected. Whole
 * message lists are compared in order, so an extra, missing or swapped message fails a test. The
 * fixture empties the sink after the settings are created, and longer tests empty it again between
 * steps, so that each expected list holds only what the calls just before it sent. Signals, beeps,
 * log lines and scripted panel answers are checked beside the messages. Tests of delayed or
 * deferred work have to run the event loop or send its posted events themselves.
 */
#include "Fakes.h"
#include "FreshModels.h"
#include "GlobalSettings.h"
#include "MultipleView.h"
#include "Space.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Components go in the order red, green, blue, alpha. White is the display colour after a reset,
// red the colour of a new space.
const QList<OSCValue> kWhite = bracketed({1, 1, 1, 1});
const QList<OSCValue> kRed = bracketed({1, 0, 0, 1});

// The default arguments are the sender of fresh settings, so a test names only what it changed:
// addSender(7600) expects the new port with the old address.
OSCMessage addSender(int port = 7500, const QString& address = QStringLiteral("127.0.0.1"))
{
    return message("/AddSender", {QString("sender"), address, port, QString("UDP"), QString("OSC")});
}

// A change of one rotation component sends all three, so the expected values include the two that
// stayed as they were.
OSCMessage animate(float x, float y, float z) { return message("/AnimateDisplayOrientation", bracketed({x, y, z})); }

// Each test starts with settings created afresh and the sink emptied after their creation.
class GlobalSettingsTest : public FreshModelsTest {
protected:
    // The order matters: creating the settings sends a colour, a rate and a sender, and clearing
    // before that would leave these three at the head of the lists the tests compare.
    void SetUp() override
    {
        FreshModelsTest::SetUp();
        fakes.sink.clear();
    }

    // Looks a widget up by type and object name, so renaming one in the panel breaks the tests
    // here. EXPECT is used because ASSERT returns without a value and cannot stand in a function
    // that returns a pointer.
    template <class T>
    T* panelChild(const char* name) const
    {
        T* child = settings->globalSettingsPanel()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
};

// Does without the fixture, which would have cleared the very messages this test is about.
TEST(GlobalSettingsCreation, FirstCreationSendsColourRateAndSenderButNoRotation)
{
    PlatformFakes fakes;
    // Drops an instance left by earlier code, so that the next line really creates one, with the
    // fakes already in place to receive what it sends.
    GlobalSettings::destroy();
    GlobalSettings* settings = GlobalSettings::sharedGlobalSettings();
    const QList<OSCMessage> expected = {
        message("/SetDisplayColor", kWhite),
        message("/SetSimulationRate", {10.0f}),
        addSender(),
    };
    // Equality of the whole list also proves the absence of "/AnimateDisplayOrientation": the
    // rotation starts at zero without being sent.
    EXPECT_EQ(fakes.sink.messages, expected);
    EXPECT_EQ(settings->rotation()->values(), QList<double>({0, 0, 0}));
    EXPECT_TRUE(settings->spacesArray().isEmpty());
    EXPECT_FALSE(settings->hasSpaces());
    EXPECT_EQ(settings->imageDirectory(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(settings->numOfFrames(), 1);
    EXPECT_EQ(settings->oscSenderName(), QStringLiteral("sender"));
    EXPECT_EQ(settings->oscSenderInfoString(), QStringLiteral("IP : 127.0.0.1 / Port : 7500"));
    EXPECT_EQ(GlobalSettings::sharedGlobalSettings(), settings);  // one instance
    // Still three: fetching the existing instance sends nothing more.
    EXPECT_EQ(fakes.sink.messages.size(), 3);
    GlobalSettings::destroy();
}

TEST_F(GlobalSettingsTest, LaterResetAlsoZeroesTheRotationOneComponentAtATime)
{
    // Three different nonzero values show in which order the reset clears them: 1,2,3 becomes
    // 0,2,3, then 0,0,3, then 0,0,0, with one message for each step.
    settings->rotation()->setValues({1, 2, 3});
    settings->setOscSenderPort(9000);
    fakes.sink.clear();
    settings->resetSettings();
    const QList<OSCMessage> expected = {
        message("/SetDisplayColor", kWhite),
        message("/SetSimulationRate", {10.0f}),
        animate(0, 2, 3),
        animate(0, 0, 3),
        animate(0, 0, 0),
        addSender(),
    };
    // The reset sends "/AddSender" without a "/RemoveSender" before it, unlike a change of port or
    // address through its setter.
    EXPECT_EQ(fakes.sink.messages, expected);
    EXPECT_EQ(settings->oscSenderPort(), 7500);
}

TEST_F(GlobalSettingsTest, RotationComponentsAndResetRotation)
{
    // Component names count from one, so "dim2" is the middle value.
    settings->rotation()->setValue(0.5, QStringLiteral("dim2"));
    settings->rotation()->setValue(0.5, QStringLiteral("dim2"));  // unchanged, sent again
    settings->rotation()->setValue(1.0, QStringLiteral("dim4"));  // no such component
    // Three calls but two messages: an unknown component name changes nothing and sends nothing.
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({animate(0, 0.5f, 0), animate(0, 0.5f, 0)}));

    fakes.sink.clear();
    // Sets the components to zero one by one, each sent even if it was zero already. That is why
    // the first message still holds 0.5: only "dim1" has been cleared by then. A final
    // "/SetDisplayOrientation" follows the three steps.
    settings->resetRotation();
    const QList<OSCMessage> expected = {
        animate(0, 0.5f, 0), animate(0, 0, 0), animate(0, 0, 0),
        message("/SetDisplayOrientation", bracketed({0, 0, 0})),
    };
    EXPECT_EQ(fakes.sink.messages, expected);
}

TEST_F(GlobalSettingsTest, ColourAndRateSendEvenWhenUnchanged)
{
    // These values and 12.5 are exact in binary, so the float comparisons below need no tolerance.
    settings->setWindowColorData({0.5f, 0.25f, 0.125f, 0.5f});
    settings->setWindowColorData({0.5f, 0.25f, 0.125f, 0.5f});
    settings->setSimulationRate(12.5f);
    settings->setSimulationRate(12.5f);
    const QList<OSCMessage> expected = {
        message("/SetDisplayColor", bracketed({0.5f, 0.25f, 0.125f, 0.5f})),
        message("/SetDisplayColor", bracketed({0.5f, 0.25f, 0.125f, 0.5f})),
        message("/SetSimulationRate", {12.5f}),
        message("/SetSimulationRate", {12.5f}),
    };
    EXPECT_EQ(fakes.sink.messages, expected);
    EXPECT_EQ(settings->simulationRate(), 12.5f);
}

TEST_F(GlobalSettingsTest, NewSenderAddressOrPortReplacesTheSenderThenTellsTheSwarms)
{
    // Holds the size of the sink at the moment of each signal, which shows whether the signal came
    // before or after the messages.
    QList<qsizetype> sentWhenTold;
    QObject::connect(settings, &GlobalSettings::oscSenderDidChange, [&] { sentWhenTold.append(fakes.sink.messages.size()); });

    // Setting the current port or address again is silent, unlike colour and rate, which are sent
    // each time.
    settings->setOscSenderPort(7500);  // the current value
    settings->setOscSenderAddress(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    EXPECT_TRUE(sentWhenTold.isEmpty());

    settings->setOscSenderPort(7600);
    settings->setOscSenderAddress(QStringLiteral("192.168.1.20"));
    // The sender is replaced as a whole, so the second pair, caused by the address alone, carries
    // the port 7600 set just before it.
    const QList<OSCMessage> expected = {
        message("/RemoveSender", {QString("sender")}),
        addSender(7600),
        message("/RemoveSender", {QString("sender")}),
        addSender(7600, QStringLiteral("192.168.1.20")),
    };
    EXPECT_EQ(fakes.sink.messages, expected);
    EXPECT_EQ(sentWhenTold, QList<qsizetype>({2, 4}));  // after each "/AddSender"
    EXPECT_EQ(settings->oscSenderInfoString(), QStringLiteral("IP : 192.168.1.20 / Port : 7600"));
    EXPECT_EQ(fakes.beeper.beeps, 0);
}

TEST_F(GlobalSettingsTest, SenderChecksPortAndHost)
{
    // The values lie on both sides of the valid range 1 to 65535. The parameter is wider than 16
    // bits, so 65536 arrives as it is and does not wrap to 0.
    for (int32_t port : {0, -1, 65536, 100000}) {
        settings->setOscSenderPort(port);
        EXPECT_EQ(settings->oscSenderPort(), 7500) << port;
    }
    // Covers empty and blank text, a number over 255, too few numbers, an inner space, a hyphen at
    // either end of a label, an empty label, a trailing dot, a letter outside ASCII, an underscore
    // and a port added to the address.
    const char* badHosts[] = {"", " ", "300.1.2.3", "1.2.3", "host name", "-studio", "studio-", "a..b",
                              "studio.", "caf\xc3\xa9", "under_score", "127.0.0.1:7500"};
    for (const char* host : badHosts) {
        settings->setOscSenderAddress(QString::fromUtf8(host));
        EXPECT_EQ(settings->oscSenderAddress(), QStringLiteral("127.0.0.1")) << host;
    }
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    // One beep for each refusal: 4 ports and 12 hosts make 16.
    EXPECT_EQ(fakes.beeper.beeps, 4 + int(std::size(badHosts)));

    // The static checks are called directly, so the valid cases (IPv4, IPv6, and names of one or
    // more labels) leave the settings as they are.
    for (const char* host : {"10.0.0.1", "::1", "fe80::1", "localhost", "studio-pc.local", "a1.b2.example"})
        EXPECT_TRUE(GlobalSettings::isValidSenderAddress(QString::fromUtf8(host))) << host;
    EXPECT_TRUE(GlobalSettings::isValidSenderPort(1));
    EXPECT_TRUE(GlobalSettings::isValidSenderPort(65535));
}

TEST_F(GlobalSettingsTest, DefaultSpaceSendsItsColourBeforeItselfAndIsPosted)
{
    QList<std::pair<QString, Space*>> posted;
    // The handler looks at the list while the signal is being delivered, so a space posted before
    // it was stored would fail here.
    QObject::connect(settings, &GlobalSettings::spacesDidChange,
                     [&](const QString& key, const std::shared_ptr<Space>& space) {
                         posted.append({key, space.get()});
                         EXPECT_TRUE(settings->spacesArray().contains(space));  // already in the list
                     });
    const std::shared_ptr<Space> space = settings->addDefaultSpace();
    const QList<OSCMessage> expected = {
        message("/SetSpaceColor", QList<OSCValue>{QString("Neighborhood_1")} + kRed),
        message("/AddSpace", {QString("Neighborhood_1"), QString("NTree"), 3}),
    };
    EXPECT_EQ(fakes.sink.messages, expected);
    EXPECT_EQ(posted, (QList<std::pair<QString, Space*>>{{"add", space.get()}}));
    EXPECT_TRUE(settings->hasSpaces());
    EXPECT_EQ(settings->spacesView()->subviews(), QList<QWidget*>({space->guiView()}));
    // A new space starts hidden and unused; a behaviour count of zero is what allows it to be
    // removed later.
    EXPECT_FALSE(space->spaceVisibility());
    EXPECT_EQ(space->behaviorCount(), 0u);
}

TEST_F(GlobalSettingsTest, SpaceNumbersCountOnUntilTheListIsEmptied)
{
    auto names = [this] {
        QStringList list;
        for (const auto& space : settings->spacesArray())
            list.append(space->spaceName());
        return list;
    };
    settings->addDefaultSpace();
    const std::shared_ptr<Space> second = settings->addDefaultSpace();
    settings->addDefaultSpace();
    // Leaves a gap at 2 that is not filled: the next default space becomes Neighborhood_4.
    settings->removeSpace(second.get());
    settings->addDefaultSpace();
    EXPECT_EQ(names(), QStringList({"Neighborhood_1", "Neighborhood_3", "Neighborhood_4"}));

    // Takes the first space afresh on each turn because every removal changes the list. The loop
    // ends only because no space here is in use; a refused removal would leave the list as it is.
    while (!settings->spacesArray().isEmpty())
        settings->removeSpace(settings->spacesArray().first().get());
    EXPECT_FALSE(settings->hasSpaces());
    EXPECT_EQ(settings->addDefaultSpace()->spaceName(), QStringLiteral("Neighborhood_1"));

    // Gives the list two entries again, so that the silent removal below has more than one space
    // to take out.
    settings->addDefaultSpace();
    fakes.sink.clear();
    QSignalSpy posted(settings, &GlobalSettings::spacesDidChange);
    // Neither a message nor a signal goes out, yet the rows leave the view and the numbering
    // starts again at 1.
    settings->removeAllSpaces();  // silent
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    EXPECT_EQ(posted.size(), 0);
    EXPECT_TRUE(settings->spacesView()->subviews().isEmpty());
    EXPECT_EQ(settings->addDefaultSpace()->spaceName(), QStringLiteral("Neighborhood_1"));
}

TEST_F(GlobalSettingsTest, DefaultNamesSkipNamesRestoredFromAFile)
{
    settings->addSpaceWithName(QStringLiteral("Neighborhood_2"));
    settings->addSpaceWithName(QStringLiteral("Neighborhood_3"));
    fakes.sink.clear();
    const std::shared_ptr<Space> space = settings->addDefaultSpace();
    // Neighborhood_1 is free but is not used: with 2 and 3 taken, the next default names are 4 and
    // 5.
    EXPECT_EQ(space->spaceName(), QStringLiteral("Neighborhood_4"));
    EXPECT_EQ(fakes.sink.messages.last(), message("/AddSpace", {QString("Neighborhood_4"), QString("NTree"), 3}));
    EXPECT_EQ(settings->addDefaultSpace()->spaceName(), QStringLiteral("Neighborhood_5"));
}

TEST_F(GlobalSettingsTest, RemovingASpaceSendsItsRemovalAndPostsThatVeryObject)
{
    const std::shared_ptr<Space> first = settings->addDefaultSpace();
    const std::shared_ptr<Space> second = settings->addDefaultSpace();
    fakes.sink.clear();
    QList<std::pair<QString, Space*>> posted;
    QObject::connect(settings, &GlobalSettings::spacesDidChange,
                     [&](const QString& key, const std::shared_ptr<Space>& space) { posted.append({key, space.get()}); });

    // Has the same effects as removeSpace on the settings: one message, one signal, and the row
    // gone. The local pointer keeps the object alive, so its address can still be compared with
    // the posted one.
    second->removeSpace();  // the row's command
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({message("/RemoveSpace", {QString("Neighborhood_2")})}));
    EXPECT_EQ(posted, (QList<std::pair<QString, Space*>>{{"remove", second.get()}}));
    EXPECT_EQ(settings->spacesArray(), QList<std::shared_ptr<Space>>({first}));
    EXPECT_EQ(settings->spacesView()->subviews(), QList<QWidget*>({first->guiView()}));

    // A pointer that is not in the list is ignored, so the visualisation is not told twice.
    settings->removeSpace(second.get());  // no longer in the list
    EXPECT_EQ(fakes.sink.messages.size(), 1);
}

TEST_F(GlobalSettingsTest, SpaceInUseByBehavioursIsRefusedWithABeep)
{
    const std::shared_ptr<Space> space = settings->addDefaultSpace();
    // Stands for one behaviour working in the space, without building a swarm for it.
    space->setBehaviorCount(1);
    fakes.sink.clear();
    QSignalSpy posted(settings, &GlobalSettings::spacesDidChange);
    // The refusal comes before any effect: no message, no signal, and the list unchanged.
    settings->removeSpace(space.get());
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    EXPECT_EQ(posted.size(), 0);
    EXPECT_EQ(settings->spacesArray().size(), 1);
    EXPECT_EQ(fakes.beeper.beeps, 1);

    space->setBehaviorCount(0);  // its last behaviour went
    settings->removeSpace(space.get());
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({message("/RemoveSpace", {QString("Neighborhood_1")})}));
    EXPECT_TRUE(settings->spacesArray().isEmpty());
}

TEST_F(GlobalSettingsTest, RowsOwnRemoveButtonRemovesASpaceThatNothingElseHolds)
{
    settings->showPanel();
    // Turns null by itself when the button is deleted, so the test can ask about the button after
    // its row has gone.
    QPointer<QPushButton> remove;
    {
        // The inner block gives up the test's own share of the space before the click, so that the
        // removal lets go of the last one.
        const std::shared_ptr<Space> space = settings->addDefaultSpace();
        remove = space->guiView()->findChild<QPushButton*>(QStringLiteral("removeButton"));
    }
    ASSERT_TRUE(remove);
    fakes.sink.clear();
    QTest::mouseClick(remove, Qt::LeftButton);  // the space goes while its button is being clicked
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({message("/RemoveSpace", {QString("Neighborhood_1")})}));
    EXPECT_TRUE(settings->spacesArray().isEmpty());
    // A widget cannot be deleted while its own click is still being handled, so the row is deleted
    // later. No event loop runs here, so the pending deletions are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(remove);  // and its row with it, once the click is over
}

TEST_F(GlobalSettingsTest, SpaceFromAFileKeepsItsNameAndIsNotAnnounced)
{
    QSignalSpy posted(settings, &GlobalSettings::spacesDidChange);
    const std::shared_ptr<Space> space = settings->addSpaceWithName(QStringLiteral("spaceA"));
    // The colour goes out on creation, to the restored space and no other.
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({message("/SetSpaceColor", QList<OSCValue>{QString("spaceA")} + kRed)}));
    EXPECT_EQ(space->spaceName(), QStringLiteral("spaceA"));
    // Listeners inside the program still hear "add" for a restored space, although the
    // visualisation gets no "/AddSpace".
    EXPECT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.at(0).at(0).toString(), QStringLiteral("add"));

    space->setSpaceName(QStringLiteral("Other"));  // the visualisation knows it as spaceA
    EXPECT_EQ(space->spaceName(), QStringLiteral("spaceA"));
    EXPECT_EQ(fakes.beeper.beeps, 1);
}

TEST_F(GlobalSettingsTest, NameOfAnAnnouncedSpaceCannotChange)
{
    const std::shared_ptr<Space> space = settings->addDefaultSpace();
    // The row shows the name as text, with nothing to edit it.
    EXPECT_TRUE(space->guiView()->findChildren<QLineEdit*>().isEmpty());
    auto* nameLabel = space->guiView()->findChild<QLabel*>(QStringLiteral("nameLabel"));
    ASSERT_NE(nameLabel, nullptr);
    EXPECT_EQ(nameLabel->text(), QStringLiteral("Neighborhood_1"));
    // Refused with a beep, and both the model and the label keep the old name, so they agree with
    // the name sent in "/AddSpace".
    space->setSpaceName(QStringLiteral("Renamed"));
    EXPECT_EQ(space->spaceName(), QStringLiteral("Neighborhood_1"));
    EXPECT_EQ(nameLabel->text(), QStringLiteral("Neighborhood_1"));
    EXPECT_EQ(fakes.beeper.beeps, 1);

    Space unannounced(7);  // a space not yet in the visualisation may still be named
    unannounced.setSpaceName(QStringLiteral("spaceA"));
    EXPECT_EQ(unannounced.spaceName(), QStringLiteral("spaceA"));
}

TEST_F(GlobalSettingsTest, SpaceVisibilityAndColour)
{
    const std::shared_ptr<Space> space = settings->addDefaultSpace();
    fakes.sink.clear();
    // The space is hidden here, so the new colour goes out as "/SetSpaceColor" alone and does not
    // show it.
    space->setSpaceColorData({0, 0.5f, 1, 0.25f});
    space->setSpaceVisibility(true);
    // Showing a visible space sends "/ShowSpace" again. The message carries the current colour,
    // while "/HideSpace" needs only the name.
    space->setSpaceVisibility(true);
    space->setSpaceVisibility(false);
    const QList<OSCValue> name{QString("Neighborhood_1")};
    const QList<OSCMessage> expected = {
        message("/SetSpaceColor", name + bracketed({0, 0.5f, 1, 0.25f})),
        message("/ShowSpace", name + bracketed({0, 0.5f, 1, 0.25f})),
        message("/ShowSpace", name + bracketed({0, 0.5f, 1, 0.25f})),
        message("/HideSpace", name),
    };
    EXPECT_EQ(fakes.sink.messages, expected);
}

TEST_F(GlobalSettingsTest, DelayedReshowShowsTheSpaceOnceAgain)
{
    const std::shared_ptr<Space> space = settings->addDefaultSpace();
    fakes.sink.clear();
    space->showAgainLater();
    EXPECT_TRUE(space->showAgainPending());
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    // qWaitFor keeps the event loop running, without which the delayed show would not happen. The
    // 5000 ms are only an upper limit; the wait ends at the first message.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fakes.sink.messages.isEmpty(); }, 5000));
    EXPECT_EQ(fakes.sink.messages,
              QList<OSCMessage>({message("/ShowSpace", QList<OSCValue>{QString("Neighborhood_1")} + kRed)}));
    // The reshow also sets the flag, although this space had not been shown before.
    EXPECT_TRUE(space->spaceVisibility());
}

TEST_F(GlobalSettingsTest, DelayedReshowEndsWithItsSpaceOrTheReset)
{
    struct Case {
        const char* name;
        // Takes both the settings and the space, so that one signature fits every way to end the
        // wait; two of the cases ignore the space.
        std::function<void(GlobalSettings*, const std::shared_ptr<Space>&)> end;
    };
    const Case cases[] = {
        {"space removed", [](GlobalSettings* s, const std::shared_ptr<Space>& space) { s->removeSpace(space.get()); }},
        {"all spaces removed", [](GlobalSettings* s, const std::shared_ptr<Space>&) { s->removeAllSpaces(); }},
        {"simulation reset", [](GlobalSettings* s, const std::shared_ptr<Space>&) { s->cancelDelayedSpaceShows(); }},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<Space> space = settings->addDefaultSpace();  // kept, as a neighbourhood would
        space->showAgainLater();
        c.end(settings, space);
        // Cleared after the ending, because a removal sends its own "/RemoveSpace" and only a late
        // "/ShowSpace" is of interest.
        fakes.sink.clear();
        // Has to last longer than the reshow delay, or the silence checked next would prove
        // nothing.
        QTest::qWait(250);
        EXPECT_TRUE(fakes.sink.messages.isEmpty()) << c.name;
        EXPECT_FALSE(space->showAgainPending()) << c.name;
        // The reset case leaves its space in the list; emptying it lets each case start alike.
        settings->removeAllSpaces();
    }

    // A removed space that a behaviour still assigns in is not shown again either.
    const std::shared_ptr<Space> space = settings->addDefaultSpace();
    // The reverse order of the cases above: the space is removed first and asked to show itself
    // afterwards, and the request does not even become pending.
    settings->removeSpace(space.get());
    space->showAgainLater();
    EXPECT_FALSE(space->showAgainPending());
}

TEST_F(GlobalSettingsTest, ImageAndMovieRequestsNameTheFileByTheClock)
{
    // A fixed clock makes the file names predictable. The single-digit hour, minute and second
    // show the padding with zeros: 7, 8, 9 becomes 07:08:09.
    settings->setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)); });
    settings->setImageDirectory(QStringLiteral("/tmp/shots"));
    EXPECT_EQ(settings->dateString(), QStringLiteral("_20240305_07:08:09"));
    // The path is the folder, then "/image", then the date string, with no file extension.
    const QString path = QStringLiteral("/tmp/shots/image_20240305_07:08:09");

    struct Case {
        int32_t frames;
        OSCMessage expected;
    };
    // One frame or fewer, negative counts included, asks for a single image; from two on it is a
    // movie with its number of frames.
    const Case cases[] = {
        {1, message("/SaveImage", {path})},
        {0, message("/SaveImage", {path})},
        {-3, message("/SaveImage", {path})},
        {2, message("/StartRecordMovie", {path, 2})},
        {250, message("/StartRecordMovie", {path, 250})},
    };
    for (const Case& c : cases) {
        fakes.sink.clear();
        fakes.log.lines.clear();
        settings->setNumOfFrames(c.frames);
        settings->grabImages();
        EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({c.expected})) << c.frames;
        // The log shows the count as it was set, so -3 is logged as -3 although one image is
        // requested.
        EXPECT_EQ(fakes.log.lines, QStringList({QStringLiteral("grab %1 images").arg(c.frames)}));
    }

    fakes.sink.clear();
    // Recording by the switch sends no frame count: it runs until "/StopRecordMovie", whereas the
    // movies above carry their length.
    settings->setRecording(1);
    EXPECT_EQ(settings->recording(), 1);
    settings->setRecording(0);
    EXPECT_EQ(settings->recording(), 0);
    EXPECT_EQ(fakes.sink.messages,
              QList<OSCMessage>({message("/StartRecordMovie", {path}), message("/StopRecordMovie")}));
}

TEST_F(GlobalSettingsTest, PortTypedOutOfRangeIsRefusedVisiblyAndTheOldPortStays)
{
    settings->showPanel();
    auto* port = panelChild<QSpinBox>("senderPortSpinBox");
    // One value above the range and one below it; the fakes are reset on each pass so that exactly
    // one beep is expected every time.
    for (const char* typed : {"70000", "0"}) {
        fakes.sink.clear();
        fakes.beeper.beeps = 0;
        port->setFocus();
        port->selectAll();
        // Real key strokes, after selecting the old text so that they replace it, pass through the
        // field's own checking and are committed by Return. Calling setValue would skip that path.
        QTest::keyClicks(port, QString::fromLatin1(typed));
        QTest::keyClick(port, Qt::Key_Return);
        EXPECT_EQ(fakes.beeper.beeps, 1) << typed;
        EXPECT_EQ(port->value(), 7500) << typed;
        EXPECT_EQ(settings->oscSenderPort(), 7500) << typed;
        EXPECT_TRUE(fakes.sink.messages.isEmpty()) << typed;
    }
    fakes.beeper.beeps = 0;
    port->selectAll();
    // The highest valid port is accepted from the keyboard without a beep.
    QTest::keyClicks(port, QStringLiteral("65535"));
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_EQ(settings->oscSenderPort(), 65535);
    EXPECT_EQ(fakes.beeper.beeps, 0);
}

TEST_F(GlobalSettingsTest, RecordingFolderFromTheFolderPanel)
{
    const QString before = settings->imageDirectory();
    // The answers are used in order: an empty one for a cancelled panel, then a folder.
    fakes.panels.openAnswers = {std::nullopt, QStringLiteral("/data/films")};
    settings->openRecordingDirectory();
    EXPECT_EQ(settings->imageDirectory(), before);  // cancelled
    settings->openRecordingDirectory();
    EXPECT_EQ(settings->imageDirectory(), QStringLiteral("/data/films"));
    ASSERT_EQ(fakes.panels.openRequests.size(), 2);
    EXPECT_FALSE(fakes.panels.openRequests.at(0).canChooseFiles);
    EXPECT_TRUE(fakes.panels.openRequests.at(0).canChooseDirectories);
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
}

TEST_F(GlobalSettingsTest, PanelEditsSendOnceAndModelChangesShowWithoutEcho)
{
    auto* rate = panelChild<QDoubleSpinBox>("simulationRateSpinBox");
    rate->setValue(25.5);  // as the user commits an edit
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({message("/SetSimulationRate", {25.5f})}));
    settings->setSimulationRate(3.0f);
    EXPECT_EQ(rate->value(), 3.0);
    // Two messages, one for the edit and one for the model's change. A third would mean that
    // updating the spin box had sent the rate back.
    EXPECT_EQ(fakes.sink.messages.size(), 2);

    // Rotation: the panel shows degrees and stores radians.
    auto* yaw = panelChild<QDoubleSpinBox>("rotation1SpinBox");
    fakes.sink.clear();
    yaw->setValue(90.0);
    // The angle is stored with float precision and then widened, so the expected value is a float
    // turned into a double, not the double nearest to half of pi.
    EXPECT_EQ(settings->rotation()->values().at(0), double(1.5707958f));
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({animate(1.5707958f, 0, 0)}));
    settings->rotation()->setValue(1.0, QStringLiteral("dim1"));
    // One radian is 57.2958 degrees, shown rounded as 57.30. Sending the field's value back would
    // turn the stored 1.0 into a slightly different angle, and the count below shows that this
    // does not happen.
    EXPECT_DOUBLE_EQ(yaw->value(), 57.30);
    EXPECT_EQ(fakes.sink.messages.size(), 2);

    // A refused address is beeped at and the field shows the address that stays.
    auto* address = panelChild<QLineEdit>("senderAddressEdit");
    address->setText(QStringLiteral("not a host"));
    // setText does not raise editingFinished, so the end of the edit is signalled by hand.
    emit address->editingFinished();
    EXPECT_EQ(fakes.beeper.beeps, 1);
    EXPECT_EQ(address->text(), QStringLiteral("127.0.0.1"));

    fakes.sink.clear();
    panelChild<QSpinBox>("senderPortSpinBox")->setValue(7700);
    EXPECT_EQ(fakes.sink.addresses(), QStringList({"/RemoveSender", "/AddSender"}));

    fakes.sink.clear();
    panelChild<QPushButton>("addSpaceButton")->click();
    ASSERT_EQ(settings->spacesArray().size(), 1);
    const std::shared_ptr<Space> space = settings->spacesArray().first();
    // The click comes from the row and goes through the model, so "/ShowSpace" follows the two
    // messages of the add button.
    space->guiView()->findChild<QCheckBox*>(QStringLiteral("visibleCheckBox"))->click();
    EXPECT_EQ(fakes.sink.addresses(), QStringList({"/SetSpaceColor", "/AddSpace", "/ShowSpace"}));
    // Changed in the model this time, and the check box has to follow.
    space->setSpaceVisibility(false);
    EXPECT_FALSE(space->guiView()->findChild<QCheckBox*>(QStringLiteral("visibleCheckBox"))->isChecked());

    // The colour panel is scripted: this answer is returned when the row's colour button opens it.
    fakes.panels.colorAnswers = {QColor::fromRgbF(0, 1, 0, 0.5f)};
    fakes.sink.clear();
    space->guiView()->findChild<QPushButton*>(QStringLiteral("colorButton"))->click();
    EXPECT_EQ(fakes.sink.addresses(), QStringList({"/SetSpaceColor"}));
    // A component of 1 survives the way through QColor exactly. One like the alpha of 0.5 is
    // rounded to 16 bits and could not be compared with ==.
    EXPECT_EQ(space->spaceColorData().green, 1.0f);

    fakes.sink.clear();
    space->guiView()->findChild<QPushButton*>(QStringLiteral("removeButton"))->click();
    EXPECT_EQ(fakes.sink.addresses(), QStringList({"/RemoveSpace"}));
    EXPECT_FALSE(settings->hasSpaces());

    fakes.sink.clear();
    panelChild<QCheckBox>("recordingCheckBox")->click();
    EXPECT_EQ(fakes.sink.addresses(), QStringList({"/StartRecordMovie"}));
    // The check box sets the same recording flag as setRecording(1), not only the message.
    EXPECT_EQ(settings->recording(), 1);
}

}  // namespace
