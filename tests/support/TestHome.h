#pragma once

#include <QString>

namespace obre::test {

// A throwaway home for one test executable: HOME and the XDG folders point into a fresh
// temporary folder that is removed at exit, so no test touches the real home.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    QString root() const { return m_root; }

    // The home of the running executable (set by the test main).
    static const TestHome &current();

private:
    QString m_root;
};

} // namespace obre::test
