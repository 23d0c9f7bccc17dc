/*
 * Turns a feedback draft into one JSON POST and the HTTP answer into a FeedbackOutcome. submit()
 * reads the app's version strings, has a pool thread fetch the system's version when diagnostics
 * are wanted, and passes the finished body to send(). The reply handler there lets
 * FeedbackReply::read() judge the answer, logs how it went and calls done while the caller's
 * context still lives. The category table and the FeedbackReply functions keep no changing state,
 * so they can be used without a service object.
 */
#include "FeedbackService.h"

#include "AppLog.h"
#include "AppVersion.h"
#include "SystemFacts.h"
#include "UserText.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

#ifndef ZORVANE_FEEDBACK_HOST
// Used when the build defines no host of its own. A replacement has to be a string literal too,
// because defaultEndpoint() joins it to the scheme and the path at compile time.
#define ZORVANE_FEEDBACK_HOST "feedback.zorvane.app"
#endif

namespace {

// Not owned: whoever calls setShared() keeps the object alive for as long as shared() may be
// called.
FeedbackService* sharedService = nullptr;

struct CategoryRow {
    FeedbackCategory category;
    const char* raw;
    const char* title;
    const char* symbol;
};

// The raw values, titles and symbols all come from this table. Idea has to stay at index 1, where
// row() looks for its fallback, and a new category must also go into the list in all().
constexpr CategoryRow categoryRows[] = {
    {FeedbackCategory::Bug, "bug", "Bug", "ladybug"},
    {FeedbackCategory::Idea, "idea", "Idea", "lightbulb"},
    {FeedbackCategory::Design, "design", "Design", "paintbrush"},
    {FeedbackCategory::Other, "other", "Other", "ellipsis.bubble"},
};

const CategoryRow& row(FeedbackCategory category)
{
    const auto it = std::ranges::find(categoryRows, category, &CategoryRow::category);
    // A value that matches no row is treated as Idea, the category a new draft starts with, so the
    // reference returned is valid for any input.
    return it != std::end(categoryRows) ? *it : categoryRows[1];
}

// One JSON value in its compact text form, escaped as the JSON writer does.
QByteArray encoded(const QJsonValue& value)
{
    // QJsonDocument takes only an array or an object at the top, so the value is wrapped in an
    // array and the two brackets are cut off again: the text Hi becomes ["Hi"], 6 bytes, and
    // mid(1, 4) leaves "Hi" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

void member(QByteArray& out, const char* key, const QJsonValue& value)
{
    // The opening brace alone makes the size 1, so the first member gets no comma and later ones
    // do. The key is written unescaped and must not contain quotes or backslashes.
    out += out.size() > 1 ? ",\"" : "\"";
    out += key;
    out += "\":";
    out += encoded(value);
}

// The object's member as plain text, when it is a string with something in it.
std::optional<QString> textMember(const QByteArray& body, const QString& key)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty body, broken JSON and a top-level array all end here.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(key);
    // A missing key gives an undefined value, which is no string either. {"id":42} therefore
    // yields nothing, just like {}.
    if (!value.isString())
        return std::nullopt;
    const QString text = UserText::plainLine(value.toString(), FeedbackReply::maxServerTextLength);
    // Tested after the clean-up, so a text of which plainLine() leaves nothing counts as missing
    // and read() can use its own sentence instead.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

const QList<FeedbackCategory>& FeedbackCategories::all()
{
    static const QList<FeedbackCategory> list{FeedbackCategory::Bug, FeedbackCategory::Idea, FeedbackCategory::Design,
                                              FeedbackCategory::Other};
    return list;
}

QString FeedbackCategories::rawValue(FeedbackCategory category)
{
    return QString::fromLatin1(row(category).raw);
}

std::optional<FeedbackCategory> FeedbackCategories::fromRawValue(const QString& rawValue)
{
    // The match is exact and case-sensitive: "bug" is found, "Bug" is not, and the caller gets an
    // empty optional rather than a default.
    const auto it = std::ranges::find_if(categoryRows, [&](const CategoryRow& r) {
        return rawValue == QLatin1String(r.raw);
    });
    return it != std::end(categoryRows) ? std::optional(it->category) : std::nullopt;
}

QString FeedbackCategories::title(FeedbackCategory category)
{
    return QString::fromLatin1(row(category).title);
}

QString FeedbackCategories::symbol(FeedbackCategory category)
{
    return QString::fromLatin1(row(category).symbol);
}

// A Bug draft with the message Hi and no e-mail starts
// {"category":"bug","message":"Hi","appVersion": and goes on without an "email" member; an absent
// address is left out, not sent empty.
QByteArray FeedbackReply::requestBody(const FeedbackDraft& draft, const QString& appVersion, const QString& appBuild,
                                      const QString& osVersion)
{
    // Written member by member: a JSON object would sort the keys.
    QByteArray out = "{";
    member(out, "category", FeedbackCategories::rawValue(draft.category));
    member(out, "message", draft.message);
    if (!draft.email.isEmpty())
        member(out, "email", draft.email);
    member(out, "appVersion", appVersion);
    member(out, "appBuild", appBuild);
    if (draft.includeDiagnostics)
        member(out, "macosVersion", osVersion);
    // Written in either case, so a body without "macosVersion" still says that diagnostics were
    // declined.
    member(out, "diagnosticsIncluded", draft.includeDiagnostics);
    member(out, "website", QString());
    out += "}";
    return out;
}

// The transport's result is judged before the status: a timeout or a failed transfer is an error
// even if a 2xx status had already come in.
FeedbackOutcome FeedbackReply::read(const HttpResponse& response)
{
    FeedbackOutcome outcome;
    const bool success = response.status >= 200 && response.status <= 299;
    switch (response.result) {
    case HttpResponse::Result::Failed:
        outcome.error = response.error.isEmpty() ? unexpectedResponse : UserText::plainLine(response.error, maxServerTextLength);
        return outcome;
    case HttpResponse::Result::TimedOut:
        outcome.error = timedOut;
        return outcome;
    case HttpResponse::Result::TooLarge:
        // The service took it, only its answer is unreadable.
        if (success) {
            outcome.delivered = true;
            return outcome;
        }
        outcome.error = fallbackRejection;
        return outcome;
    case HttpResponse::Result::Completed:
        break;
    }
    // A completed exchange without a usable status code proves nothing about delivery, so it is
    // not reported as a rejection.
    if (response.status <= 0) {
        outcome.error = unexpectedResponse;
        return outcome;
    }
    if (!success) {
        // A redirect is a refusal too: the message goes nowhere but here.
        outcome.error = textMember(response.body, QStringLiteral("error")).value_or(fallbackRejection);
        return outcome;
    }
    // From here the message counts as delivered whatever the body holds: a 204 with no body gives
    // delivered without a receipt.
    outcome.delivered = true;
    outcome.receipt = textMember(response.body, QStringLiteral("id"));
    return outcome;
}

FeedbackService::FeedbackService(HttpClient& http, AppLog& log, std::function<QString()> osVersion, Config config,
                                 QObject* parent)
    : QObject(parent), m_http(http), m_log(log), m_osVersion(std::move(osVersion)), m_config(std::move(config))
{
}

FeedbackService& FeedbackService::shared()
{
    // setShared() must have run with a live service before this is called.
    Q_ASSERT(sharedService);
    return *sharedService;
}

void FeedbackService::setShared(FeedbackService* service)
{
    sharedService = service;
}

QUrl FeedbackService::defaultEndpoint()
{
    static const QUrl url(QStringLiteral("https://" ZORVANE_FEEDBACK_HOST "/api/feedback"));
    return url;
}

QString FeedbackService::linuxVersion()
{
    // The first file that opens decides, even if it holds no name; the second is tried only when
    // the first cannot be opened. At most 64 KiB are read.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            return SystemFactsRules::distributionName(file.read(64 * 1024));
    }
    return SystemFactsRules::distributionName({});
}

void FeedbackService::submit(const FeedbackDraft& draft, QObject* context,
                             std::function<void(const FeedbackOutcome&)> done)
{
    const QString version = AppVersion::shortVersion();
    const QString build = AppVersion::build();
    // No version is needed or none can be asked for, so the pool is skipped and the request goes
    // out within this call.
    if (!draft.includeDiagnostics || !m_osVersion) {
        send(FeedbackReply::requestBody(draft, version, build, QString()), context, std::move(done));
        return;
    }
    // The system's version comes from a file: read it off the GUI thread.
    QPointer<FeedbackService> self(this);
    QPointer<QObject> receiver(context);
    // Copied so that the worker calls its own function object and never reaches into the service,
    // which may be destroyed meanwhile.
    auto osVersion = m_osVersion;
    // The draft and version strings are captured by value: edits the user makes while the file is
    // read do not change what is sent.
    QThreadPool::globalInstance()->start([self, receiver, osVersion, draft, version, build, done] {
        const QString os = osVersion();
        // Back on the GUI thread, where the pointers may be looked at.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, receiver, draft, version, build, os, done] {
            // With the service or the context gone by now, nothing is posted and done is not
            // called.
            if (self && receiver)
                self->send(FeedbackReply::requestBody(draft, version, build, os), receiver.data(), done);
        }, Qt::QueuedConnection);
    });
}

void FeedbackService::send(const QByteArray& body, QObject* context, std::function<void(const FeedbackOutcome&)> done)
{
    HttpRequest request;
    request.url = m_config.endpoint;
    request.method = "POST";
    request.body = body;
    request.headers = {{"Content-Type", "application/json"}};
    request.timeoutMs = m_config.timeoutMs;
    request.maxBodyBytes = m_config.maxReplyBytes;
    // The handler keeps a plain pointer, so the log has to outlive the service's exchanges.
    AppLog* log = &m_log;
    // The exchange belongs to the service, so a form closed meanwhile does
    // not cancel it; only its answer is no longer delivered.
    QPointer<QObject> receiver(context);
    m_http.get(request, this, [log, receiver, done = std::move(done)](const HttpResponse& response) {
        const FeedbackOutcome outcome = FeedbackReply::read(response);
        // A failure without a status, such as an unreachable host, writes no log line here; it
        // reaches the caller through the outcome alone.
        if (outcome.delivered)
            log->feedback.notice(AppLogMessage::feedbackDelivered);
        else if (response.status > 0)
            log->feedback.error(AppLogMessage::feedbackRejected(response.status));
        if (receiver)
            done(outcome);
    });
}
