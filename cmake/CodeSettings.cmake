# What every build of the code under src/ shares: the program's build (the top CMakeLists, g++)
# and the libFuzzer build of the fuzz targets (tests/fuzz/libfuzzer, clang). A definition the
# code reads from the build belongs here, so the two cannot drift apart. Included before
# project(): it only sets variables.
set(OBRE_VERSION_NUMBER 0.1.0)

set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# The definitions code under src/ reads: the program's version (the About text, the Kubernetes
# client's User-Agent). The fuzz build gives them to every source it compiles.
set(OBRE_CODE_DEFINITIONS OBRE_VERSION="${OBRE_VERSION_NUMBER}")

# The headers nearly every source includes, precompiled once by each build (cmake/Pch.cmake adds
# the widget headers for the program's build).
set(OBRE_PCH_CORE_HEADERS
  <algorithm> <array> <chrono> <cmath> <expected> <functional> <memory> <optional> <utility>
  <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo>
  <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QMap> <QObject> <QPointer>
  <QProcess> <QRegularExpression> <QSet> <QString> <QStringList> <QThread> <QTimer> <QUrl>
  <QUuid>
  <QCoroTask>)
