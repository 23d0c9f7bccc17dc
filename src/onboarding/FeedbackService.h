#pragma once

#include "HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class AppLog;

enum class FeedbackCategory { Bug, Idea, Design, Other };

namespace FeedbackCategories {
// In the order the form offers them.
const QList<FeedbackCategory>& all();
// "bug", "idea", "design", "other": what is sent and what the views pass around.
QString rawValue(FeedbackCategory category);
std::optional<FeedbackCategory> fromRawValue(const QString& rawValue);
QString title(FeedbackCategory category);
// A name of the symbol table.
QString symbol(FeedbackCategory category);
} // namespace FeedbackCategories

// What the form hands over.
struct FeedbackDraft {
    FeedbackCategory category = FeedbackCategory::Idea;
    QString message;
    QString email;  // empty: no reply wanted
    bool includeDiagnostics = false;

    friend bool operator==(const FeedbackDraft&, const FeedbackDraft&) = default;
};

// How one submission ended. A delivered message may come without a receipt
// when the service's answer could not be read: it was still delivered.
struct FeedbackOutcome {
    bool delivered = false;
    std::optional<QString> receipt;
    // The sentence the form shows when not delivered.
    QString error;

    friend bool operator==(const FeedbackOutcome&, const FeedbackOutcome&) = default;
};

namespace FeedbackReply {

inline const QString fallbackRejection = QStringLiteral("Feedback could not be sent. Please try again.");
inline const QString unexpectedResponse = QStringLiteral("The feedback service returned an unexpected response.");
inline const QString timedOut = QStringLiteral("The feedback service did not answer in time.");
// Texts from the service are shown as one line of at most this many characters.
constexpr int maxServerTextLength = 300;

// The request body: the members in their fixed order, compact, with
// "email" only when there is one and "macosVersion" only when diagnostics
// are included (osVersion is then sent as it stands).
QByteArray requestBody(const FeedbackDraft& draft, const QString& appVersion, const QString& appBuild,
                       const QString& osVersion);

// Reads the service's answer. Never throws and never trusts the body: the
// texts it takes from it are made plain and short.
FeedbackOutcome read(const HttpResponse& response);

} // namespace FeedbackReply

// Posts one feedback message as JSON to the feedback service and answers
// with its receipt. Nothing is stored or retried; the message and the e-mail
// address are never logged.
class FeedbackService : public QObject {
    Q_OBJECT
public:
    struct Config {
        QUrl endpoint = defaultEndpoint();
        // The whole exchange, not only the silence between bytes.
        int timeoutMs = 15000;
        qint64 maxReplyBytes = 64 * 1024;
    };

    // osVersion is called off the GUI thread (it may read a file), and only
    // when diagnostics are included.
    FeedbackService(HttpClient& http, AppLog& log, std::function<QString()> osVersion, Config config,
                    QObject* parent = nullptr);

    static FeedbackService& shared();
    static void setShared(FeedbackService* service);

    // The built-in service: https, the compiled-in host, "/api/feedback".
    static QUrl defaultEndpoint();
    // PRETTY_NAME of the running system's os-release, else a plain name.
    static QString linuxVersion();

    const Config& config() const { return m_config; }

    // Calls done once, later, on the GUI thread, unless context goes first.
    // The version strings are read when this is called.
    void submit(const FeedbackDraft& draft, QObject* context, std::function<void(const FeedbackOutcome&)> done);

private:
    void send(const QByteArray& body, QObject* context, std::function<void(const FeedbackOutcome&)> done);

    HttpClient& m_http;
    AppLog& m_log;
    std::function<QString()> m_osVersion;
    Config m_config;
};
