// A fresh application object on the test's thread (which plays the user-interface thread), under
// a temporary application-data folder whose diagnostic log the test can read.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "PluginApplication.h"
#include "TempDir.h"
#include "TestListeners.h"
#include "nimbo/Strings.h"
#include "support/DiagLog.h"

namespace nimbo::test {

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("NIMBO_APPDATA", m_appData.Str().c_str(), 1);
        std::filesystem::create_directories(m_appData.Path() / "nimbo" / "apps" / "logs");
        m_app = std::make_unique<CPluginApplication>();
    }

    // Everything the diagnostic log holds, after CDiagLog::Init.
    static std::string LogText() {
        return ReadFileBytes(std::filesystem::path(nimbo::WideToUtf8(CDiagLog::GetPath())));
    }

    TempDir m_appData;
    std::unique_ptr<CPluginApplication> m_app;
    Journal m_journal;
};

}  // namespace nimbo::test
