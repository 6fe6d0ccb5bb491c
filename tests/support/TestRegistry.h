#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace obre::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

struct RegisteredTest {
    const char *name;
    TestFactory make;
};

std::vector<RegisteredTest> &registeredTests();

struct TestRegistrar {
    TestRegistrar(const char *name, TestFactory make);
};

} // namespace obre::test

// Registers a QtTest class with the executable's main. One executable holds many classes.
#define OBRE_TEST(Class)                                                                                               \
    static const ::obre::test::TestRegistrar obreTestRegistrar_##Class(                                                \
        #Class, [] { return std::unique_ptr<QObject>(new Class); });
