// Every test of the control application runs inside one QApplication on the offscreen platform,
// created before the first test and destroyed, with the settings it holds, after the last.
#include "GlobalSettings.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            runtimeDir_ = std::make_unique<QTemporaryDir>();
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir_->path()));
        }
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }

    void TearDown() override
    {
        GlobalSettings::destroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        application_.reset();
        runtimeDir_.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "CocoaMurmelTest";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QTemporaryDir> runtimeDir_;
    std::unique_ptr<QApplication> application_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtTestEnvironment);

}  // namespace
