/*
 * Captures the current thread's stack with glibc's backtrace functions and rewrites each frame's
 * text with its C++ name demangled.
 */
#include "core/CallStack.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace obre {

namespace {

// "binary(mangled+0x1f) [0x…]" with the name demangled; anything else as it is.
QString describe(const char *symbol)
{
    const QString text = QString::fromLocal8Bit(symbol);
    const qsizetype open = text.indexOf(u'(');
    const qsizetype plus = text.indexOf(u'+', open);
    // "obre(+0x4f2a1)" has "(" at 4 and "+" at 5, so there is no name between them and the text
    // stays as it is. A missing "+" gives -1 and ends here too.
    if (open < 0 || plus <= open + 1)
        return text;
    const QByteArray mangled = text.mid(open + 1, plus - open - 1).toLocal8Bit();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
    if (status != 0 || !demangled)
        return text;
    return text.left(open + 1) + QString::fromLocal8Bit(demangled.get()) + text.mid(plus);
}

} // namespace

QStringList callStackFrames(int skip, int count)
{
    if (count <= 0)
        return {};
    // The extra 1 is this function's own frame: skip 2 and count 5 capture up to 8 frames, and the
    // loop below starts at index 3.
    const int wanted = 1 + std::max(skip, 0) + count;
    std::vector<void *> frames(static_cast<size_t>(wanted));
    const int found = backtrace(frames.data(), wanted);
    // The strings live in the same allocation as the array, so this one free releases both.
    std::unique_ptr<char *, decltype(&std::free)> symbols(backtrace_symbols(frames.data(), found), &std::free);
    QStringList described;
    if (!symbols)
        return described;
    for (int i = 1 + std::max(skip, 0); i < found; ++i)
        described << describe(symbols.get()[i]);
    return described;
}

} // namespace obre
