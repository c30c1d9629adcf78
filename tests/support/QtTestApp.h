#pragma once
// One Qt application object for a whole GoogleTest program, made before the first test:
//   const auto* const kApp = ::testing::AddGlobalTestEnvironment(new QtTestApp<QCoreApplication>);
// (QApplication where widgets are used). It lives until the process ends, so workers still
// finishing after the last test never meet a destroyed application.
#include <gtest/gtest.h>

template <class App>
class QtTestApp : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "vorlo-test";
        static char* argv[] = {name, nullptr};
        new App(argc, argv);
    }
};
