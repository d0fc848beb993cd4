// The model tests' common start: the platform fakes and the recording sink installed, global
// settings created afresh (what their creation sends is in the sink) and an empty register of
// behaviour names, both program-wide. Fixtures derive from it, add their models in SetUp and drop
// them in dropModels(), which runs before deferred deletions are carried out and the settings go.
// Also the lists of names that the tests compare.
#pragma once

#include "Behavior.h"
#include "Fakes.h"
#include "GlobalSettings.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

class Simulation;

class FreshModelsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual void dropModels() {}

    PlatformFakes fakes;
    GlobalSettings* settings = nullptr;
};

QStringList behaviorNames(const QList<Behavior*>& behaviors);
QStringList swarmNames(const Simulation& simulation);
QStringList spaceNames(const GlobalSettings& settings);
