/*
 * Lists the server's microphones and names its default source. Each call opens its own connection
 * and takes the loop lock. It then starts one introspection operation and blocks in wait until the
 * callback signals or the bound passes. The callback fills a struct on the caller's stack, which
 * is read only after wait returns.
 */
#include "Platform/Pulse/PulseAudioSources.h"

#include "Platform/Pulse/PulseLibrary.h"

#include "Platform/Pulse/PulseConnection.h"

namespace vimble {
namespace {

struct Listing {
    PulseConnection* connection = nullptr;
    QList<AudioSource> sources;
};

// Runs once per source, then once more with endOfList set; that last call, or a null entry, wakes
// the waiter. An empty description falls back to the name, so every entry has a label.
void addSource(pa_context*, const pa_source_info* info, int endOfList, void* data) {
    auto* listing = static_cast<Listing*>(data);
    if (endOfList != 0 || info == nullptr) {
        listing->connection->signal();
        return;
    }
    // A monitor hears what an output plays; it is no microphone.
    if (info->monitor_of_sink != PA_INVALID_INDEX) {
        return;
    }
    const QString id = QString::fromUtf8(info->name);
    const QString description = QString::fromUtf8(info->description);
    listing->sources.append({id, description.isEmpty() ? id : description});
}

struct ServerFacts {
    PulseConnection* connection = nullptr;
    QString defaultSource;
};

// Runs once and signals whether or not there was an answer, so defaultSource stays empty when the
// server names none.
void readServer(pa_context*, const pa_server_info* info, void* data) {
    auto* facts = static_cast<ServerFacts*>(data);
    if (info != nullptr && info->default_source_name != nullptr) {
        facts->defaultSource = QString::fromUtf8(info->default_source_name);
    }
    facts->connection->signal();
}

} // namespace

Result<QList<AudioSource>, PulseError> PulseAudioSources::sources() {
    auto connection = PulseConnection::open();
    if (!connection) {
        return failure(connection.error());
    }
    Listing listing{connection->get(), {}};
    PulseConnection::Lock lock(**connection);
    if (!(*connection)
             ->wait(pulse().pa_context_get_source_info_list((*connection)->context(), &addSource,
                                                            &listing))) {
        // Whatever part of the list came in before a timeout or loss is dropped.
        return failure(PulseError::serverUnavailable);
    }
    return listing.sources;
}

Result<QString, PulseError> PulseAudioSources::defaultSourceId() {
    auto connection = PulseConnection::open();
    if (!connection) {
        return failure(connection.error());
    }
    ServerFacts facts{connection->get(), {}};
    PulseConnection::Lock lock(**connection);
    if (!(*connection)
             ->wait(pulse().pa_context_get_server_info((*connection)->context(), &readServer,
                                                       &facts))) {
        return failure(PulseError::serverUnavailable);
    }
    return facts.defaultSource;
}

} // namespace vimble
