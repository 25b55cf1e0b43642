/*
 * Widens the stream session's and the assembly's failure variants into RecordingFault, and reads a
 * fault back as a log domain and code or as a user message. Domain and Code each declare one
 * overload per alternative, so std::visit stops compiling until a new RecordingFault alternative
 * is handled in both. faultCode is meant to be read together with faultDomain.
 */
#include "VimbleRecording/RecordingFault.h"

#include <QCoreApplication>

namespace vimble {

// Whichever alternative the failure holds is passed to RecordingFault's constructor, which stores
// it as the same alternative. The AssemblyFailure overload below works the same way.
RecordingFault toFault(const RecordingFailure& failure) {
    return std::visit([](const auto& error) { return RecordingFault(error); }, failure);
}

RecordingFault toFault(const AssemblyFailure& failure) {
    return std::visit([](const auto& error) { return RecordingFault(error); }, failure);
}

QString faultDomain(const RecordingFault& fault) {
    struct Domain {
        QString operator()(RecordingError) const { return QStringLiteral("RecordingError"); }
        QString operator()(const ScreenStreamError&) const {
            return QStringLiteral("ScreenStreamError");
        }
        QString operator()(RecordingAssemblyError) const {
            return QStringLiteral("RecordingAssemblyError");
        }
        QString operator()(const MediaError&) const { return QStringLiteral("MediaError"); }
        // File-system errors are logged under the domain "errno", and their code is the raw
        // error_code value.
        QString operator()(const std::error_code&) const { return QStringLiteral("errno"); }
        QString operator()(RecordingCancellation) const {
            return QStringLiteral("RecordingCancellation");
        }
    };
    return std::visit(Domain{}, fault);
}

// A code only has meaning together with its domain. Cancellation reports 0, which is also
// unavailableDisplay's code in the "RecordingError" domain.
int faultCode(const RecordingFault& fault) {
    struct Code {
        int operator()(RecordingError error) const { return errorCode(error); }
        int operator()(const ScreenStreamError& error) const {
            return static_cast<int>(error.code);
        }
        int operator()(RecordingAssemblyError error) const { return static_cast<int>(error); }
        int operator()(const MediaError& error) const { return error.code; }
        int operator()(const std::error_code& error) const { return error.value(); }
        int operator()(RecordingCancellation) const { return 0; }
    };
    return std::visit(Code{}, fault);
}

QString genericFailureMessage() {
    return QCoreApplication::translate(
        "RecordingController",
        "The recording could not finish. Your files have been kept for recovery.");
}

// Only a RecordingError has a sentence of its own. Stream, assembly, media, file-system and
// cancellation faults all get the generic message that says the files were kept.
QString faultMessage(const RecordingFault& fault) {
    if (const auto* error = std::get_if<RecordingError>(&fault)) {
        return errorText(*error);
    }
    return genericFailureMessage();
}

} // namespace vimble
