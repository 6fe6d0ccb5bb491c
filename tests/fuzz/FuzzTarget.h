#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

// A fuzz target: one function that takes any bytes, runs a parser of outside input on them and
// checks what must hold of its result. libFuzzer calls it (tests/fuzz built with clang, see
// FuzzMain.cpp), and the corpus test calls it for every input kept under corpus/<name>/.
namespace obre::fuzz {

// Why the input broke one of the target's invariants; empty when every one held. A crash, a
// sanitizer report or a hang is a failure too, without a verdict.
using Verdict = QString;
using Entry = Verdict (*)(const uint8_t *data, size_t size);

struct TargetOptions {
    // An input that takes longer fails: the parser hangs, or is too slow for outside input.
    int timeoutSeconds = 10;
    // The largest input libFuzzer makes for the target.
    int maxLength = 4096;
};

struct Target {
    const char *name;
    Entry fuzzOne;
    TargetOptions options;
};

const QList<Target> &targets();
bool registerTarget(const Target &target);

// The input cut at every `separator` byte: a target that takes several texts reads them so.
QList<QByteArray> split(const uint8_t *data, size_t size, char separator);

} // namespace obre::fuzz

// Registers obre::fuzz::NAME::fuzzOne as the target NAME, whose corpus is corpus/NAME/.
// Options, when given, as designated initialisers of TargetOptions: .timeoutSeconds = 2.
#define OBRE_FUZZ_TARGET(NAME, ...)                                                                                    \
    static const bool obreFuzzTarget_##NAME =                                                                          \
        ::obre::fuzz::registerTarget({#NAME, &::obre::fuzz::NAME::fuzzOne, ::obre::fuzz::TargetOptions{__VA_ARGS__}});
