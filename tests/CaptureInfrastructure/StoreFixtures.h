#pragma once

#include "CaptureInfrastructure/CaptureFileStore.h"
#include "Platform/Async/BlockingWait.h"

#include <QCoreApplication>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace vimble::test {

// Every name in a folder, hidden ones included.
[[nodiscard]] std::set<std::string> folderNames(const std::filesystem::path& folder);

[[nodiscard]] QByteArray readBytes(const std::filesystem::path& path);

// Sets a file's (or link's, or folder's) modification time in seconds since 1970.
void setModified(const std::filesystem::path& path, qint64 seconds);

// Runs the event loop until the store task ends and gives its result.
template <class T>
T finish(QCoro::Task<T> task) {
    return waitBlocking(std::move(task));
}

} // namespace vimble::test
